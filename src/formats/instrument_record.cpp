/*
 * Helpers shared by the bank readers: testing a mark, cleaning up a name field and handling the
 * percussion voice in byte 11 of a record. Names pass through blanking, trimming and shortening in
 * that order.
 */
#include "formats/instrument_record.h"

#include <algorithm>
#include <cstring>

namespace {

void Trim(std::string& t) {
    // For a text of spaces alone the search gives npos: min then erases the whole text, and below
    // npos + 1 wraps to 0, which is harmless on the empty rest.
    t.erase(0, std::min(t.size(), t.find_first_not_of(' ')));
    t.erase(t.find_last_not_of(' ') + 1);
}

}  // namespace

std::string BlankControlBytes(std::string name) {
    for (char& c : name)
        if ((unsigned char)c < 0x20 || (unsigned char)c == 0x7F) c = ' ';
    return name;
}

std::string FieldName(const uint8_t* field, size_t size) {
    size_t n = 0;
    while (n < size && field[n] != 0) ++n;
    std::string name = BlankControlBytes(std::string(reinterpret_cast<const char*>(field), n));
    Trim(name);
    name.resize(std::min(name.size(), kInstrumentNameLength));
    // Shortening can cut just after a space inside the name, so the end is trimmed again.
    Trim(name);
    return name;
}

bool Marked(const std::vector<uint8_t>& bytes, const char* mark, size_t at) {
    const size_t n = std::strlen(mark);
    return bytes.size() >= at + n && std::memcmp(bytes.data() + at, mark, n) == 0;
}

int PercussionVoice(const uint8_t* record) {
    return record[11] >= kFirstDrum && record[11] <= kLastDrum ? record[11] : 0;
}

const char* PercussionName(int voice) {
    static const char* const kNames[] = {"bass drum", "snare", "tom-tom", "cymbal", "hi-hat"};
    return voice >= kFirstDrum && voice <= kLastDrum ? kNames[voice - kFirstDrum] : "";
}

void SetPercussionHalves(uint8_t* record) {
    if (PercussionVoice(record) <= kFirstDrum) return;  // melodic, or the two-operator bass drum
    // Copies bytes 0, 2, 4, 6 and 8 over 1, 3, 5, 7 and 9, so both operators hold the same
    // settings.
    for (int half = 0; half < 10; half += 2) record[half + 1] = record[half];
}
