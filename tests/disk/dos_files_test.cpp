#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../files/files_fixture.h"
#include "disk/dos_files.h"

namespace {

// --- The services' error numbers --------------------------------------------

struct ServiceCase {
    const char* name;
    std::function<void(Program&)> call;
    int number;
};

class Services : public FilesTest, public ::testing::WithParamInterface<ServiceCase> {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        WriteText("TEN.BIN", "0123456789");
        WriteText("plainfile", "x");
        WriteText("LOCKED.BIN", "old");
        fs::permissions("LOCKED.BIN", fs::perms::owner_read | fs::perms::group_read);
        fs::create_directory("adir");
    }
};

TEST_P(Services, RecordTheErrorNumber) {
    p.DosError = 99;  // every service starts afresh
    GetParam().call(p);
    EXPECT_EQ(DosErrorNumber(p), GetParam().number);
    EXPECT_EQ(DosErrorPending(p), GetParam().number != 0);
    EXPECT_EQ(ReadText("LOCKED.BIN"), "old");
}

uint8_t g_memory[64];
const uint8_t kBytes[4] = {1, 2, 3, 4};

INSTANTIATE_TEST_SUITE_P(
    Dos, Services,
    ::testing::Values(
        ServiceCase{"count_none", [](Program& p) { EXPECT_EQ(FileCount(p, "*.XYZ"), 0); }, 0},
        ServiceCase{"count_missing_directory", [](Program& p) { FileCount(p, "nodir/*.SVT"); }, 76},
        ServiceCase{"count_through_a_file", [](Program& p) { FileCount(p, "plainfile/*.SVT"); }, 76},
        ServiceCase{"count_empty_mask", [](Program& p) { FileCount(p, ""); }, 64},
        ServiceCase{"directory_finds_none", [](Program& p) {
                        std::vector<std::string> list{"*.XYZ", std::string(15, ' ')};
                        ReadDirectory(p, list);
                        EXPECT_EQ(list[1], std::string(15, ' '));
                    }, 53},
        ServiceCase{"directory_short_entry", [](Program& p) {
                        std::vector<std::string> list{"*.BIN", "short"};
                        ReadDirectory(p, list);
                    }, 83},
        ServiceCase{"exists", [](Program& p) { EXPECT_TRUE(FileExists(p, "TEN.BIN")); }, 0},
        ServiceCase{"exists_by_mask", [](Program& p) { EXPECT_TRUE(FileExists(p, "ten.*")); }, 0},
        ServiceCase{"exists_not", [](Program& p) { EXPECT_FALSE(FileExists(p, "NONE.BIN")); }, 0},
        ServiceCase{"exists_not_a_directory", [](Program& p) { EXPECT_FALSE(FileExists(p, "adir")); }, 0},
        ServiceCase{"exists_missing_directory", [](Program& p) { EXPECT_FALSE(FileExists(p, "nodir/A.BIN")); }, 76},
        ServiceCase{"size", [](Program& p) { EXPECT_EQ(FileSize(p, "TEN.BIN"), 10); }, 0},
        ServiceCase{"size_missing", [](Program& p) { EXPECT_EQ(FileSize(p, "NONE.BIN"), -1); }, 53},
        ServiceCase{"long_name_missing", [](Program& p) { EXPECT_EQ(FileSize(p, std::string(255, 'A')), -1); }, 53},
        ServiceCase{"name_too_long", [](Program& p) { EXPECT_EQ(FileSize(p, std::string(256, 'A')), -1); }, 64},
        ServiceCase{"read_whole", [](Program& p) {
                        ReadFileBlock(p, "TEN.BIN", g_memory, 2, 5);
                        EXPECT_EQ(std::string((char*)g_memory, 10), "0123456789");
                    }, 0},
        ServiceCase{"read_past_end", [](Program& p) {
                        ReadFileBlock(p, "TEN.BIN", g_memory, 2, 6);
                        EXPECT_EQ(std::string((char*)g_memory, 10), "0123456789");
                    }, 62},
        ServiceCase{"read_missing", [](Program& p) { ReadFileBlock(p, "NONE.BIN", g_memory, 2, 1); }, 53},
        ServiceCase{"read_nothing", [](Program& p) { ReadFileBlock(p, "TEN.BIN", g_memory, 2, 0); }, 83},
        ServiceCase{"read_a_directory", [](Program& p) { ReadFileBlock(p, "adir", g_memory, 2, 1); }, 75},
        ServiceCase{"write", [](Program& p) {
                        WriteFileBlock(p, "NEW.BIN", kBytes, 2, 2);
                        EXPECT_EQ(ReadText("NEW.BIN"), std::string("\1\2\3\4", 4));
                    }, 0},
        ServiceCase{"write_over", [](Program& p) {
                        WriteFileBlock(p, "TEN.BIN", kBytes, 2, 1);
                        EXPECT_EQ(ReadText("TEN.BIN"), std::string("\1\2", 2));
                    }, 0},
        ServiceCase{"write_missing_directory", [](Program& p) { WriteFileBlock(p, "nodir/NEW.BIN", kBytes, 2, 2); }, 76},
        ServiceCase{"write_through_a_file", [](Program& p) { WriteFileBlock(p, "plainfile/NEW.BIN", kBytes, 2, 2); }, 76},
        ServiceCase{"write_read_only_file", [](Program& p) { WriteFileBlock(p, "LOCKED.BIN", kBytes, 2, 2); }, 87},
        ServiceCase{"write_over_a_directory", [](Program& p) { WriteFileBlock(p, "adir", kBytes, 2, 2); }, 75},
        ServiceCase{"write_a_device", [](Program& p) { WriteFileBlock(p, "/dev/full", kBytes, 2, 2); }, 75},
        ServiceCase{"write_name_too_long", [](Program& p) { WriteFileBlock(p, std::string(256, 'A'), kBytes, 2, 2); }, 64},
        ServiceCase{"write_nothing", [](Program& p) { WriteFileBlock(p, "NEW.BIN", kBytes, 2, 0); }, 83}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilesTest, WritingLeavesNoTemporaryFileBehind) {
    WriteFileBlock(p, "A.BIN", kBytes, 2, 2);
    WriteFileBlock(p, "A.BIN", kBytes, 2, 1);
    WriteFileBlock(p, "nodir/A.BIN", kBytes, 2, 1);
    EXPECT_EQ(Listing(), std::vector<std::string>{"A.BIN"});
}

TEST_F(FilesTest, ReplacingKeepsTheFilePermissions) {
    WriteText("A.BIN", "old");
    fs::permissions("A.BIN", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    WriteFileBlock(p, "A.BIN", kBytes, 2, 2);
    EXPECT_EQ(fs::status("A.BIN").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
}

TEST_F(FilesTest, ReadOnlyDirectoryRefusesWritesAndKeepsTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root; other tests use conditions that do";
    fs::create_directory("ro");
    WriteText("ro/A.BIN", "old");
    fs::permissions("ro", fs::perms::owner_read | fs::perms::owner_exec);
    WriteFileBlock(p, "ro/A.BIN", kBytes, 2, 2);
    EXPECT_EQ(DosErrorNumber(p), 75);
    WriteFileBlock(p, "ro/B.BIN", kBytes, 2, 2);
    EXPECT_EQ(DosErrorNumber(p), 67);
    fs::permissions("ro", fs::perms::owner_all);
    EXPECT_EQ(ReadText("ro/A.BIN"), "old");
}

TEST_F(FilesTest, FullDiskKeepsTheOldFile) {
    SmallDisk disk("disk", "size=64k");
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a small disk here";
    WriteText("disk/A.BIN", "old contents");
    WriteText("disk/filler", std::string(80 * 1024, 'f'));  // cut short by the full disk
    std::vector<uint8_t> big(32 * 1024, 7);
    WriteFileBlock(p, "disk/A.BIN", big.data(), 2, int(big.size() / 2));
    EXPECT_EQ(DosErrorNumber(p), 61);
    EXPECT_EQ(ReadText("disk/A.BIN"), "old contents");
    EXPECT_EQ(Listing("disk"), (std::vector<std::string>{"A.BIN", "filler"}));
}

TEST_F(FilesTest, ReadOnlyDiskIsWriteProtected) {
    SmallDisk disk("rodisk", "size=64k,ro");
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a small disk here";
    WriteFileBlock(p, "rodisk/A.BIN", kBytes, 2, 2);
    EXPECT_EQ(DosErrorNumber(p), 70);
    EXPECT_TRUE(Listing("rodisk").empty());
}

}  // namespace
