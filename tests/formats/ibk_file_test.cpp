// IBK banks on bytes alone: the 128 records and names as stored, the bank a
// song's sounds are kept in, and the reason a file is refused.
#include <gtest/gtest.h>

#include "formats/ibk_file.h"
#include "formats_fixture.h"

namespace {

using namespace formatstest;

// The record lands at entry 5, byte 4 + 16 * 5 = 84 of the bank, and its neighbour at entry 6 must
// still read as sixteen zeros, so a reader whose stride is off by a byte fails here.
TEST(IbkBank, RecordsAndNamesComeOutAsStored) {
    Bytes bank = IbkWith(kRecord, "Tuba", 5);
    // The name fields are nine bytes wide. "Tuba" takes bytes 0 to 3 of its field and byte 4 is
    // zero, so the J in byte 5 must not reach the name.
    bank[0x804 + 9 * 5 + 5] = 'J';  // junk after the ending zero
    std::vector<BankInstrument> got;
    ASSERT_EQ(ReadIbkFile(bank, got), InstrumentFileError::None);
    ASSERT_EQ(got.size(), 128u);
    EXPECT_EQ(Record(got[5].record), kRecord);
    EXPECT_EQ(got[5].name, "Tuba");
    EXPECT_EQ(Record(got[6].record), Bytes(16, 0));
}

TEST(IbkBank, ABankCutWithinItsNamesKeepsItsRecords) {
    std::vector<BankInstrument> got;
    // The 128 records end at 4 + 16 * 128 = 2052, so nine bytes more leave just the name of entry
    // 0. Entry 127 keeps its record but has no name field left, which reads as an empty name and
    // not as an error.
    ASSERT_EQ(ReadIbkFile(Cut(IbkWith(kRecord, "Tuba", 127), 2052 + 9), got), InstrumentFileError::None);
    ASSERT_EQ(got.size(), 128u);
    EXPECT_EQ(Record(got[127].record), kRecord);
    EXPECT_EQ(got[127].name, "");
}

TEST(IbkBank, CompanionOfTheCacheReadsBackSlotForSlot) {
    // Slots count from 1 and row 0 is unused, while bank entries count from 0: slots 1 to 16 fill
    // the first sixteen entries.
    uint8_t cache[17][16] = {};
    std::string names[17];
    for (int k = 1; k <= 16; ++k) {
        for (int i = 0; i < 16; ++i) cache[k][i] = uint8_t(k * 16 + i);
        // Slots 7 to 10 get the drum numbers for which ReadInstrumentBank would make both halves
        // alike. Bytes 0 to 9 of each slot differ, so such a change on this path would show.
        cache[k][11] = uint8_t(k % 12);  // drums too: the slots are kept as stored
        names[k] = "SLOT" + std::to_string(k);
    }
    Bytes bytes = IbkFileBytes(cache, names);
    ASSERT_EQ(bytes.size(), 3204u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{'I', 'B', 'K', 0x1A}));
    EXPECT_EQ(Bytes(bytes.begin() + 4 + 16 * 16, bytes.begin() + 0x804), Bytes(0x804 - 4 - 16 * 16, 0));
    uint8_t back[17][16] = {};
    std::string backNames[17];
    ASSERT_EQ(ReadIbkSlots(bytes, back, backNames), InstrumentFileError::None);
    for (int k = 1; k <= 16; ++k) {
        EXPECT_EQ(Record(back[k]), Record(cache[k])) << k;
        EXPECT_EQ(backNames[k], names[k]);
    }
    std::vector<BankInstrument> got;
    ASSERT_EQ(ReadIbkFile(bytes, got), InstrumentFileError::None);
    EXPECT_EQ(got[16].name, "");
}

struct IbkRefused {
    const char* name;
    Bytes file;
    InstrumentFileError error;
};

class IbkRefusedFiles : public ::testing::TestWithParam<IbkRefused> {};

TEST_P(IbkRefusedFiles, GiveTheirReasonAndNothingElse) {
    const IbkRefused& c = GetParam();
    // Starting with two entries shows that a refusal clears the list, where ReadIbkSlots must
    // leave the caller's slots and names untouched.
    std::vector<BankInstrument> got(2);
    EXPECT_EQ(ReadIbkFile(c.file, got), c.error);
    EXPECT_TRUE(got.empty());
    uint8_t records[17][16] = {};
    records[1][0] = 0x42;
    std::string names[17] = {"", "KEPT"};
    EXPECT_EQ(ReadIbkSlots(c.file, records, names), c.error);
    EXPECT_EQ(records[1][0], 0x42);
    EXPECT_EQ(names[1], "KEPT");
}

// The mark is looked at before the size, so an empty file gives NoMark. 2051 bytes is one short of
// the 2052 that the mark and records need.
INSTANTIATE_TEST_SUITE_P(
    Files, IbkRefusedFiles,
    ::testing::Values(IbkRefused{"Empty", {}, InstrumentFileError::NoMark},
                      IbkRefused{"NoMark", Bytes(3204, 0), InstrumentFileError::NoMark},
                      IbkRefused{"FourthByteNot1A", WithByte(IbkWith(kRecord, "A", 0), 3, 0x1D),
                                 InstrumentFileError::NoMark},
                      IbkRefused{"CutInItsRecords", Cut(IbkWith(kRecord, "A", 0), 2051), InstrumentFileError::TooShort}),
    [](const auto& info) { return std::string(info.param.name); });

// The names of the instruments renamed sounds were edited from ride after
// the bank and read back; a bank without them, or cut within them, gives none.
TEST(IbkFile, OriginsAfterTheBank) {
    uint8_t records[17][16] = {};
    std::string names[17], origins[17];
    origins[3] = "ELORGANJ", origins[16] = "PIANOJ";
    std::vector<uint8_t> bank = IbkFileBytes(records, names);
    AddIbkOrigins(bank, origins);
    ASSERT_EQ(bank.size(), 3204u + 8 + 16 * 9);
    std::vector<BankInstrument> all;
    EXPECT_EQ(ReadIbkFile(bank, all), InstrumentFileError::None);  // still a bank
    // Slot 1 has no origin, so "stale" must be overwritten with an empty name.
    std::string back[17] = {"", "stale"};
    ReadIbkOrigins(bank, back);
    for (int k = 1; k <= 16; ++k) EXPECT_EQ(back[k], origins[k]) << k;
    // One byte less than the full 8 + 16 * 9 drops all origins, even that of slot 3, whose own
    // bytes are still there; back held it from the read before and must lose it.
    bank.pop_back();
    ReadIbkOrigins(bank, back);
    EXPECT_EQ(back[3], "");
    std::vector<uint8_t> plain = IbkFileBytes(records, names);
    AddIbkOrigins(plain, names);  // no origins: nothing added
    EXPECT_EQ(plain.size(), 3204u);
}

}  // namespace
