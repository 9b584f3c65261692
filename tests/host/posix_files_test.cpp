// The host's file services against a real temporary directory: names looked
// up as DOS would, code page 437 against UTF-8, the system's lengths, and
// saves that never wait on or write through what is not a plain file.
#include "host/files/posix_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace host;

namespace {

// Each test gets a fresh temporary directory as its current directory, so the bare names in the
// tests stay inside it and Entries() sees only what the test made. The member initialiser records
// the old directory at construction, before SetUp moves away from it.
struct HostFiles : ::testing::Test {
    fs::path previous = fs::current_path();
    fs::path dir;
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/stavit-host-files-XXXXXX";
        dir = mkdtemp(pattern);
        fs::current_path(dir);
    }
    void TearDown() override {
        // The process leaves the directory before it is deleted, or the next test would start from
        // a current directory that no longer exists. The error_code overload keeps a failed
        // removal from throwing.
        fs::current_path(previous);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

// Goes through the standard library and not the host's services, so a test sets up exactly the
// bytes and the case of the name it asks for. The temporary stream closes at the end of the
// statement, so the bytes are in the file when the next line runs.
void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

// Opens the exact name only, with no lookup ignoring case. A missing file reads as an empty
// string, so a check against expected text still fails.
std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What ReadFile gives for a name, or "<failed N>".
std::string ReadThrough(const std::string& name) {
    char bytes[64];
    size_t got = 0;
    FileFailure f = ReadFile(name, bytes, sizeof bytes, got);
    if (f) return "<failed " + std::to_string(f.code) + ">";
    return std::string(bytes, got);
}

// A FileFailure is true when something went wrong, so EXPECT_FALSE around this call means that the
// save succeeded.
FileFailure Replace(const std::string& name, const std::string& bytes) {
    return ReplaceFile(name, bytes.data(), bytes.size());
}

// Directory order is unspecified, hence the sort. Names that begin with a dot are included, so a
// temporary file left behind by a save shows up in these comparisons.
std::vector<std::string> Entries(const std::string& directory = ".") {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(directory)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Listed(const std::string& mask) {
    std::vector<std::string> names;
    EXPECT_FALSE(ListFiles(mask, names)) << mask;
    std::sort(names.begin(), names.end());
    return names;
}

// --- Case -------------------------------------------------------------------

TEST_F(HostFiles, TheExactNameWinsOverOnesThatDifferInCase) {
    // Two names that differ only in case need a file system that tells them apart.
    Write("song.svt", "lower");
    Write("SONG.SVT", "upper");
    EXPECT_EQ(ReadThrough("SONG.SVT"), "upper");
    EXPECT_EQ(ReadThrough("song.svt"), "lower");
    EXPECT_FALSE(Replace("SONG.SVT", "new"));
    EXPECT_EQ(Read("song.svt"), "lower");
    EXPECT_EQ(Read("SONG.SVT"), "new");
}

TEST_F(HostFiles, OneMatchIgnoringCaseIsTheFileReadSizedAndWrittenOver) {
    Write("song.svt", "the old song");
    EXPECT_EQ(ReadThrough("SONG.SVT"), "the old song");
    FileFacts facts;
    EXPECT_FALSE(StatFile("Song.Svt", facts));
    EXPECT_TRUE(facts.exists && facts.regular);
    EXPECT_EQ(facts.size, 12);
    EXPECT_FALSE(Replace("SONG.SVT", "the new song"));
    // The save went into the entry that was there: its lower-case name stays, and no second
    // SONG.SVT appears beside it.
    EXPECT_EQ(Entries(), std::vector<std::string>{"song.svt"});
    EXPECT_EQ(Read("song.svt"), "the new song");
}

// Neither name is exactly SONG.SVT, so byte order decides: 'S' is 53h and 's' is 73h, which puts
// Song.svt first. Reading and saving must choose the same file, or a save would change one song
// and the next load show the other.
TEST_F(HostFiles, OfTwoMatchesTheFirstInByteOrderIsTheFile) {
    Write("song.svt", "lower");
    Write("Song.svt", "capital");
    EXPECT_EQ(ReadThrough("SONG.SVT"), "capital");
    EXPECT_FALSE(Replace("SONG.SVT", "new"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Song.svt", "song.svt"}));
    EXPECT_EQ(Read("Song.svt"), "new");
    EXPECT_EQ(Read("song.svt"), "lower");
}

TEST_F(HostFiles, DirectoriesOnTheWayAreFoundIgnoringCaseAndNewFilesKeepTheirName) {
    fs::create_directories("Music/Old");
    Write("Music/Old/a.svt", "a");
    EXPECT_EQ(ReadThrough("MUSIC/old/A.SVT"), "a");
    EXPECT_EQ(Listed("music/OLD/*.SVT"), std::vector<std::string>{"a.svt"});
    // Nothing matches NEW.SVT, so it is created with the case it was given, but inside the
    // existing Music/Old and not in a new MUSIC/OLD.
    EXPECT_FALSE(Replace("MUSIC/OLD/NEW.SVT", "n"));
    EXPECT_EQ(Entries("Music/Old"), (std::vector<std::string>{"NEW.SVT", "a.svt"}));
    FileFacts facts;
    // The codes are those of DOS: 3 when a directory on the way is missing, 2 when only the file
    // is.
    EXPECT_EQ(StatFile("NOWHERE/A.SVT", facts).code, 3);
    EXPECT_EQ(StatFile("MUSIC/B.SVT", facts).code, 2);
}

// --- Characters ---------------------------------------------------------------

TEST(SystemText, CodePage437BecomesUtf8AndBack) {
    EXPECT_EQ(SystemText("caf\x82"), "caf\xC3\xA9");          // é
    // The literal is split because a hex escape takes every hex digit that follows, and the b of
    // "bung" is one.
    EXPECT_EQ(SystemText("\x9A" "bung"), "\xC3\x9C" "bung");  // Ü
    EXPECT_EQ(SystemText("\xE1"), "\xC3\x9F");                // ß
    EXPECT_EQ(SystemText("\xC9\xCD"), "\xE2\x95\x94\xE2\x95\x90");  // ╔═
    EXPECT_EQ(SystemText("A-z~"), "A-z~");
    EXPECT_EQ(ShownText("caf\xC3\xA9.svt"), "caf\x82.svt");
    EXPECT_EQ(ShownText("\xC3\x9Cn\xC3\xAF" "code.svt"), "\x9An\x8B" "code.svt");  // Ünïcode
    // No code page 437 form: one "?" a character.
    EXPECT_EQ(ShownText("\xE6\x97\xA5\xE6\x9C\xAC.svt"), "??.svt");  // 日本
    EXPECT_EQ(ShownText("\xE2\x82\xAC"), "?");                     // €
    // Not UTF-8: one "?" a byte.
    EXPECT_EQ(ShownText("caf\xE9.svt"), "caf?.svt");
    EXPECT_EQ(ShownText("\xC0\xAF"), "??");          // an overlong "/"
    EXPECT_EQ(ShownText("\xED\xA0\x80"), "???");     // a surrogate
    // E2 82 begins a three-byte character that never ends. Both bytes are replaced one by one, and
    // the "a" before them is kept.
    EXPECT_EQ(ShownText("a\xE2\x82"), "a??");        // cut short
}

TEST(SystemText, PathsTakeEitherSeparatorAndTheHomeDirectory) {
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    if (home.empty()) GTEST_SKIP() << "no HOME";
    EXPECT_EQ(SystemPath("a\\b\\c.svt"), "a/b/c.svt");
    // A slash is added only when HOME does not end in one: /home/u gives /home/u/songs/, and /
    // gives /songs/.
    EXPECT_EQ(SystemPath("~/songs/"), (home.back() == '/' ? home : home + "/") + "songs/");
    EXPECT_EQ(SystemPath("~\\songs\\"), (home.back() == '/' ? home : home + "/") + "songs/");
    EXPECT_EQ(SystemPath("~/x", false), "~/x");
    // Only a "~" that comes first and is followed by a separator stands for the home directory.
    EXPECT_EQ(SystemPath("a~/x"), "a~/x");
    EXPECT_EQ(SystemPath("~user/x"), "~user/x");
    EXPECT_EQ(SystemName("~/\x82"), SystemPath("~/") + "\xC3\xA9");
}

TEST_F(HostFiles, EveryCodePage437CharacterGoesThroughAFileNameAndComesBack) {
    std::vector<std::string> written;
    for (int c = 1; c <= 0xFF; ++c) {
        if (c == '/' || c == '\\') continue;  // separators
        // Saving "Na.T" after "NA.T" would find the existing file and write over it, leaving fewer
        // files than names. Accented pairs are not skipped, so the final comparison also requires
        // that 82h (é) and 90h (É) stay two files.
        if (c >= 'a' && c <= 'z') continue;   // the same names as the capitals, to DOS
        const std::string name = "N" + std::string(1, char(c)) + ".T";
        // The content is the code page 437 name itself, so reading a file back tells which name it
        // was saved under. With the skips, 255 - 2 - 26 = 227 files are made.
        ASSERT_FALSE(Replace(SystemName(name), name)) << c;
        written.push_back(name);
    }
    std::vector<std::string> shown;
    for (const std::string& n : Listed("*.T")) {
        shown.push_back(ShownText(n));
        EXPECT_EQ(ReadThrough(n), ShownText(n));  // each file opens under its listed name
    }
    std::sort(written.begin(), written.end());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, written);
}

TEST_F(HostFiles, NamesThatAreNotUtf8AreListedAndOpen) {
    const std::string latin1 = "caf\xE9.svt", broken = "x\xFF\xFE.svt";
    Write(latin1, "latin");
    Write(broken, "broken");
    const auto names = Listed("*.SVT");
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& n : names) {
        EXPECT_TRUE(n == latin1 || n == broken);
        EXPECT_EQ(ReadThrough(n), n == latin1 ? "latin" : "broken");
    }
    EXPECT_EQ(ShownText(latin1), "caf?.svt");
    EXPECT_EQ(ShownText(broken), "x??.svt");
    // The listed bytes are used as they are. Passing the shown form "caf?.svt" would name another
    // file.
    EXPECT_FALSE(Replace(latin1, "saved"));
    EXPECT_EQ(Read(latin1), "saved");
}

// --- Lengths --------------------------------------------------------------------

TEST_F(HostFiles, ALocationOf200CharactersListsReadsAndWrites) {
    std::string location;
    // Four directories of 49 letters and a slash each: 4 * 50 = 200.
    for (int i = 0; i < 4; ++i) location += std::string(49, char('a' + i)) + "/";
    ASSERT_EQ(location.size(), 200u);
    fs::create_directories(location);
    EXPECT_FALSE(Replace(location + "SONG.SVT", "deep"));
    EXPECT_EQ(Listed(location + "*.SVT"), std::vector<std::string>{"SONG.SVT"});
    EXPECT_EQ(ReadThrough(location + "song.svt"), "deep");
    FileFacts facts;
    EXPECT_FALSE(StatFile(location + "SONG.SVT", facts));
    EXPECT_EQ(facts.size, 4);
}

TEST_F(HostFiles, A255ByteNameWorksAndA256ByteNameIsABadName) {
    // 251 letters and the 4 of ".svt" make 255 bytes; the "x" put in front below makes 256.
    const std::string longest = std::string(251, 'n') + ".svt";
    ASSERT_EQ(longest.size(), 255u);
    EXPECT_FALSE(Replace(longest, "long"));
    EXPECT_EQ(Listed("*.svt"), std::vector<std::string>{longest});
    EXPECT_EQ(ReadThrough(longest), "long");
    FileFacts facts;
    EXPECT_EQ(StatFile("x" + longest, facts).code, 19);
    EXPECT_EQ(Replace("x" + longest, "too long").code, 19);
    // The refused save left nothing behind, neither a shortened name nor a temporary file.
    EXPECT_EQ(Entries(), std::vector<std::string>{longest});
}

// --- Saves ----------------------------------------------------------------------

TEST_F(HostFiles, NamesThatAreNoPlainFileAreRefusedWithoutWaiting) {
    // Opening a pipe with nobody at the other end can block, so a save or read that opened it
    // plainly would hang here instead of failing.
    ASSERT_EQ(mkfifo("pipe.svt", 0644), 0);
    fs::create_symlink("pipe.svt", "topipe.svt");
    fs::create_symlink("/dev/null", "null.svt");
    fs::create_directory("dir.svt");
    // The pipe is also reached by a name in other case and through a link, so the check has to
    // apply to what the name finally leads to.
    for (const char* name : {"pipe.svt", "PIPE.SVT", "topipe.svt", "null.svt", "dir.svt"}) {
        EXPECT_EQ(Replace(name, "song").code, 5) << name;
        EXPECT_EQ(ReadThrough(name), "<failed 5>") << name;
    }
    EXPECT_TRUE(fs::is_fifo("pipe.svt"));
    EXPECT_TRUE(fs::is_symlink("null.svt"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(Listed("*.svt"), std::vector<std::string>{});
}

TEST_F(HostFiles, ADanglingLinkIsFollowedAndStays) {
    fs::create_directory("songs");
    fs::create_symlink("songs/real.svt", "link.svt");
    fs::create_symlink("link.svt", "chain.svt");
    // CHAIN.SVT is found ignoring case, then followed over link.svt to songs/real.svt, which does
    // not exist yet and is created there. Replacing the link itself would leave the real song
    // unwritten.
    EXPECT_FALSE(Replace("CHAIN.SVT", "first"));
    EXPECT_TRUE(fs::is_symlink("link.svt"));
    EXPECT_TRUE(fs::is_symlink("chain.svt"));
    EXPECT_EQ(Read("songs/real.svt"), "first");
    EXPECT_FALSE(Replace("link.svt", "second"));
    EXPECT_EQ(Read("songs/real.svt"), "second");
    EXPECT_EQ(Entries("songs"), std::vector<std::string>{"real.svt"});
    fs::create_symlink("nodir/x.svt", "lost.svt");
    // Here the directory the link points into is missing, so the save reports 3 as for any missing
    // path.
    EXPECT_EQ(Replace("lost.svt", "x").code, 3);
}

TEST_F(HostFiles, ASaveKeepsTheModeOwnerAndGroup) {
    Write("song.svt", "old");
    ASSERT_EQ(chmod("song.svt", 0640), 0);
    const bool root = geteuid() == 0;
    // Only root may give a file to another owner, so the owner and group are checked only then;
    // the mode is checked for everyone.
    if (root) {
        ASSERT_EQ(chown("song.svt", 1234, 4321), 0);
    }
    EXPECT_FALSE(Replace("song.svt", "new"));
    struct stat st;
    ASSERT_EQ(stat("song.svt", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 4321u);
    }
    EXPECT_EQ(Read("song.svt"), "new");
}

// Gives a process number that no longer belongs to a process. The wait matters: until it is
// reaped, an ended child still counts as existing. _exit keeps the child from running the test
// program's exit handlers.
pid_t EndedProcess() {
    pid_t child = fork();
    if (child == 0) _exit(0);
    int status;
    waitpid(child, &status, 0);
    return child;
}

TEST_F(HostFiles, ASaveRemovesOurLeftoversWhoseProcessHasEnded) {
    const std::string ended = ".stavit-" + std::to_string(EndedProcess()) + "-3.tmp";
    const std::string running = ".stavit-" + std::to_string(getppid()) + "-1.tmp";
    const std::string ours = ".stavit-" + std::to_string(getpid()) + "-999999.tmp";
    for (const std::string& n : {ended, running, ours, std::string(".stavit-x-1.tmp"), std::string(".stavit-notes")})
        Write(n, "left");
    EXPECT_FALSE(Replace("song.svt", "new"));
    // Only the file of the ended process goes. The parent and this process are still running, "x"
    // is no process number, and .stavit-notes does not have the form of a leftover.
    std::vector<std::string> kept{ours, running, ".stavit-notes", ".stavit-x-1.tmp", "song.svt"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Entries(), kept);
}

}  // namespace
