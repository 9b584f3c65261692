/*
 * Lays a name and a 16-byte record out at fixed offsets in a 52-byte file, and reads such files
 * back, making its checks of mark and length before out is changed.
 */
#include "formats/sbi_file.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kSbiNameAt = 4, kSbiNameSize = 32, kSbiRecordAt = 36;
// A 1Dh file's record ends here; its bytes 47-51 are blank padding.
constexpr int kSbiShortest = 47;

}  // namespace

std::vector<uint8_t> SbiFileBytes(const uint8_t* record, const std::string& name) {
    std::vector<uint8_t> bytes(kSbiFileSize, 0);
    std::memcpy(bytes.data(), "SBI\x1a", 4);
    // Cut at 31 bytes, so at least one 00h always ends the field.
    std::memcpy(&bytes[kSbiNameAt], name.data(), std::min<size_t>(name.size(), kSbiNameSize - 1));
    std::memcpy(&bytes[kSbiRecordAt], record, 16);
    return bytes;
}

InstrumentFileError ReadSbiFile(const std::vector<uint8_t>& bytes, BankInstrument& out) {
    if (!Marked(bytes, "SBI")) return InstrumentFileError::NoMark;
    if (bytes.size() < size_t(kSbiShortest)) return InstrumentFileError::TooShort;
    const bool padded = bytes[3] == 0x1D;
    // With 1Dh, 47 - 36 = 11 record bytes are copied; a 50-byte 1Ah file gives 14, and bytes past
    // 52 are ignored.
    const size_t end = padded ? size_t(kSbiShortest) : std::min(bytes.size(), size_t(kSbiFileSize));
    out = BankInstrument{};
    std::copy(bytes.begin() + kSbiRecordAt, bytes.begin() + long(end), out.record);
    out.name = FieldName(&bytes[kSbiNameAt], kSbiNameSize);
    return padded || bytes[3] == 0x1A ? InstrumentFileError::None : InstrumentFileError::UnknownFourthByte;
}
