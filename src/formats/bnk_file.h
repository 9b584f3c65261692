// The AdLib instrument bank (.BNK): a header marked "ADLIB-" at offset 2
// that gives the number of list entries and the offsets of the name list
// and of the data; list entries of 12 bytes (record index, in-use flag, a
// 9-byte name); 30-byte records of one field a byte (mode, percussion
// voice, 13 fields for each operator, the two waveforms).
#pragma once

#include <cstdint>
#include <vector>

#include "formats/instrument_record.h"

// The instruments of the list entries in use, in list order, each field
// masked to its bits and turned into the 16-byte record; a percussive
// record's voice goes into byte 11. NoMark, TooShort (under its header),
// PastTheEnd (a list or a record past the end), NoInstrument (no entry in
// use), with out empty.
InstrumentFileError ReadBnkFile(const std::vector<uint8_t>& bytes, std::vector<BankInstrument>& out);
