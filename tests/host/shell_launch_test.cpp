/*
 * Checks how the program starts a command shell in which typing EXIT in capitals leaves it.
 * PlanShell turns the shell's path, a start file path and the user's ENV value into arguments,
 * environment entries and the text of the start file; the first tests look at that plan alone. The
 * later ones write the text to disk and hand the plan to RunInterpreter, with a script as standard
 * input, so that real shells prove it.
 */
#include "host/terminal/shell_launch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace host::terminal;

// The last part of the path decides: bash is given the file by --rcfile, sh, dash and ksh through
// ENV, and other shells run plain without the aliases. A null or empty path falls back to /bin/sh.
TEST(PlanShell, EachKindOfShellLearnsExit) {
    struct Case {
        const char* shell;
        std::vector<std::string> argv;
        const char* envValue;  // ENV set to the start file, or null
        bool aliases;
    } cases[] = {
        {"/bin/bash", {"/bin/bash", "--rcfile", "/tmp/rc", "-i"}, nullptr, true},
        {"/usr/local/bin/bash", {"/usr/local/bin/bash", "--rcfile", "/tmp/rc", "-i"}, nullptr, true},
        {"/bin/sh", {"/bin/sh", "-i"}, "/tmp/rc", true},
        {"/usr/bin/dash", {"/usr/bin/dash", "-i"}, "/tmp/rc", true},
        {"ksh", {"ksh", "-i"}, "/tmp/rc", true},
        {"", {"/bin/sh", "-i"}, "/tmp/rc", true},
        {nullptr, {"/bin/sh", "-i"}, "/tmp/rc", true},
        {"/usr/bin/zsh", {"/usr/bin/zsh"}, nullptr, false},
        {"/opt/my shell; rm -rf x", {"/opt/my shell; rm -rf x"}, nullptr, false},  // a path, not a command
    };
    for (const Case& c : cases) {
        ShellLaunch plan = PlanShell(c.shell, "/tmp/rc", nullptr);
        EXPECT_EQ(plan.argv, c.argv) << (c.shell ? c.shell : "null");
        bool hasEnv = false;
        for (auto& [name, value] : plan.environment)
            if (name == "ENV") hasEnv = value == c.envValue;
        EXPECT_EQ(hasEnv, c.envValue != nullptr) << (c.shell ? c.shell : "null");
        EXPECT_EQ(plan.startFileText.find("alias EXIT=exit") != std::string::npos, c.aliases);
    }
}

// ENV now names the program's start file, so the user's own file travels in a second variable and
// is read from there.
TEST(PlanShell, UserEnvFileIsStillRead) {
    ShellLaunch plan = PlanShell("/bin/sh", "/tmp/rc", "/home/u/.shrc");
    bool passed = false;
    for (auto& [name, value] : plan.environment)
        if (name == "STAVIT_USER_ENV") passed = value == "/home/u/.shrc";
    EXPECT_TRUE(passed);
    EXPECT_NE(plan.startFileText.find(". \"$STAVIT_USER_ENV\""), std::string::npos);
}

namespace {

// Runs the interpreter of a plan with the given standard input.
struct ShellRun : ::testing::Test {
    std::filesystem::path dir;
    void SetUp() override {
        char name[] = "/tmp/stavit-shell-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    bool Run(const ShellLaunch& plan, const std::string& input) {
        std::string inputPath = dir / "input";
        std::ofstream(inputPath) << input;
        // The shell inherits this process's standard input, so it is swapped for the file during
        // the run and put back afterwards for the following tests.
        int saved = dup(STDIN_FILENO);
        int in = open(inputPath.c_str(), O_RDONLY);
        dup2(in, STDIN_FILENO);
        close(in);
        bool started = RunInterpreter(plan);
        dup2(saved, STDIN_FILENO);
        close(saved);
        return started;
    }
    ShellLaunch Plan(const char* shell) {
        std::string startFile = dir / "start";
        ShellLaunch plan = PlanShell(shell, startFile, nullptr);
        // The plan only holds the text; the file must be on disk before the shell starts.
        std::ofstream(startFile) << plan.startFileText;
        plan.environment.push_back({"HOME", dir.string()});  // no user start files
        return plan;
    }
    bool Exists(const char* name) { return std::filesystem::exists(dir / name); }
};

}  // namespace

// The real shells: EXIT leaves, and nothing after it runs.
TEST_F(ShellRun, ExitInCapitalsLeavesShAndBash) {
    for (const char* shell : {"/bin/sh", "/bin/bash"}) {
        if (access(shell, X_OK) != 0) continue;
        // Removes the mark of the previous shell, so finding it again proves that this one ran the
        // script.
        std::filesystem::remove(dir / "before");
        std::string script = "echo > '" + (dir / "before").string() + "'\nEXIT\necho > '" +
                             (dir / "after").string() + "'\n";
        EXPECT_TRUE(Run(Plan(shell), script)) << shell;
        EXPECT_TRUE(Exists("before")) << shell;
        EXPECT_FALSE(Exists("after")) << shell << ": EXIT did not leave";
    }
}

TEST_F(ShellRun, MissingShellIsReported) {
    EXPECT_FALSE(Run(Plan("/nonexistent/shell"), ""));
    // Run creates dir/input as an ordinary file before starting the plan, so the path exists but
    // has no execute permission.
    EXPECT_FALSE(Run(Plan((dir / "input").c_str()), ""));  // not executable
    EXPECT_TRUE(Run(Plan("/bin/sh"), "exit 3\n"));  // its own status is not a failure
}
