// The 16-byte FM instrument record every instrument file holds (the
// modulator and carrier bytes of registers 20h, 40h, 60h, 80h and E0h, the
// feedback and connection byte, then bytes 11-15: the percussion voice and
// what the file keeps beside it), the names of their fixed fields, and the
// reasons a file is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kInstrumentNameLength = 8;  // what the dialogs and the information line have room for

struct BankInstrument {
    uint8_t record[16] = {};
    std::string name;  // trimmed, at most kInstrumentNameLength characters
};

enum class InstrumentFileError {
    None,
    NoMark,             // not the format's mark
    UnknownFourthByte,  // an SBI file neither 1Ah nor 1Dh: read as 1Ah all the same
    TooShort,           // shorter than the format's fixed part
    PastTheEnd,         // an offset or a count that points past the end
    NoInstrument,       // a bank without an instrument in use
};

// A name of a file's fixed field: up to its first 00h, control bytes blank,
// blanks trimmed, cut to what the screens show.
std::string FieldName(const uint8_t* field, size_t size);
// Control bytes (01h-1Fh, 7Fh) blank: no name read from a file (or from a
// file's name) carries one into the names the program writes.
std::string BlankControlBytes(std::string name);

// Little-endian fields; the caller has checked that they lie inside bytes.
inline int Word(const std::vector<uint8_t>& bytes, size_t at) { return bytes[at] | (bytes[at + 1] << 8); }
inline uint32_t Long(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(Word(bytes, at)) | uint32_t(Word(bytes, at + 2)) << 16;
}
// True when bytes hold mark at offset at.
bool Marked(const std::vector<uint8_t>& bytes, const char* mark, size_t at = 0);

// The drum of a percussion record (byte 11: 6 bass drum, 7 snare, 8 tom-tom,
// 9 cymbal, 10 hi-hat), 0 for a melodic one.
constexpr int kFirstDrum = 6, kLastDrum = 10;
int PercussionVoice(const uint8_t* record);
const char* PercussionName(int voice);
// A drum sounded by one operator is played from the record's modulator half:
// the carrier half becomes the same, so that what is shown is what is heard.
void SetPercussionHalves(uint8_t* record);
