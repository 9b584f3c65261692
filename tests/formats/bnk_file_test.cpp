// AdLib BNK banks on bytes alone: every field masked to its bits and put in
// its register's bits, percussive records marked, unused entries left out,
// and the reason a file is refused.
#include <gtest/gtest.h>

#include "formats/bnk_file.h"
#include "formats_fixture.h"

namespace {

using namespace formatstest;

TEST(BnkBank, EveryFieldAtItsLargestIsMaskedToItsBits) {
    const BnkOperatorFields all = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<BankInstrument> got;
    ASSERT_EQ(ReadBnkFile(Bnk({BnkRecord(0xFF, 0xFF, all, all, 0xFF, 0xFF)}), got), InstrumentFileError::None);
    ASSERT_EQ(got.size(), 1u);
    // FM flag 1 (frequency modulation) is connection 0; voice 255 is no drum.
    EXPECT_EQ(Record(got[0].record),
              (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0x03, 0x0E, 0, 0, 0, 0, 0}));
    EXPECT_EQ(got[0].name, "R0");
}

TEST(BnkBank, FieldsLandInTheirRegisterBits) {
    // Modulator: KSL 1, multiple 2, feedback 5, attack 15, sustain 4, EG 1,
    // decay 3, release 6, level 0x2A, tremolo 0, vibrato 1, KSR 0, FM 0 (additive).
    const BnkOperatorFields mod = {1, 2, 5, 15, 4, 1, 3, 6, 0x2A, 0, 1, 0, 0};
    // Carrier: KSL 2, multiple 1, attack 13, sustain 0, EG 0, decay 2, release
    // 8, level 0, tremolo 1, vibrato 0, KSR 1 (its feedback and FM count for nothing).
    const BnkOperatorFields car = {2, 1, 7, 13, 0, 0, 2, 8, 0x00, 1, 0, 1, 1};
    std::vector<BankInstrument> got;
    ASSERT_EQ(ReadBnkFile(Bnk({BnkRecord(0, 0, mod, car, 2, 1)}), got), InstrumentFileError::None);
    EXPECT_EQ(Record(got[0].record),
              (Bytes{0x62, 0x91, 0x6A, 0x80, 0xF3, 0xD2, 0x46, 0x08, 0x02, 0x01, 0x0B, 0, 0, 0, 0, 0}));
}

TEST(BnkBank, PercussiveRecordsAreMarkedWithTheirDrum) {
    std::vector<BankInstrument> got;
    ASSERT_EQ(ReadBnkFile(Bnk({BnkRecord(1, 7, kOp, kOp, 0, 0), BnkRecord(1, 6, kOp, kOp, 0, 0),
                               BnkRecord(0, 7, kOp, kOp, 0, 0), BnkRecord(1, 11, kOp, kOp, 0, 0)}),
                          got),
              InstrumentFileError::None);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(PercussionVoice(got[0].record), 7);
    EXPECT_EQ(PercussionVoice(got[1].record), 6);
    EXPECT_EQ(PercussionVoice(got[2].record), 0);  // melodic mode: the voice counts for nothing
    EXPECT_EQ(got[3].record[11], 0);               // no drum of the chip's
}

TEST(BnkBank, UnusedEntriesAreLeftOut) {
    std::vector<BankInstrument> got;
    ASSERT_EQ(ReadBnkFile(Bnk({BnkRecord(0, 0, kOp, kOp, 0, 0)}, 3), got), InstrumentFileError::None);
    EXPECT_EQ(got.size(), 1u);
}

struct BnkRefused {
    const char* name;
    Bytes file;
    InstrumentFileError error;
};

class BnkRefusedFiles : public ::testing::TestWithParam<BnkRefused> {};

TEST_P(BnkRefusedFiles, GiveTheirReasonAndNoInstrument) {
    std::vector<BankInstrument> got(2);
    EXPECT_EQ(ReadBnkFile(GetParam().file, got), GetParam().error);
    EXPECT_TRUE(got.empty());
}

const Bytes kOne = Bnk({BnkRecord(0, 0, kOp, kOp, 0, 0)});

INSTANTIATE_TEST_SUITE_P(
    Files, BnkRefusedFiles,
    ::testing::Values(BnkRefused{"Empty", {}, InstrumentFileError::NoMark},
                      BnkRefused{"WrongMark", WithByte(kOne, 7, '+'), InstrumentFileError::NoMark},
                      BnkRefused{"ShorterThanItsHeader", Cut(kOne, 27), InstrumentFileError::TooShort},
                      BnkRefused{"NameListPastTheEnd", WithByte(kOne, 10, 200), InstrumentFileError::PastTheEnd},
                      BnkRefused{"NameOffsetPastTheEnd", WithByte(kOne, 15, 1), InstrumentFileError::PastTheEnd},
                      BnkRefused{"DataOffsetPastTheEnd", WithByte(kOne, 19, 0x80), InstrumentFileError::PastTheEnd},
                      BnkRefused{"RecordCutShort", Cut(kOne, 28 + 12 + 29), InstrumentFileError::PastTheEnd},
                      BnkRefused{"IndexPastTheEnd", WithByte(kOne, 28, 1), InstrumentFileError::PastTheEnd},
                      BnkRefused{"WithoutUsedEntries", Bnk({}, 2), InstrumentFileError::NoInstrument}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
