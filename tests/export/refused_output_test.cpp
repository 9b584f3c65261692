// Exports that must not be made: an output that is the input under another
// name, inputs and outputs that are no plain files, and music that does not
// play. Each is one line on stderr, exit status 1, and nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "export_fixture.h"

namespace {

using namespace exporttest;

std::set<std::string> Names(const WorkDir& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path)) names.insert(e.path().filename().string());
    return names;
}

// A CMF file over 64 KB of odd length: michaeld.cmf with bytes after its music.
std::string BigCmf() {
    std::string bytes = ReadBytes(std::string(STAVIT_TESTDATA) + "/cmf/michaeld.cmf");
    for (size_t i = 0; bytes.size() < 70001; ++i) bytes += char(i * 7 + 3);
    return bytes;
}

struct SameFileCase {
    const char* name;
    std::vector<std::string> args;
    const char* refused;  // the output named in the message
};

class SameFile : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(SameFile, IsRefusedAndTheInputKept) {
    const SameFileCase& c = GetParam();
    WorkDir dir;
    const std::string big = BigCmf();
    WriteBytes(dir / "big.cmf", big);
    fs::create_symlink("big.cmf", dir.path / "link.cmf");
    fs::create_symlink("big.cmf", dir.path / "link.wav");
    fs::create_symlink("big.cmf", dir.path / "link.vgm");
    fs::create_hard_link(dir.path / "big.cmf", dir.path / "hard.cmf");
    const std::set<std::string> before = Names(dir);
    Outcome r = RunStavit(c.args, dir.path.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("stavit: '") + c.refused + "' is the input file\n");
    EXPECT_EQ(ReadBytes(dir / "big.cmf"), big);
    EXPECT_EQ(Names(dir), before);  // no other output either
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, SameFile,
    ::testing::Values(SameFileCase{"Direct", {"-o", "big.cmf", "big.cmf"}, "big.cmf"},
                      SameFileCase{"SymbolicLink", {"-o", "link.cmf", "big.cmf"}, "link.cmf"},
                      SameFileCase{"InputThroughALink", {"-o", "big.cmf", "link.cmf"}, "big.cmf"},
                      SameFileCase{"HardLink", {"-o", "hard.cmf", "big.cmf"}, "hard.cmf"},
                      SameFileCase{"CaseTwin", {"-o", "BIG.CMF", "big.cmf"}, "BIG.CMF"},
                      SameFileCase{"SecondOutput", {"-o", "new.mid", "-o", "big.cmf", "big.cmf"}, "big.cmf"},
                      SameFileCase{"WavThroughALink", {"-o", "link.wav", "big.cmf"}, "link.wav"},
                      SameFileCase{"VgmThroughALink", {"-o", "link.vgm", "big.cmf"}, "link.vgm"}),
    [](const auto& info) { return std::string(info.param.name); });

// A CMF file whose version reads but whose first bytes are not the image's
// marks: it loads, and playback refuses it.
std::string UnplayableCmf() { return std::string("XXXX\x01\x01", 6) + std::string(64, '\0'); }

enum class Setup { None, Fifo, Directory, DeviceLink, Bytes };

struct Made {
    const char* name;
    Setup setup;
    std::string bytes;  // for Setup::Bytes
};

struct RefusalCase {
    const char* name;
    std::vector<Made> files;
    std::vector<std::string> args;
    const char* message;  // the whole line on stderr
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, SaysWhatItSawAndWritesNothing) {
    const RefusalCase& c = GetParam();
    WorkDir dir;
    for (const Made& m : c.files) {
        switch (m.setup) {
            case Setup::Fifo: ASSERT_EQ(mkfifo((dir / m.name).c_str(), 0644), 0); break;
            case Setup::Directory: fs::create_directory(dir.path / m.name); break;
            case Setup::DeviceLink: fs::create_symlink(m.bytes, dir.path / m.name); break;
            case Setup::Bytes: WriteBytes(dir / m.name, m.bytes); break;
            case Setup::None: break;
        }
    }
    const std::set<std::string> before = Names(dir);
    Outcome r = RunStavit(c.args, dir.path.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("stavit: ") + c.message + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Names(dir), before);
}

const Made kSong{"four.svt", Setup::Bytes, SongText(FourQuarters())};

INSTANTIATE_TEST_SUITE_P(
    Messages, Refusal,
    ::testing::Values(
        RefusalCase{"FifoInput", {{"in.cmf", Setup::Fifo, ""}}, {"-o", "out.wav", "in.cmf"},
                    "'in.cmf' is not a regular file"},
        RefusalCase{"DeviceInput", {{"zero.cmf", Setup::DeviceLink, "/dev/zero"}}, {"-o", "out.mid", "zero.cmf"},
                    "'zero.cmf' is not a regular file"},
        RefusalCase{"FifoSongInput", {{"in.svt", Setup::Fifo, ""}}, {"-o", "out.cmf", "in.svt"},
                    "'in.svt' is not a regular file"},
        RefusalCase{"DirectoryInput", {{"d.cmf", Setup::Directory, ""}}, {"-o", "out.wav", "d.cmf"},
                    "'d.cmf' is a directory"},
        RefusalCase{"DirectorySongInput", {{"d.svt", Setup::Directory, ""}}, {"-o", "out.mid", "d.svt"},
                    "'d.svt' is a directory"},
        RefusalCase{"OneByteCmf", {{"tiny.cmf", Setup::Bytes, "C"}}, {"-o", "out.wav", "tiny.cmf"},
                    "'tiny.cmf' is too short to be a CMF file"},
        RefusalCase{"FiveByteCmf", {{"tiny.cmf", Setup::Bytes, "CTMF\x01"}}, {"-o", "out.cmf", "tiny.cmf"},
                    "'tiny.cmf' is too short to be a CMF file"},
        RefusalCase{"FifoOutput", {kSong, {"out.wav", Setup::Fifo, ""}}, {"-o", "out.wav", "four.svt"},
                    "'out.wav' is not a regular file"},
        RefusalCase{"DeviceOutput", {kSong, {"out.mid", Setup::DeviceLink, "/dev/null"}}, {"-o", "out.mid", "four.svt"},
                    "'out.mid' is not a regular file"},
        RefusalCase{"DirectoryOutput", {kSong, {"out.cmf", Setup::Directory, ""}}, {"-o", "out.cmf", "four.svt"},
                    "'out.cmf' is not a regular file"},
        RefusalCase{"WavOfMusicThatDoesNotPlay", {{"noise.cmf", Setup::Bytes, UnplayableCmf()}},
                    {"-o", "out.wav", "noise.cmf"},
                    "noise.cmf: Stavit File not Converted (it does not begin as a CMF image, so it does not play)"},
        RefusalCase{"VgmOfMusicThatDoesNotPlay", {{"noise.cmf", Setup::Bytes, UnplayableCmf()}},
                    {"-o", "out.vgm", "noise.cmf"},
                    "noise.cmf: Stavit File not Converted (it does not begin as a CMF image, so it does not play)"},
        RefusalCase{"NothingBeforeTheRefusedWav", {{"noise.cmf", Setup::Bytes, UnplayableCmf()}},
                    {"-o", "out.mid", "-o", "out.wav", "noise.cmf"},
                    "noise.cmf: Stavit File not Converted (it does not begin as a CMF image, so it does not play)"},
        RefusalCase{"CmfOfMusicThatDoesNotPlay", {{"noise.cmf", Setup::Bytes, UnplayableCmf()}},
                    {"-o", "out.cmf", "noise.cmf"}, "noise.cmf: Stavit File not Converted"}),
    [](const auto& info) { return std::string(info.param.name); });

// An image that begins with its "T" alone plays, and so renders.
TEST(PlayableCmf, EitherMarkSuffices) {
    WorkDir dir;
    std::string image = ReadBytes(std::string(STAVIT_TESTDATA) + "/cmf/i-100_13.cmf");
    image[0] = 'X';
    WriteBytes(dir / "t.cmf", image);
    Outcome r = RunStavit({"-o", "t.wav", "t.cmf"}, dir.path.string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "t.wav"));
}

}  // namespace
