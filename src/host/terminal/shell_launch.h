// How the user's command interpreter is started for the DOS shell, so that
// typing EXIT (as under DOS) leaves it as well as exit.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace host::terminal {

struct ShellLaunch {
    std::vector<std::string> argv;  // argv[0] is the program run (execvp, no command string)
    std::vector<std::pair<std::string, std::string>> environment;  // set in the child
    std::string startFileText;  // written to the start file; empty: none is needed
};

// shell is $SHELL (null or empty: /bin/sh); startFile is the path of a
// temporary file the caller writes startFileText into; userEnv is $ENV (or
// null), which a POSIX shell still reads first.
ShellLaunch PlanShell(const char* shell, const std::string& startFile, const char* userEnv);

// Starts the interpreter of the plan in the foreground and waits until it
// ends. False when it could not be started.
bool RunInterpreter(const ShellLaunch& plan);

}  // namespace host::terminal
