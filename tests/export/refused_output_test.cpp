// Exports that must not be made: an output that is the input under another
// name, inputs and outputs that are no plain files, and music that does not
// play. Each is one line on stderr, exit status 1, and nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <memory>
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

// --- The input in disguise ---------------------------------------------------
//
// Every file a conversion writes, each output and the bank beside a song
// file, is refused when it is the input under another name: a symbolic link,
// a case twin (found ignoring case, here of a link), a hard link, or a link
// through another mount of the input's directory. The message names the file
// that is the cause, and the input stays as it was, byte for byte.

enum class Disguise { SymbolicLink, CaseTwin, HardLink, BindMount };

struct DisguiseCase {
    const char* name;
    Disguise disguise;
    const char* output;  // as given to -o
    const char* cause;   // the file that is the input
    const char* named;   // as the message names it
};

// A directory mounted again at another place for the test; mounted is false
// where the test may not mount.
struct BindMount {
    fs::path at;
    bool mounted = false;
    BindMount(const fs::path& from, const fs::path& to) : at(to) {
        fs::create_directory(to);
        const std::string command = "mount --bind '" + from.string() + "' '" + to.string() + "' 2>/dev/null";
        mounted = geteuid() == 0 && std::system(command.c_str()) == 0;
    }
    ~BindMount() {
        if (mounted) (void)!std::system(("umount '" + at.string() + "'").c_str());
    }
};

class Disguised : public ::testing::TestWithParam<DisguiseCase> {};

TEST_P(Disguised, IsRefusedNamingTheCauseAndTheInputKept) {
    const DisguiseCase& c = GetParam();
    WorkDir dir;
    fs::create_directory(dir.path / "in");
    const std::string input = TwoSineNotes();
    WriteBytes(dir / "in/song.cmf", input);
    std::unique_ptr<BindMount> mount;
    const std::string cause = dir / c.cause;
    switch (c.disguise) {
        case Disguise::SymbolicLink: fs::create_symlink("in/song.cmf", cause); break;
        case Disguise::CaseTwin: {
            // The lower-case name of the cause, which the program finds ignoring case.
            std::string lower = c.cause;
            for (char& ch : lower) ch = char(std::tolower((unsigned char)ch));
            fs::create_symlink("in/song.cmf", dir.path / lower);
            break;
        }
        case Disguise::HardLink: fs::create_hard_link(dir.path / "in/song.cmf", cause); break;
        case Disguise::BindMount:
            mount = std::make_unique<BindMount>(dir.path / "in", dir.path / "again");
            if (!mount->mounted) GTEST_SKIP() << "cannot bind-mount a directory here (needs root and mount rights)";
            fs::create_symlink("again/song.cmf", cause);
            break;
    }
    const std::set<std::string> before = Names(dir);
    Outcome r = RunStavit({"-o", c.output, "in/song.cmf"}, dir.path.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("stavit: '") + c.named + "' is the input file\n");
    EXPECT_EQ(ReadBytes(dir / "in/song.cmf"), input);
    EXPECT_EQ(Names(dir), before) << "something was written";
}

std::vector<DisguiseCase> DisguiseCases() {
    struct Kind {
        const char* name;
        Disguise disguise;
    };
    const Kind kinds[] = {{"SymbolicLink", Disguise::SymbolicLink},
                          {"CaseTwin", Disguise::CaseTwin},
                          {"HardLink", Disguise::HardLink},
                          {"BindMount", Disguise::BindMount}};
    // An output is named as it was given; the bank as the file on disk is
    // named, in whatever case.
    struct Written {
        const char* name;
        const char* output;
        const char* cause;
        const char* caseTwinNamed;
    };
    const Written written[] = {{"Cmf", "OUT.CMF", "OUT.CMF", "OUT.CMF"},   {"Wav", "OUT.WAV", "OUT.WAV", "OUT.WAV"},
                               {"Midi", "OUT.MID", "OUT.MID", "OUT.MID"},  {"Vgm", "OUT.VGM", "OUT.VGM", "OUT.VGM"},
                               {"Song", "OUT.SVT", "OUT.SVT", "OUT.SVT"}, {"SongsBank", "OUT.SVT", "OUT.IBK", "out.ibk"}};
    static std::vector<std::string> names;
    std::vector<DisguiseCase> cases;
    names.reserve(std::size(kinds) * std::size(written));
    for (const Kind& k : kinds)
        for (const Written& w : written) {
            names.push_back(std::string(w.name) + "Through" + k.name);
            cases.push_back({names.back().c_str(), k.disguise, w.output, w.cause,
                             k.disguise == Disguise::CaseTwin ? w.caseTwinNamed : w.cause});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryFile, Disguised, ::testing::ValuesIn(DisguiseCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The bank beside a song file ---------------------------------------------

// A bank of more than the song's 16 instruments: the 17th is in use.
std::string BankOf17() {
    std::string bank(3204, '\0');
    bank.replace(0, 4, "IBK\x1a");
    for (int k = 0; k < 17; ++k) {
        bank[size_t(4 + 16 * k)] = char(0x21);
        bank.replace(size_t(0x804 + 9 * k), 4, "BANK");
    }
    return bank;
}

// The bank a song of TwoSineNotes gets, with one name changed.
std::string OtherNames(const std::string& songsBank) {
    std::string bank = songsBank;
    bank.replace(0x804, 8, "MYPIANO\0", 8);
    return bank;
}

struct BankCase {
    const char* name;
    std::function<void(const WorkDir&, const std::string& songsBank)> make;
    std::vector<std::string> args;
    const char* message;  // the whole line on stderr
};

class BankRefusal : public ::testing::TestWithParam<BankCase> {};

// The song's bank as the conversion would write it, made once in a
// directory of its own.
std::string SongsBank() {
    static const std::string bank = [] {
        WorkDir dir;
        WriteBytes(dir / "song.cmf", TwoSineNotes());
        EXPECT_EQ(RunStavit({"-o", "s.svt", "song.cmf"}, dir.path.string()).status, 0);
        return ReadBytes(dir / "s.IBK");
    }();
    return bank;
}

TEST_P(BankRefusal, SaysWhichFileAndWritesNothing) {
    const BankCase& c = GetParam();
    WorkDir dir;
    WriteBytes(dir / "song.cmf", TwoSineNotes());
    c.make(dir, SongsBank());
    const std::set<std::string> before = Names(dir);
    std::map<std::string, std::string> contents;
    for (const std::string& n : before)
        if (fs::is_regular_file(dir.path / n)) contents[n] = ReadBytes(dir / n);
    Outcome r = RunStavit(c.args, dir.path.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(r.err.rfind("stavit: ")), std::string("stavit: ") + c.message + "\n") << r.err;
    EXPECT_EQ(Names(dir), before);
    for (const auto& [n, bytes] : contents) EXPECT_EQ(ReadBytes(dir / n), bytes) << n;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, BankRefusal,
    ::testing::Values(
        BankCase{"Fifo", [](const WorkDir& d, const std::string&) { ASSERT_EQ(mkfifo((d / "s.IBK").c_str(), 0644), 0); },
                 {"-o", "s.svt", "song.cmf"}, "'s.IBK' is not a regular file"},
        BankCase{"Directory", [](const WorkDir& d, const std::string&) { fs::create_directory(d.path / "s.IBK"); },
                 {"-o", "s.svt", "song.cmf"}, "'s.IBK' is not a regular file"},
        BankCase{"DeviceLink", [](const WorkDir& d, const std::string&) { fs::create_symlink("/dev/null", d.path / "s.IBK"); },
                 {"-o", "s.svt", "song.cmf"}, "'s.IBK' is not a regular file"},
        BankCase{"TheSongFileItself",
                 [](const WorkDir& d, const std::string&) {
                     WriteBytes(d / "s.svt", "an old song");
                     fs::create_symlink("s.svt", d.path / "s.IBK");
                 },
                 {"-o", "s.svt", "song.cmf"}, "'s.IBK' is the song file itself"},
        BankCase{"AnotherOutput",
                 [](const WorkDir& d, const std::string& bank) {
                     WriteBytes(d / "s.IBK", bank);
                     fs::create_symlink("s.IBK", d.path / "x.mid");
                 },
                 {"-o", "x.mid", "-o", "s.svt", "song.cmf"}, "'s.IBK' is also the output 'x.mid'"},
        BankCase{"MoreInstruments", [](const WorkDir& d, const std::string&) { WriteBytes(d / "s.IBK", BankOf17()); },
                 {"-o", "s.svt", "song.cmf"}, "'s.IBK' is not the song's bank (17 instruments): left as it is"},
        BankCase{"OtherNames",
                 [](const WorkDir& d, const std::string& bank) { WriteBytes(d / "s.IBK", OtherNames(bank)); },
                 {"-o", "s.svt", "song.cmf"}, "'s.IBK' is not the song's bank (other instrument names): left as it is"},
        BankCase{"NoBank", [](const WorkDir& d, const std::string&) { WriteBytes(d / "s.IBK", "my notes"); },
                 {"-o", "s.svt", "song.cmf"}, "'s.IBK' is not the song's bank (not an IBK bank): left as it is"},
        BankCase{"ACaseTwinOfMoreInstruments",
                 [](const WorkDir& d, const std::string&) { WriteBytes(d / "S.ibk", BankOf17()); },
                 {"-o", "s.svt", "song.cmf"}, "'S.ibk' is not the song's bank (17 instruments): left as it is"},
        // Nothing before the bank is written: the MIDI file comes first.
        BankCase{"NothingBeforeIt", [](const WorkDir& d, const std::string&) { WriteBytes(d / "s.IBK", BankOf17()); },
                 {"-o", "first.mid", "-o", "s.svt", "song.cmf"},
                 "'s.IBK' is not the song's bank (17 instruments): left as it is"}),
    [](const auto& info) { return std::string(info.param.name); });

// The song's own bank, as an earlier conversion left it, is written over:
// the same names, at most 16 instruments.
TEST(SongsBank, OfTheSongsNamesIsWrittenOver) {
    WorkDir dir;
    WriteBytes(dir / "song.cmf", TwoSineNotes());
    std::string old = SongsBank();
    old[4] ^= 0x01;  // another sound under the same names
    WriteBytes(dir / "s.IBK", old);
    Outcome r = RunStavit({"-o", "s.svt", "song.cmf"}, dir.path.string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir / "s.IBK"), SongsBank());
}

}  // namespace
