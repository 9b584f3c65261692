// The Sound Blaster Instrument file (.SBI): "SBI", a fourth byte (1Ah, or
// 1Dh in files whose last five bytes are blank padding), a 32-byte name
// field and the 16-byte record at offset 36.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/instrument_record.h"

constexpr int kSbiFileSize = 52;

// "SBI" 1Ah, the name padded with 00h to 32 bytes, the 16 bytes of the record.
std::vector<uint8_t> SbiFileBytes(const uint8_t* record, const std::string& name);

// The one SBI reader. The record as the file stores it: with 1Dh its bytes
// 11-15 are 0 (the file's bytes 47-51 are padding), otherwise bytes 36-51,
// as many as the file holds; the name is the name field's. NoMark without
// "SBI", TooShort under 47 bytes, and out untouched; UnknownFourthByte, with
// out read as a 1Ah file, for a fourth byte that is neither.
InstrumentFileError ReadSbiFile(const std::vector<uint8_t>& bytes, BankInstrument& out);
