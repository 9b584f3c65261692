#include "formats/ibk_file.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kIbkRecordsAt = 4, kIbkNamesAt = 0x804, kIbkEntries = 128, kIbkNameSize = 9;

}  // namespace

std::vector<uint8_t> IbkFileBytes(const uint8_t (*records)[16], const std::string* names) {
    std::vector<uint8_t> bytes(kIbkFileSize, 0);
    std::memcpy(bytes.data(), "IBK\x1a", 4);
    for (int k = 1; k <= 16; ++k) {
        std::memcpy(&bytes[kIbkRecordsAt + 16 * (k - 1)], records[k], 16);
        const std::string& name = names[k];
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
        if (nameAt + kIbkNameSize <= bytes.size()) out[size_t(k)].name = FieldName(&bytes[nameAt], kIbkNameSize);
    }
    return InstrumentFileError::None;
}

InstrumentFileError ReadIbkSlots(const std::vector<uint8_t>& bytes, uint8_t (*records)[16], std::string* names) {
    std::vector<BankInstrument> bank;
    if (const InstrumentFileError error = ReadIbkFile(bytes, bank); error != InstrumentFileError::None)
        return error;
    for (int k = 1; k <= 16; ++k) {
        std::memcpy(records[k], bank[size_t(k - 1)].record, 16);
        names[k] = bank[size_t(k - 1)].name;
    }
    return InstrumentFileError::None;
}
