/*
 * Converts the head of a CMF file between bytes and plain values. One table of offsets and member
 * pointers serves both the header's reader and its writer, so the two directions agree on the
 * layout. Instrument records are found through the header's offset and count, so the header has to
 * be read first. Reading tolerates cut input by giving zeros or fewer records.
 */
#include "formats/cmf_file.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kMark[4] = {'C', 'T', 'M', 'F'};
constexpr size_t kChannelsAt = 20;

// The header's words and where they lie; the channels in use fill 20-35.
struct WordField {
    size_t at;
    uint16_t CmfHeader::*field;
};
// With the mark at 0-3 and the channel flags at 20-35, these words fill the 40-byte header without
// a gap; a new field needs its entry here to be read or written.
constexpr WordField kWords[] = {
    {4, &CmfHeader::version},          {6, &CmfHeader::instrumentOffset}, {8, &CmfHeader::musicOffset},
    {10, &CmfHeader::ticksPerQuarter}, {12, &CmfHeader::ticksPerSecond},  {14, &CmfHeader::titleOffset},
    {16, &CmfHeader::composerOffset},  {18, &CmfHeader::remarksOffset},   {36, &CmfHeader::instrumentCount},
    {38, &CmfHeader::tempo},
};

uint16_t Word(const uint8_t* bytes, size_t length, size_t at) {
    // Both bytes must lie inside the image; a word cut in half reads 0, not its low byte.
    return at + 1 < length ? uint16_t(bytes[at] | (bytes[at + 1] << 8)) : 0;
}

void PutWord(uint8_t* out, uint16_t value) {
    out[0] = uint8_t(value);
    out[1] = uint8_t(value >> 8);
}

}  // namespace

bool IsCmf(const uint8_t* bytes, size_t length) {
    return length >= kCmfHeaderSize && std::memcmp(bytes, kMark, sizeof kMark) == 0;
}

CmfHeader ReadCmfHeader(const uint8_t* bytes, size_t length) {
    CmfHeader h;
    for (const WordField& w : kWords) h.*w.field = Word(bytes, length, w.at);
    for (size_t c = 0; c < 16; ++c) h.channelInUse[c] = kChannelsAt + c < length ? bytes[kChannelsAt + c] : 0;
    return h;
}

std::array<uint8_t, kCmfHeaderSize> CmfHeaderBytes(const CmfHeader& h) {
    std::array<uint8_t, kCmfHeaderSize> out{};
    std::memcpy(out.data(), kMark, sizeof kMark);
    for (const WordField& w : kWords) PutWord(&out[w.at], h.*w.field);
    std::memcpy(&out[kChannelsAt], h.channelInUse, 16);
    return out;
}

std::vector<CmfInstrument> ReadCmfInstruments(const uint8_t* bytes, size_t length, const CmfHeader& header) {
    std::vector<CmfInstrument> records;
    const size_t at = header.instrumentOffset;
    // Stops at the first record that would cross the end: with an offset of 40 and 80 bytes,
    // records end at 56, 72 and 88, so two are returned even if the header counts more.
    for (size_t k = 0; k < header.instrumentCount && at + 16 * (k + 1) <= length; ++k) {
        CmfInstrument& r = records.emplace_back();
        std::memcpy(r.data(), bytes + at + 16 * k, 16);
    }
    return records;
}

std::vector<uint8_t> CmfHeadBytes(const CmfHeader& header, const std::vector<CmfInstrument>& instruments) {
    const size_t blockEnd = header.instrumentOffset + 16 * instruments.size();
    // The largest of the three ends sets the size. Two records at offset 40 end at 72; with a
    // music offset of 80 the result is 80 bytes, the last 8 of them zero.
    std::vector<uint8_t> out(std::max({kCmfHeaderSize, blockEnd, size_t(header.musicOffset)}), 0);
    const auto head = CmfHeaderBytes(header);
    std::copy(head.begin(), head.end(), out.begin());
    for (size_t k = 0; k < instruments.size(); ++k)
        std::copy(instruments[k].begin(), instruments[k].end(), out.begin() + long(header.instrumentOffset + 16 * k));
    return out;
}
