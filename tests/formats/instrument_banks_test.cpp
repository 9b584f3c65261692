// A bank of any kind as the editor takes it: told apart by its mark, CMF
// instrument blocks, one-operator drums with both halves alike, what is
// refused and why, and the real banks beside the tests.
#include <gtest/gtest.h>

#include "formats/instrument_banks.h"
#include "formats_fixture.h"

namespace {

using namespace formatstest;

// Voices 7 to 10 are the one-operator drums. 6 is percussion too but keeps its two halves, and 0
// and 11 lie outside the range, so the cases sit on both edges of each rule.
TEST(Percussion, OneOperatorDrumsPlayTheirModulatorHalfOnBothHalves) {
    struct Case {
        uint8_t drum;
        bool halvesCopied;
    };
    for (Case c : {Case{0, false}, Case{6, false}, Case{7, true}, Case{8, true}, Case{9, true},
                   Case{10, true}, Case{11, false}}) {
        Bytes r = kRecord;
        r[11] = c.drum;
        std::vector<BankInstrument> got;
        ASSERT_EQ(ReadInstrumentBank(IbkWith(r, "D", 0), got), InstrumentFileError::None);
        Bytes expected = r;
        // Bytes 0 to 9 are five pairs, modulator at the even index and carrier at the odd one. For
        // drum 7 the record's 21 31 4F 05 becomes 21 21 4F 4F, and bytes 10 to 15 stay as they
        // were.
        if (c.halvesCopied)
            for (int half = 0; half < 10; half += 2) expected[size_t(half + 1)] = expected[size_t(half)];
        EXPECT_EQ(Record(got[0].record), expected) << int(c.drum);
        EXPECT_EQ(PercussionVoice(got[0].record), c.drum >= 6 && c.drum <= 10 ? c.drum : 0);
    }
}

TEST(Percussion, ABnkSnareHasItsHalvesSetToo) {
    // The carrier and its wave differ from the modulator's, so the pairs can match only if the
    // reader copied one half over the other after converting the BNK fields.
    const BnkOperatorFields car = {2, 1, 7, 13, 0, 0, 2, 8, 0x00, 1, 0, 1, 1};
    std::vector<BankInstrument> got;
    ASSERT_EQ(ReadInstrumentBank(Bnk({BnkRecord(1, 7, kOp, car, 2, 1)}), got), InstrumentFileError::None);
    for (int half = 0; half < 10; half += 2) EXPECT_EQ(got[0].record[half], got[0].record[half + 1]) << half;
}

TEST(CmfBlock, EachRecordOfTheBlockInOrder) {
    std::vector<BankInstrument> got;
    // The block starts at 0x30, eight bytes past the 0x28-byte header, so the reader has to follow
    // the header's offset. Byte 11 of the records is 11, 27 and 43, none of them a one-operator
    // drum, so they come out unchanged.
    ASSERT_EQ(ReadInstrumentBank(Cmf(3, 0x30, 3), got), InstrumentFileError::None);
    ASSERT_EQ(got.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        Bytes expected;
        for (int i = 0; i < 16; ++i) expected.push_back(uint8_t(k * 16 + i));
        EXPECT_EQ(Record(got[size_t(k)].record), expected);
        EXPECT_EQ(got[size_t(k)].name, "CMF " + std::to_string(k + 1));
    }
}

struct Refused {
    const char* name;
    Bytes file;
    InstrumentFileError error;
};

class BankRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(BankRefused, GivesNoInstrument) {
    // The two entries already in the list must be gone after a refusal, so a caller can't take old
    // instruments for the file's.
    std::vector<BankInstrument> got(2);
    EXPECT_EQ(ReadInstrumentBank(GetParam().file, got), GetParam().error);
    EXPECT_TRUE(got.empty());
}

// Seventy bytes: a header of 28, one list entry of 12 and one record of 30. The refused cases
// below damage it at offsets counted from this layout.
const Bytes kOneBnk = Bnk({BnkRecord(0, 0, kOp, kOp, 0, 0)});

// Each damaged BNK breaks one field of kOneBnk. Byte 10 makes the list 200 entries, 2400 bytes in
// a file of 70; bytes 15 and 19 are the top bytes of the 32-bit name and data offsets, which a
// reader of their low words alone would miss. Index 1 at byte 28 points at a record that would
// start at byte 70, the very end. The cuts at 27 and 69 bytes are each one byte short. For the
// CMFs, three records need 48 bytes where two give 32, and byte 7 moves the offset to 0x1030.
INSTANTIATE_TEST_SUITE_P(
    Files, BankRefused,
    ::testing::Values(
        Refused{"Empty", {}, InstrumentFileError::NoMark},
        Refused{"NoMark", Bytes(3204, 0), InstrumentFileError::NoMark},
        Refused{"IbkCutInItsRecords", Cut(IbkWith(kRecord, "A", 0), 2051), InstrumentFileError::TooShort},
        Refused{"BnkWrongMark", WithByte(kOneBnk, 7, '+'), InstrumentFileError::NoMark},
        Refused{"BnkShorterThanItsHeader", Cut(kOneBnk, 27), InstrumentFileError::TooShort},
        Refused{"BnkNameListPastTheEnd", WithByte(kOneBnk, 10, 200), InstrumentFileError::PastTheEnd},
        Refused{"BnkNameOffsetPastTheEnd", WithByte(kOneBnk, 15, 1), InstrumentFileError::PastTheEnd},
        Refused{"BnkDataOffsetPastTheEnd", WithByte(kOneBnk, 19, 0x80), InstrumentFileError::PastTheEnd},
        Refused{"BnkRecordCutShort", Cut(kOneBnk, 28 + 12 + 29), InstrumentFileError::PastTheEnd},
        Refused{"BnkIndexPastTheEnd", WithByte(kOneBnk, 28, 1), InstrumentFileError::PastTheEnd},
        Refused{"BnkWithoutUsedEntries", Bnk({}, 2), InstrumentFileError::NoInstrument},
        Refused{"CmfBlockPastTheEnd", Cmf(3, 0x30, 2), InstrumentFileError::PastTheEnd},
        Refused{"CmfOffsetPastTheEnd", WithByte(Cmf(1, 0x30, 1), 7, 0x10), InstrumentFileError::PastTheEnd},
        Refused{"CmfWithoutInstruments", Cmf(0, 0x30, 0), InstrumentFileError::NoInstrument},
        Refused{"CmfCutInItsHeader", Cut(Cmf(1, 0x30, 1), 0x20), InstrumentFileError::TooShort}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The banks beside the tests

TEST(RealBanks, EveryRecordOfBothBanksLoads) {
    for (const char* file : {"GM.IBK", "DRUM.IBK"}) {
        Bytes bank = ReadAll(std::string(STAVIT_TESTDATA) + "/instruments/" + file);
        // ReadAll gives no bytes for a file it can't open, so a missing bank stops here, before
        // the loop below takes iterators into it.
        ASSERT_EQ(bank.size(), 3204u) << file;
        std::vector<BankInstrument> got;
        ASSERT_EQ(ReadInstrumentBank(bank, got), InstrumentFileError::None) << file;
        ASSERT_EQ(got.size(), 128u);
        for (int k = 0; k < 128; ++k) {
            Bytes expected(bank.begin() + 4 + 16 * k, bank.begin() + 20 + 16 * k);
            BankInstrument want;
            std::copy(expected.begin(), expected.end(), want.record);
            // The loader changes one-operator drums, so the stored bytes go through the same step
            // before they are compared; a raw comparison would fail on a drum whose halves differ.
            SetPercussionHalves(want.record);
            EXPECT_EQ(Record(got[size_t(k)].record), Record(want.record)) << file << " " << k;
        }
    }
    // The results aren't checked again, since a failed ASSERT above would have left the test
    // before this point.
    std::vector<BankInstrument> gm, drums;
    ReadInstrumentBank(ReadAll(std::string(STAVIT_TESTDATA) + "/instruments/GM.IBK"), gm);
    ReadInstrumentBank(ReadAll(std::string(STAVIT_TESTDATA) + "/instruments/DRUM.IBK"), drums);
    EXPECT_EQ(gm[0].name, "ACGPIANO");
    EXPECT_EQ(gm[1].name, "ACPiano");
    EXPECT_EQ(drums[35].name, "BassDrm1");
    EXPECT_EQ(PercussionVoice(drums[35].record), 6);
    EXPECT_EQ(drums[35].record[13], 0x2F);  // its drum note, kept
    EXPECT_EQ(PercussionVoice(drums[38].record), 7);
    // TomTom6 of record 43 holds a carrier level of its own; the drum plays
    // the modulator's.
    EXPECT_EQ(drums[43].record[3], 0x00);
}

}  // namespace
