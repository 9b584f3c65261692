// A bank of instruments of any kind the programs share, told apart by its
// mark: an IBK bank, a CMF file's instrument block, an AdLib BNK bank.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/instrument_record.h"

// The bank's instruments as the editor takes them: a one-operator drum's
// halves set (SetPercussionHalves); a CMF file's are named "CMF 1" on. The
// reason, with out empty, for a file that is none of these, too short, with
// offsets past its end, or without an instrument.
InstrumentFileError ReadInstrumentBank(const std::vector<uint8_t>& bytes, std::vector<BankInstrument>& out);
