#include "host/terminal/shell_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace host::terminal {

namespace {

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsPosixShell(const std::string& name) {
    for (const char* s : {"sh", "dash", "ash", "ksh", "mksh", "pdksh", "posh", "yash"})
        if (name == s) return true;
    return false;
}

const char kAlias[] = "alias EXIT=exit\n";

}  // namespace

ShellLaunch PlanShell(const char* shell, const std::string& startFile, const char* userEnv) {
    ShellLaunch plan;
    std::string path = shell && *shell ? shell : "/bin/sh";
    std::string name = BaseName(path);
    if (name == "bash") {
        plan.argv = {path, "--rcfile", startFile, "-i"};
        plan.startFileText = std::string("if [ -f ~/.bashrc ]; then . ~/.bashrc; fi\n") + kAlias;
    } else if (IsPosixShell(name)) {
        plan.argv = {path, "-i"};
        plan.environment.push_back({"ENV", startFile});
        if (userEnv && *userEnv) {
            plan.environment.push_back({"STAVIT_USER_ENV", userEnv});
            plan.startFileText =
                "if [ -r \"$STAVIT_USER_ENV\" ]; then . \"$STAVIT_USER_ENV\"; fi\n"
                "unset STAVIT_USER_ENV\n";
        }
        plan.startFileText += kAlias;
    } else {
        plan.argv = {path};
    }
    return plan;
}

namespace {

// The child: default signal handling, the plan's environment, the program.
// On failure it reports errno through the pipe.
[[noreturn]] void StartChild(const ShellLaunch& plan, int errorPipe) {
    for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGXFSZ})
        signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const auto& [name, value] : plan.environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& a : plan.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    int error = errno;
    (void)!write(errorPipe, &error, sizeof error);
    _exit(127);
}

}  // namespace

bool RunInterpreter(const ShellLaunch& plan) {
    if (plan.argv.empty()) return false;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;

    // While the interpreter runs, keyboard signals are its own business.
    struct sigaction ignore {}, oldInt{}, oldQuit{}, oldTstp{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    sigaction(SIGTSTP, &ignore, &oldTstp);

    pid_t child = fork();
    if (child == 0) StartChild(plan, fds[1]);
    close(fds[1]);
    bool started = child > 0;
    if (started) {
        int error = 0;
        ssize_t n;
        while ((n = read(fds[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        started = n == 0;  // the pipe closed on a successful exec
        int status;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    close(fds[0]);

    // A job-control shell may leave another process group in the foreground.
    struct sigaction oldTtou {};
    sigaction(SIGTTOU, &ignore, &oldTtou);
    if (isatty(STDIN_FILENO)) tcsetpgrp(STDIN_FILENO, getpgrp());
    sigaction(SIGTTOU, &oldTtou, nullptr);

    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    sigaction(SIGTSTP, &oldTstp, nullptr);
    return started;
}

}  // namespace host::terminal
