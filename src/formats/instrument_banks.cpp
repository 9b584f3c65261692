#include "formats/instrument_banks.h"

#include <cstring>
#include <string>

#include "formats/bnk_file.h"
#include "formats/ibk_file.h"

namespace {

constexpr int kCmfInstrumentOffsetAt = 0x06, kCmfInstrumentCountAt = 0x24, kCmfHeaderSize = 0x28;

InstrumentFileError ReadCmfBlock(const std::vector<uint8_t>& b, std::vector<BankInstrument>& out) {
    if (b.size() < size_t(kCmfHeaderSize)) return InstrumentFileError::TooShort;
    const size_t at = size_t(Word(b, kCmfInstrumentOffsetAt)), count = size_t(Word(b, kCmfInstrumentCountAt));
    if (at + 16 * count > b.size()) return InstrumentFileError::PastTheEnd;
    if (count == 0) return InstrumentFileError::NoInstrument;
    out.resize(count);
    for (size_t k = 0; k < count; ++k) {
        std::memcpy(out[k].record, &b[at + 16 * k], 16);
        out[k].name = "CMF " + std::to_string(k + 1);
    }
    return InstrumentFileError::None;
}

}  // namespace

InstrumentFileError ReadInstrumentBank(const std::vector<uint8_t>& bytes, std::vector<BankInstrument>& out) {
    out.clear();
    const InstrumentFileError error = Marked(bytes, "IBK\x1a") ? ReadIbkFile(bytes, out)
                                      : Marked(bytes, "CTMF")  ? ReadCmfBlock(bytes, out)
                                                               : ReadBnkFile(bytes, out);
    if (error != InstrumentFileError::None) {
        out.clear();
        return error;
    }
    for (BankInstrument& i : out) SetPercussionHalves(i.record);
    return InstrumentFileError::None;
}
