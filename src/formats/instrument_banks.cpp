/*
 * Reads a bank of any of three formats into one list of instruments, choosing the reader by the
 * mark. Each reader fills the same kind of record, and percussion is adjusted afterwards in one
 * place for them all. The list is emptied on entry and again on failure.
 */
#include "formats/instrument_banks.h"

#include <cstring>
#include <string>

#include "formats/bnk_file.h"
#include "formats/cmf_file.h"
#include "formats/ibk_file.h"

namespace {

InstrumentFileError ReadCmfBlock(const std::vector<uint8_t>& b, std::vector<BankInstrument>& out) {
    if (b.size() < kCmfHeaderSize) return InstrumentFileError::TooShort;
    const CmfHeader header = ReadCmfHeader(b.data(), b.size());
    // ReadCmfInstruments would quietly return fewer records for a cut block; this check turns that
    // case into an error, so the count below is the header's.
    if (header.instrumentOffset + 16 * size_t(header.instrumentCount) > b.size())
        return InstrumentFileError::PastTheEnd;
    if (header.instrumentCount == 0) return InstrumentFileError::NoInstrument;
    const std::vector<CmfInstrument> records = ReadCmfInstruments(b.data(), b.size(), header);
    out.resize(records.size());
    for (size_t k = 0; k < records.size(); ++k) {
        std::memcpy(out[k].record, records[k].data(), 16);
        out[k].name = "CMF " + std::to_string(k + 1);
    }
    return InstrumentFileError::None;
}

}  // namespace

InstrumentFileError ReadInstrumentBank(const std::vector<uint8_t>& bytes, std::vector<BankInstrument>& out) {
    out.clear();
    // BNK comes last because its reader checks its own mark and so also answers NoMark for bytes
    // of no known kind.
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
