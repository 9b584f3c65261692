/*
 * Turns an AdLib bank into 16-byte instrument records by walking the name list and following the
 * index in each used entry to its 30-byte record. The list's extent is checked once before the
 * walk, a record's extent when its entry is reached. Each operator is packed into alternate bytes
 * of the record, so the two calls with half 0 and 1 interleave them.
 */
#include "formats/bnk_file.h"

namespace {

constexpr int kBnkHeaderSize = 28, kBnkNameEntrySize = 12, kBnkRecordSize = 30;

// One operator of an AdLib record: key-scale level, multiplier, feedback,
// attack, sustain level, sustain (EG), decay, release, output level,
// tremolo, vibrato, key-scale rate, connection (1 = frequency modulation).
void BnkOperator(const uint8_t* f, uint8_t* record, int half) {
    record[0 + half] = uint8_t((f[9] & 1) << 7 | (f[10] & 1) << 6 | (f[5] & 1) << 5 | (f[11] & 1) << 4 | (f[1] & 15));
    record[2 + half] = uint8_t((f[0] & 3) << 6 | (f[8] & 63));
    record[4 + half] = uint8_t((f[3] & 15) << 4 | (f[6] & 15));
    record[6 + half] = uint8_t((f[4] & 15) << 4 | (f[7] & 15));
}

InstrumentFileError ReadEntries(const std::vector<uint8_t>& b, std::vector<BankInstrument>& out) {
    if (!Marked(b, "ADLIB-", 2)) return InstrumentFileError::NoMark;
    if (b.size() < size_t(kBnkHeaderSize)) return InstrumentFileError::TooShort;
    const size_t entries = size_t(Word(b, 10));
    const uint64_t names = Long(b, 12), data = Long(b, 16);
    // The loop below indexes list entries unchecked and relies on this test; the offsets are held
    // in 64 bits so that a large one cannot wrap past it.
    if (names + entries * kBnkNameEntrySize > b.size()) return InstrumentFileError::PastTheEnd;
    for (size_t k = 0; k < entries; ++k) {
        const uint8_t* entry = &b[names + k * kBnkNameEntrySize];
        if (entry[2] == 0) continue;  // a list entry not in use
        // The index is little-endian: bytes 02h 01h mean record 258, which starts 7740 bytes into
        // the data.
        const uint64_t at = data + uint64_t(entry[0] | entry[1] << 8) * kBnkRecordSize;
        if (at + kBnkRecordSize > b.size()) return InstrumentFileError::PastTheEnd;
        const uint8_t* r = &b[at];
        BankInstrument i;
        BnkOperator(r + 2, i.record, 0);
        BnkOperator(r + 15, i.record, 1);
        i.record[8] = r[28] & 3;
        i.record[9] = r[29] & 3;
        // Feedback and connection come from the first operator's fields alone. The connection bit
        // is inverted: feedback 3 with connection 1 gives 6, with connection 0 it gives 7.
        i.record[10] = uint8_t((r[2 + 2] & 7) << 1 | ((r[2 + 12] & 1) ^ 1));
        if (r[0] != 0 && r[1] >= kFirstDrum && r[1] <= kLastDrum) i.record[11] = r[1];
        i.name = FieldName(entry + 3, 9);
        out.push_back(i);
    }
    return out.empty() ? InstrumentFileError::NoInstrument : InstrumentFileError::None;
}

}  // namespace

InstrumentFileError ReadBnkFile(const std::vector<uint8_t>& bytes, std::vector<BankInstrument>& out) {
    out.clear();
    const InstrumentFileError error = ReadEntries(bytes, out);
    // A bad record can turn up after good ones were appended, so the partial list is dropped.
    if (error != InstrumentFileError::None) out.clear();
    return error;
}
