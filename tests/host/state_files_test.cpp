/*
 * Runs the host's state-file, process-mark and clock helpers against the real environment, file
 * system and process table. The tests share no fixture, and each sets up what it needs. The
 * directory test is one chain of steps: the directory it makes holds the file that is then written
 * twice, read, listed and removed. The process test follows one child from zombie to reaped.
 */
#include "host/files/state_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Sets (or, for null, unsets) a variable for the life of the object.
struct Variable {
    std::string name;
    std::string old;
    // Kept apart from the old text because a variable set to "" is not the same as an unset one.
    bool had;
    Variable(const char* n, const char* value) : name(n), had(getenv(n) != nullptr) {
        // Copied before setenv, which may invalidate the pointer getenv returned.
        if (had) old = getenv(n);
        if (value) setenv(n, value, 1);
        else unsetenv(n);
    }
    ~Variable() {
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
};

TEST(StateDirectory, FromXdgStateHomeElseTheHomeDirectory) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/x/state", "/home/u", "/x/state/stavit"},
        {"/x/state/", "/home/u", "/x/state/stavit"},
        {nullptr, "/home/u", "/home/u/.local/state/stavit"},
        {"", "/home/u", "/home/u/.local/state/stavit"},
        {"relative/state", "/home/u", "/home/u/.local/state/stavit"},  // not absolute: ignored
    };
    for (const Case& c : cases) {
        // Both are restored at the end of each pass, so no case sees the values of the one before.
        Variable xdg("XDG_STATE_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(host::StateDirectoryPath(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST(StateDirectory, MadeWithItsParentsForTheOwnerAlone) {
    // A writable array, since mkdtemp puts the name it chose over the X's.
    char pattern[] = "/tmp/stavit-state-XXXXXX";
    const fs::path root = mkdtemp(pattern);
    const fs::path deep = root / "a" / "b" / "stavit";
    EXPECT_TRUE(host::MakeDirectories(deep.string()));
    EXPECT_TRUE(host::MakeDirectories(deep.string())) << "an existing directory is no failure";
    struct stat st;
    ASSERT_EQ(stat(deep.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::string file = (deep / "recovery-1.svt").string();
    EXPECT_TRUE(host::WriteStateFile(file, "one"));
    EXPECT_TRUE(host::WriteStateFile(file, "two"));
    EXPECT_EQ(host::ReadStateFile(file, 100), "two");
    // The limit cuts the text short and is no failure: 2 bytes of "two" are "tw".
    EXPECT_EQ(host::ReadStateFile(file, 2), "tw");
    EXPECT_EQ(host::StateFileNames(deep.string(), "recovery-", ".svt"),
              std::vector<std::string>{"recovery-1.svt"})
        << "the temporary file was left behind";
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(host::MakeDirectories(file + "/below")) << "a file stands in the way";
    EXPECT_TRUE(host::RemoveFile(file));
    EXPECT_TRUE(host::RemoveFile(file)) << "a file already gone is no failure";
    // A missing file reads as empty text.
    EXPECT_EQ(host::ReadStateFile(file, 100), "");
    fs::remove_all(root);
}

TEST(ProcessMarks, OnlyTheProcessThatLeftTheMarkRunsStill) {
    const host::ProcessMark self = host::ThisProcess();
    EXPECT_EQ(self.pid, long(getpid()));
    EXPECT_GT(self.started, 0);
    EXPECT_TRUE(host::ProcessRuns(self));
    EXPECT_TRUE(host::ProcessRuns({self.pid, 0})) << "without a start time the id must do";
    EXPECT_FALSE(host::ProcessRuns({self.pid, self.started + 1})) << "a recycled id";

    // A child that has ended: first unreaped (a zombie), then reaped.
    const pid_t child = fork();
    // _exit skips the exit handlers and buffered output the child inherited from the test program.
    if (child == 0) _exit(0);
    siginfo_t info;
    // WNOWAIT waits for the end but leaves the child unreaped, so its id still exists for the next
    // check.
    waitid(P_PID, child, &info, WEXITED | WNOWAIT);
    EXPECT_FALSE(host::ProcessRuns({long(child), 0})) << "an ended, unreaped program";
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(host::ProcessRuns({long(child), 0}));
    // kill() takes 0 and negative ids as process groups, so they must not pass for a running
    // process.
    EXPECT_FALSE(host::ProcessRuns({0, 0}));
    EXPECT_FALSE(host::ProcessRuns({-5, 0}));
}

TEST(WallClock, TextSortsInTheOrderOfTime) {
    const std::string first = host::WallClockText();
    // The pause keeps the two texts apart for the strict comparison below.
    usleep(2000);
    const std::string second = host::WallClockText();
    // Only the sample's length matters: with a fixed width, text order can follow time.
    EXPECT_EQ(first.size(), std::string("2026-12-21T03:10:05.123456789Z").size()) << first;
    EXPECT_EQ(first.back(), 'Z');
    EXPECT_LT(first, second);
}

}  // namespace
