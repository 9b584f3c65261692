/*
 * Writes and reads IBK banks at fixed offsets, and an optional block of origin names placed right
 * after the bank. Slot arrays passed by callers are numbered from 1, while the bank's records and
 * the vector read from it start at 0, hence the k - 1 throughout. Saving builds the bank first and
 * then appends the origins; loading reads the two independently from the same bytes.
 */
#include "formats/ibk_file.h"

#include <algorithm>
#include <cstring>

namespace {

// The names start where the records end: 4 + 128 * 16 = 2052 = 804h. 128 names of 9 bytes then end
// at 3204, the size of the file.
constexpr int kIbkRecordsAt = 4, kIbkNamesAt = 0x804, kIbkEntries = 128, kIbkNameSize = 9;

}  // namespace

std::vector<uint8_t> IbkFileBytes(const uint8_t (*records)[16], const std::string* names) {
    std::vector<uint8_t> bytes(kIbkFileSize, 0);
    std::memcpy(bytes.data(), "IBK\x1a", 4);
    for (int k = 1; k <= 16; ++k) {
        std::memcpy(&bytes[kIbkRecordsAt + 16 * (k - 1)], records[k], 16);
        const std::string& name = names[k];
        // At most 8 characters are copied, so the ninth byte keeps its zero from the fill and ends
        // the name.
        std::memcpy(&bytes[kIbkNamesAt + kIbkNameSize * (k - 1)], name.data(),
                    std::min<size_t>(name.size(), kIbkNameSize - 1));
    }
    return bytes;
}

InstrumentFileError ReadIbkFile(const std::vector<uint8_t>& bytes, std::vector<BankInstrument>& out) {
    out.clear();
    if (!Marked(bytes, "IBK\x1a")) return InstrumentFileError::NoMark;
    if (bytes.size() < size_t(kIbkRecordsAt + 16 * kIbkEntries)) return InstrumentFileError::TooShort;
    out.resize(kIbkEntries);
    for (int k = 0; k < kIbkEntries; ++k) {
        std::memcpy(out[size_t(k)].record, &bytes[kIbkRecordsAt + 16 * k], 16);
        const size_t nameAt = kIbkNamesAt + size_t(kIbkNameSize * k);
        // A name is taken only if its whole field is there: a bank of 2100 bytes has 48 past the
        // records, enough for 5 names.
        if (nameAt + kIbkNameSize <= bytes.size()) out[size_t(k)].name = FieldName(&bytes[nameAt], kIbkNameSize);
    }
    return InstrumentFileError::None;
}

InstrumentFileError ReadIbkSlots(const std::vector<uint8_t>& bytes, uint8_t (*records)[16], std::string* names) {
    std::vector<BankInstrument> bank;
    // Reading into a local bank first is what leaves the caller's records and names untouched on
    // an error.
    if (const InstrumentFileError error = ReadIbkFile(bytes, bank); error != InstrumentFileError::None)
        return error;
    for (int k = 1; k <= 16; ++k) {
        std::memcpy(records[k], bank[size_t(k - 1)].record, 16);
        names[k] = bank[size_t(k - 1)].name;
    }
    return InstrumentFileError::None;
}

namespace {

constexpr char kOriginsMark[8] = {'S', 'T', 'V', 'O', 'R', 'I', 'G', 0};
constexpr size_t kOriginName = 9;

}  // namespace

void AddIbkOrigins(std::vector<uint8_t>& bank, const std::string* origins) {
    if (std::all_of(origins + 1, origins + 17, [](const std::string& o) { return o.empty(); })) return;
    // The block goes at the end of the vector, but its reader looks at byte 3204, so the bank
    // passed in must be exactly that long.
    bank.insert(bank.end(), kOriginsMark, kOriginsMark + sizeof kOriginsMark);
    for (int k = 1; k <= 16; ++k) {
        std::string name = origins[k].substr(0, kOriginName - 1);
        name.resize(kOriginName, '\0');
        bank.insert(bank.end(), name.begin(), name.end());
    }
}

void ReadIbkOrigins(const std::vector<uint8_t>& bytes, std::string* origins) {
    const size_t at = size_t(kIbkFileSize), names = at + sizeof kOriginsMark;
    // Cleared before the check, so that a bank without the block does not leave the previous
    // origins in place.
    std::fill(origins + 1, origins + 17, std::string());
    // The size test must come first, as it keeps the comparison inside the bytes; mark and names
    // need 3204 + 8 + 144 = 3356.
    if (bytes.size() < names + 16 * kOriginName || std::memcmp(&bytes[at], kOriginsMark, sizeof kOriginsMark) != 0)
        return;
    for (int k = 1; k <= 16; ++k) {
        const char* field = reinterpret_cast<const char*>(&bytes[names + kOriginName * size_t(k - 1)]);
        origins[k] = std::string(field, strnlen(field, kOriginName));
    }
}
