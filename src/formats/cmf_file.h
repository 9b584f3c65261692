// The head of a CMF file (Creative Music File, version 1.1): the 40-byte
// header and the instrument block it points to. Bytes in, plain values out
// and back; the music block is cmf_events.h's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kCmfHeaderSize = 40;
constexpr int kCmfDefaultTicksPerSecond = 96;  // what a clock word of 0 plays at

// The header's words, little-endian, in file order after the mark "CTMF".
struct CmfHeader {
    uint16_t version = 0x0101;
    uint16_t instrumentOffset = 0;
    uint16_t musicOffset = 0;
    uint16_t ticksPerQuarter = 0;
    uint16_t ticksPerSecond = 0;
    uint16_t titleOffset = 0, composerOffset = 0, remarksOffset = 0;  // 0: none
    uint8_t channelInUse[16] = {};
    uint16_t instrumentCount = 0;
    uint16_t tempo = 0;  // the song's basic tempo
};

// An instrument record: the chip's registers of both operators, as the
// music driver takes them.
using CmfInstrument = std::array<uint8_t, 16>;

// The bytes begin with the mark and a whole header.
bool IsCmf(const uint8_t* bytes, size_t length);
// The header's fields, the mark unchecked; a field the bytes end before
// reads 0, as a player takes a cut image.
CmfHeader ReadCmfHeader(const uint8_t* bytes, size_t length);
std::array<uint8_t, kCmfHeaderSize> CmfHeaderBytes(const CmfHeader& header);

// The records the header counts at its instrument offset, as many of them as
// lie wholly inside the bytes.
std::vector<CmfInstrument> ReadCmfInstruments(const uint8_t* bytes, size_t length, const CmfHeader& header);
// A file's bytes before its music: the header, the records at its
// instrument offset, zeros up to its music offset.
std::vector<uint8_t> CmfHeadBytes(const CmfHeader& header, const std::vector<CmfInstrument>& instruments);
