// Every export of a song plays the sounds saved beside it.
#include <gtest/gtest.h>

#include "export_fixture.h"

namespace {

using namespace exporttest;

// Lays out 4 signature bytes, 128 records of 16 bytes and 128 names of 9, 3204 in all. The record
// must be exactly 16 bytes, or the names shift from 0x804.
std::string IbkWithSlot1(const std::string& record) {
    std::string bank(3204, '\0');
    bank.replace(0, 4, "IBK\x1a");
    bank.replace(4, 16, record);
    bank.replace(0x804, 4, "HORN");
    return bank;
}

TEST(SongSoundsExport, TheCmfOfASongHoldsTheRecordOfItsBank) {
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    const std::string horn("\x21\x21\x1D\x03\x71\x81\xAE\x9E\x00\x01\x0E\x00\x0C\x00\x00\x00", 16);
    const std::string piano("\x01\x31\x4E\x00\xF2\xF2\x64\x74\x00\x00\x08\x00\x00\x00\x00\x00", 16);
    struct Case {
        bool bank;
        std::string record;
    };
    // The run without a bank expects the piano, so the horn can only have come from the file.
    for (const Case& c : {Case{true, horn}, Case{false, piano}}) {
        WorkDir dir;
        WriteBytes(dir / "four.svt", SongText(FourQuarters()));
        // Found as DOS would find it, whatever the case of its name.
        if (c.bank) WriteBytes(dir / "four.ibk", IbkWithSlot1(horn));
        Outcome r = RunStavit({"-o", "four.cmf", "four.svt"}, dir.path.string());
        ASSERT_EQ(r.status, 0) << r.err;
        std::string cmf = ReadBytes(dir / "four.cmf");
        ASSERT_GE(cmf.size(), 0x28u);
        // Low byte first: 28 00 gives 0x28, where the instrument records begin.
        size_t at = size_t((unsigned char)cmf[6] | (unsigned char)cmf[7] << 8);
        EXPECT_EQ(cmf.substr(at, 16), c.record) << c.bank;
    }
}

TEST(SongSoundsExport, ASongWhoseBankIsDamagedIsRefusedNamingIt) {
    WorkDir dir;
    WriteBytes(dir / "four.svt", SongText(FourQuarters()));
    // The signature is right, but 10 bytes cannot hold a bank.
    WriteBytes(dir / "FOUR.IBK", "IBK\x1a short");
    Outcome r = RunStavit({"-o", "four.cmf", "four.svt"}, dir.path.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("its instruments, four.IBK, are no IBK bank"), std::string::npos) << r.err;  // found ignoring case
    EXPECT_FALSE(fs::exists(dir / "four.cmf"));
}

}  // namespace
