// Files built by hand, byte for byte, for the format tables and the rooms
// that read the same files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/instrument_record.h"
#include "song.h"

namespace formatstest {

using Bytes = std::vector<uint8_t>;

// A measure text of the song file: the codes, then blanks to its length.
inline std::string Measure(const std::string& codes) {
    std::string text = codes;
    text.resize(kMeasureTextLength, ' ');
    return text;
}

// Lines as a DOS text has them.
inline std::string Crlf(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

inline Bytes Record(const uint8_t* r) { return Bytes(r, r + 16); }

inline const Bytes kRecord = {0x21, 0x31, 0x4F, 0x05, 0xF2, 0xD2, 0x52, 0x73,
                              0x01, 0x02, 0x06, 0x00, 0x0C, 0x3C, 0xAA, 0x55};

inline Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline Bytes Cut(Bytes b, size_t size) {
    b.resize(size);
    return b;
}

inline Bytes WithByte(Bytes b, size_t at, uint8_t value) {
    b[at] = value;
    return b;
}

// An IBK bank of one record and its name at entry at; the rest is zeros.
inline Bytes IbkWith(const Bytes& record, const char* name, int at) {
    Bytes bank(3204, 0);
    std::memcpy(bank.data(), "IBK\x1a", 4);
    std::copy(record.begin(), record.end(), bank.begin() + 4 + 16 * at);
    std::memcpy(&bank[0x804 + 9 * at], name, std::strlen(name));
    return bank;
}

struct BnkOperatorFields {
    uint8_t ksl, multiple, feedback, attack, sustain, eg, decay, release, level, am, vib, ksr, fm;
};

inline const BnkOperatorFields kOp = {0, 1, 0, 15, 7, 0, 5, 5, 8, 0, 0, 0, 1};

// A bank of the given records (mode, voice, two operators, two waves), each
// named "Rk"; list entry k points at record k, entries past the records are
// unused.
inline Bytes Bnk(const std::vector<Bytes>& records, int unusedEntries = 0) {
    const int entries = int(records.size()) + unusedEntries;
    Bytes bank = {1, 0, 'A', 'D', 'L', 'I', 'B', '-'};
    auto word = [&](int v) { bank.push_back(uint8_t(v)), bank.push_back(uint8_t(v >> 8)); };
    word(int(records.size()));
    word(entries);
    const int names = 28, data = names + 12 * entries;
    word(names), word(0), word(data), word(0);
    bank.resize(28, 0);
    for (int k = 0; k < entries; ++k) {
        word(k);
        bank.push_back(k < int(records.size()) ? 1 : 0);
        std::string name = "R" + std::to_string(k);
        name.resize(9, '\0');
        bank.insert(bank.end(), name.begin(), name.end());
    }
    for (const Bytes& r : records) bank.insert(bank.end(), r.begin(), r.end());
    return bank;
}

inline Bytes BnkRecord(uint8_t mode, uint8_t voice, BnkOperatorFields m, BnkOperatorFields c, uint8_t mw,
                       uint8_t cw) {
    Bytes r = {mode, voice};
    for (const BnkOperatorFields& f : {m, c})
        r.insert(r.end(), {f.ksl, f.multiple, f.feedback, f.attack, f.sustain, f.eg, f.decay, f.release,
                           f.level, f.am, f.vib, f.ksr, f.fm});
    r.push_back(mw);
    r.push_back(cw);
    return r;
}

// A CMF header with count instruments at offset, then records of 16 bytes.
inline Bytes Cmf(int count, int offset, int records) {
    Bytes image = {'C', 'T', 'M', 'F', 1, 1, uint8_t(offset), uint8_t(offset >> 8)};
    image.resize(0x28, 0);
    image[0x24] = uint8_t(count);
    image[0x25] = uint8_t(count >> 8);
    image.resize(size_t(offset), 0);
    for (int k = 0; k < records; ++k)
        for (int i = 0; i < 16; ++i) image.push_back(uint8_t(k * 16 + i));
    return image;
}

// A reason as a test's output names it.
inline const char* ErrorName(InstrumentFileError e) {
    switch (e) {
        case InstrumentFileError::None: return "None";
        case InstrumentFileError::NoMark: return "NoMark";
        case InstrumentFileError::UnknownFourthByte: return "UnknownFourthByte";
        case InstrumentFileError::TooShort: return "TooShort";
        case InstrumentFileError::PastTheEnd: return "PastTheEnd";
        case InstrumentFileError::NoInstrument: return "NoInstrument";
    }
    return "?";
}

}  // namespace formatstest

inline void PrintTo(InstrumentFileError e, std::ostream* os) { *os << formatstest::ErrorName(e); }
