// Names read from instrument files hold no control bytes: each of 01h-1Fh
// and 7Fh is a blank, so no name with one is ever written back (into a
// song's bank or an SBI file) or reaches the screen as a glyph.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "formats/bnk_file.h"
#include "formats/ibk_file.h"
#include "formats/sbi_file.h"
#include "formats_fixture.h"

namespace {

using namespace formatstest;

// The name field's bytes and the name read from them.
struct NameCase {
    const char* name;
    std::string field;
    std::string read;
};

const NameCase kNames[] = {
    {"Inside", std::string("PI\x1b" "ANO", 6), "PI ANO"},
    {"AtBothEnds", std::string("\x01" "HORN" "\x7f", 6), "HORN"},
    {"Tab", "A\tB", "A B"},
    {"Delete", "A\x7f" "B", "A B"},
    {"LineEnds", "\r\nX\r\n", "X"},
    {"Every", std::string("\x1f\x10\x02", 3), ""},
    {"HighBytesStay", "\x80\xff", "\x80\xff"},
};

// An SBI file of the name.
Bytes Sbi(const std::string& name) {
    Bytes file(52, 0);
    std::memcpy(file.data(), "SBI\x1a", 4);
    std::copy(name.begin(), name.end(), file.begin() + 4);
    return file;
}

// A BNK bank of one record whose list entry holds the name.
Bytes BnkNamed(const std::string& name) {
    Bytes bank = Bnk({BnkRecord(0, 0, kOp, kOp, 0, 0)});
    const auto at = std::search(bank.begin(), bank.end(), std::begin("R0"), std::begin("R0") + 2);
    std::fill(at, at + 9, 0);
    std::copy(name.begin(), name.end(), at);
    return bank;
}

class ControlBytes : public ::testing::TestWithParam<NameCase> {};

TEST_P(ControlBytes, AreBlanksInEveryFormat) {
    const NameCase& c = GetParam();
    BankInstrument sbi;
    ASSERT_EQ(ReadSbiFile(Sbi(c.field), sbi), InstrumentFileError::None);
    EXPECT_EQ(sbi.name, c.read) << "SBI";
    std::vector<BankInstrument> ibk;
    ASSERT_EQ(ReadIbkFile(IbkWith(kRecord, c.field.c_str(), 3), ibk), InstrumentFileError::None);
    EXPECT_EQ(ibk[3].name, c.read) << "IBK";
    std::vector<BankInstrument> bnk;
    ASSERT_EQ(ReadBnkFile(BnkNamed(c.field), bnk), InstrumentFileError::None);
    EXPECT_EQ(bnk[0].name, c.read) << "BNK";
    EXPECT_EQ(BlankControlBytes(c.field).size(), c.field.size());
}

INSTANTIATE_TEST_SUITE_P(Names, ControlBytes, ::testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
