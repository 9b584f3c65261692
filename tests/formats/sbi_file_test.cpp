// SBI files on bytes alone: the bytes saved, the record read from both
// fourth bytes (a 1Dh file's padding is no part of it) and from 47 to 52
// bytes, and the reason a file is refused.
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/sbi_file.h"
#include "formats_fixture.h"

namespace {

using namespace formatstest;

TEST(SbiFile, SavedBytesAreMarkNamePaddedWithZerosAndTheWholeRecord) {
    Bytes bytes = SbiFileBytes(kRecord.data(), "BRASS2");
    ASSERT_EQ(bytes.size(), 52u);
    Bytes expected = {'S', 'B', 'I', 0x1A, 'B', 'R', 'A', 'S', 'S', '2'};
    expected.resize(36, 0x00);
    expected.insert(expected.end(), kRecord.begin(), kRecord.end());
    EXPECT_EQ(bytes, expected);
    // A name that fills the field still leaves its ending zero.
    Bytes longName = SbiFileBytes(kRecord.data(), std::string(40, 'X'));
    EXPECT_EQ(longName[34], 'X');
    EXPECT_EQ(longName[35], 0x00);
}

struct SbiCase {
    const char* name;
    size_t size;
    uint8_t fourth;
    InstrumentFileError error;
    int recordBytes;  // record bytes taken from the file; the rest are 0
};

class SbiLoad : public ::testing::TestWithParam<SbiCase> {};

// File bytes 36 on are 0x80 + their offset; 1Dh files have blanks at 47-51.
TEST_P(SbiLoad, TakesTheRecordBytesTheFileHolds) {
    const SbiCase& c = GetParam();
    // Made whole, then cut to the case's size.
    Bytes file(std::max<size_t>(c.size, 52), 0);
    std::memcpy(file.data(), "SBI", 3);
    file[3] = c.fourth;
    std::memcpy(&file[4], "  Horn 1", 8);
    for (size_t i = 36; i < file.size(); ++i) file[i] = uint8_t(0x80 + i);
    if (c.fourth == 0x1D)
        for (size_t i = 47; i < 52; ++i) file[i] = ' ';
    file.resize(c.size);
    BankInstrument got;
    got.name = "KEPT";
    ASSERT_EQ(ReadSbiFile(file, got), c.error);
    if (c.recordBytes == 0) {
        EXPECT_EQ(got.name, "KEPT");  // refused: nothing read
        return;
    }
    Bytes expected(16, 0);
    for (int i = 0; i < c.recordBytes; ++i) expected[size_t(i)] = uint8_t(0x80 + 36 + i);
    EXPECT_EQ(Record(got.record), expected);
    EXPECT_EQ(got.name, "Horn 1");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SbiLoad,
    ::testing::Values(SbiCase{"Size52Mark1A", 52, 0x1A, InstrumentFileError::None, 16},
                      SbiCase{"Size47Mark1A", 47, 0x1A, InstrumentFileError::None, 11},
                      SbiCase{"Size50Mark1A", 50, 0x1A, InstrumentFileError::None, 14},
                      SbiCase{"Size60Mark1A", 60, 0x1A, InstrumentFileError::None, 16},
                      SbiCase{"Size52Mark1D", 52, 0x1D, InstrumentFileError::None, 11},
                      SbiCase{"Size47Mark1D", 47, 0x1D, InstrumentFileError::None, 11},
                      SbiCase{"Size46", 46, 0x1A, InstrumentFileError::TooShort, 0},
                      SbiCase{"Size3", 3, 0x1A, InstrumentFileError::TooShort, 0},
                      // Read as a 1Ah file, and said.
                      SbiCase{"Mark00", 52, 0x00, InstrumentFileError::UnknownFourthByte, 16},
                      SbiCase{"Mark1B", 52, 0x1B, InstrumentFileError::UnknownFourthByte, 16}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SbiFile, WrongMarkIsRefused) {
    for (size_t at : {0, 1, 2}) {
        Bytes file = SbiFileBytes(kRecord.data(), "X");
        file[at] = 'X';
        BankInstrument got;
        EXPECT_EQ(ReadSbiFile(file, got), InstrumentFileError::NoMark) << at;
    }
    BankInstrument got;
    EXPECT_EQ(ReadSbiFile({}, got), InstrumentFileError::NoMark);
    EXPECT_EQ(ReadSbiFile({'S', 'B'}, got), InstrumentFileError::NoMark);
}

TEST(SbiFile, SavedFileReadsBackWithBytes11To15) {
    BankInstrument got;
    ASSERT_EQ(ReadSbiFile(SbiFileBytes(kRecord.data(), "HORN"), got), InstrumentFileError::None);
    EXPECT_EQ(Record(got.record), kRecord);
    EXPECT_EQ(got.name, "HORN");
}

TEST(SbiFile, ARecordIsReadAsStoredDrumsIncluded) {
    Bytes snare = kRecord;
    snare[11] = 7;
    BankInstrument got;
    ASSERT_EQ(ReadSbiFile(SbiFileBytes(snare.data(), "SNARE"), got), InstrumentFileError::None);
    EXPECT_EQ(Record(got.record), snare);  // the halves are the editor's to set
}

}  // namespace
