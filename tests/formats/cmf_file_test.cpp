// The head of a CMF file on bytes alone: the header's words where a CMF
// reader looks for them, read back as written, and the instrument block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/cmf_file.h"

namespace {

CmfHeader EveryFieldSet() {
    CmfHeader h;
    h.version = 0x0101;
    h.instrumentOffset = 0x0028;
    h.musicOffset = 0x0158;
    h.ticksPerQuarter = 0x0030;
    h.ticksPerSecond = 0x0060;
    h.titleOffset = 0x1234;
    h.composerOffset = 0x5678;
    h.remarksOffset = 0x9ABC;
    for (int c = 0; c < 16; ++c) h.channelInUse[c] = uint8_t(c % 3 == 0);
    h.instrumentCount = 0x0102;
    h.tempo = 0x00C8;
    return h;
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(CmfHeader, WordsLieWhereTheFormatPutsThem) {
    const auto b = CmfHeaderBytes(EveryFieldSet());
    const std::vector<uint8_t> expected = {
        'C',  'T',  'M',  'F',              // mark
        0x01, 0x01,                         // version 1.1
        0x28, 0x00, 0x58, 0x01,             // instrument and music offsets
        0x30, 0x00, 0x60, 0x00,             // ticks per quarter, per second
        0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, // title, composer, remarks
        1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1,  // channels in use
        0x02, 0x01, 0xC8, 0x00,             // instrument count, tempo
    };
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.end()), expected);
}

TEST(CmfHeader, ReadsBackWhatWasWritten) {
    const CmfHeader h = EveryFieldSet();
    const auto b = CmfHeaderBytes(h);
    EXPECT_TRUE(IsCmf(b.data(), b.size()));
    EXPECT_EQ(CmfHeaderBytes(ReadCmfHeader(b.data(), b.size())), b);
}

// A player takes a cut image: a word the bytes end inside reads 0, and
// nothing past the end is read.
TEST(CmfHeader, FieldsPastACutEndReadZero) {
    const auto whole = CmfHeaderBytes(EveryFieldSet());
    for (size_t length = 0; length < kCmfHeaderSize; ++length) {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(length));
        EXPECT_FALSE(IsCmf(cut.data(), cut.size()));
        const CmfHeader r = ReadCmfHeader(cut.data(), cut.size());
        EXPECT_EQ(r.musicOffset, length >= 10 ? 0x0158 : 0);
        EXPECT_EQ(r.ticksPerSecond, length >= 14 ? 0x0060 : 0);
        EXPECT_EQ(r.channelInUse[15], length >= 36 ? 1 : 0);
        EXPECT_EQ(r.instrumentCount, length >= 38 ? 0x0102 : 0);
        EXPECT_EQ(r.tempo, 0);
    }
}

TEST(CmfHeader, OnlyTheMarkAndAWholeHeaderAreCmf) {
    auto b = CmfHeaderBytes(CmfHeader{});
    EXPECT_TRUE(IsCmf(b.data(), b.size()));
    b[3] = 'X';
    EXPECT_FALSE(IsCmf(b.data(), b.size()));
    const std::vector<uint8_t> text = Bytes("CTMF but far too short");
    EXPECT_FALSE(IsCmf(text.data(), text.size()));
}

std::vector<CmfInstrument> ThreeRecords() {
    std::vector<CmfInstrument> records(3);
    for (size_t k = 0; k < records.size(); ++k)
        for (size_t i = 0; i < 16; ++i) records[k][i] = uint8_t(16 * k + i + 1);
    return records;
}

// The conversion's layout: the block right after the header, a blank record,
// then the music.
TEST(CmfInstrumentBlock, RoundTripThroughTheHead) {
    CmfHeader h;
    h.instrumentOffset = kCmfHeaderSize;
    h.instrumentCount = 3;
    h.musicOffset = uint16_t(kCmfHeaderSize + 16 * 4);
    const std::vector<CmfInstrument> records = ThreeRecords();
    const std::vector<uint8_t> head = CmfHeadBytes(h, records);
    ASSERT_EQ(head.size(), size_t(h.musicOffset));
    EXPECT_EQ(head[kCmfHeaderSize], 1);
    EXPECT_EQ(head[kCmfHeaderSize + 47], 48);
    EXPECT_EQ(std::vector<uint8_t>(head.end() - 16, head.end()), std::vector<uint8_t>(16, 0));
    const CmfHeader r = ReadCmfHeader(head.data(), head.size());
    EXPECT_EQ(ReadCmfInstruments(head.data(), head.size(), r), records);
}

// Only the records wholly inside the bytes are read, however many the
// header counts or wherever it puts them.
TEST(CmfInstrumentBlock, RecordsPastTheEndAreNotRead) {
    CmfHeader h;
    h.instrumentOffset = kCmfHeaderSize;
    h.instrumentCount = 3;
    const std::vector<uint8_t> head = CmfHeadBytes(h, ThreeRecords());
    struct Case {
        size_t length;
        size_t records;
    };
    for (Case c : {Case{head.size(), 3}, Case{head.size() - 1, 2}, Case{kCmfHeaderSize + 16, 1},
                   Case{kCmfHeaderSize + 15, 0}, Case{kCmfHeaderSize, 0}}) {
        SCOPED_TRACE(c.length);
        const std::vector<uint8_t> cut(head.begin(), head.begin() + long(c.length));
        EXPECT_EQ(ReadCmfInstruments(cut.data(), cut.size(), h).size(), c.records);
    }
    h.instrumentOffset = 0xFFF8;
    EXPECT_TRUE(ReadCmfInstruments(head.data(), head.size(), h).empty());
    h.instrumentOffset = kCmfHeaderSize;
    h.instrumentCount = 0;
    EXPECT_TRUE(ReadCmfInstruments(head.data(), head.size(), h).empty());
}

}  // namespace
