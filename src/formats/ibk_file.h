// The IBK instrument bank: "IBK" 1Ah, 128 records of 16 bytes, then 128
// names of 9 bytes (3204 bytes in all). A song's own sounds are kept in one,
// the cache's 16 slots first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/instrument_record.h"

constexpr int kIbkFileSize = 3204;

// An IBK bank of the records (slots 1-16, records[1] first) and their names;
// the other 112 records and names are empty.
std::vector<uint8_t> IbkFileBytes(const uint8_t (*records)[16], const std::string* names);

// All 128 instruments, records as stored. A bank cut within its names keeps
// its records whole, with empty names past the cut. NoMark, TooShort (cut
// within its records), with out empty.
InstrumentFileError ReadIbkFile(const std::vector<uint8_t>& bytes, std::vector<BankInstrument>& out);

// The first 16 records exactly as stored (into records[1] on) and their
// names, as IbkFileBytes wrote them. NoMark, TooShort, with records and names
// untouched.
InstrumentFileError ReadIbkSlots(const std::vector<uint8_t>& bytes, uint8_t (*records)[16], std::string* names);

// After the bank a song's sounds may say which built-in instrument each
// renamed slot was edited from: "STVORIG" 00h, then 16 names of 9 bytes
// ended by 00h (origins[1] first, empty for none). Readers of IBK banks read
// fixed offsets and pass it by. Nothing is added when every origin is empty.
void AddIbkOrigins(std::vector<uint8_t>& bank, const std::string* origins);
// The origins after a bank (into origins[1] on), each empty where it gives none.
void ReadIbkOrigins(const std::vector<uint8_t>& bytes, std::string* origins);
