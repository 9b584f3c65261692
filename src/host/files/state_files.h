// What the program keeps about itself on the machine, beside the song files:
// the state directory, the removal of files it owns, and the marks that tell
// whether a program that left a file behind still runs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace host {

// $XDG_STATE_HOME/stavit (~/.local/state/stavit when that is unset or not an
// absolute path); "" when there is no home directory either. Not created here.
std::string StateDirectoryPath();

// Creates the directory and its parents as needed, for the owner alone.
// True when the directory is there afterwards.
bool MakeDirectories(const std::string& path);

// The program's own files there, named as the system names them (no DOS
// name rules, no code page): whole-file read (at most `most` bytes; "" when
// it cannot be read), atomic replacement (a temporary file in the same
// directory, flushed, renamed over the old one), removal (true when the file
// is gone afterwards, also when it never was), and the names in a directory
// that begin and end as asked.
std::string ReadStateFile(const std::string& path, size_t most);
bool WriteStateFile(const std::string& path, const std::string& bytes);
bool RemoveFile(const std::string& path);
std::vector<std::string> StateFileNames(const std::string& directory, const std::string& begin,
                                        const std::string& end);

// A process as a later one can recognise it: its id and the moment it started
// (clock ticks after boot, 0 when unknown), so that a recycled id is not
// taken for the process that left the file.
struct ProcessMark {
    long pid = 0;
    long long started = 0;
};
ProcessMark ThisProcess();
bool ProcessRuns(const ProcessMark& mark);

// The current directory as an absolute path ("" when it cannot be named).
std::string CurrentDirectory();

// The time now in UTC, "2026-12-21T03:10:05.123456789Z": text that sorts in
// the order of time.
std::string WallClockText();

// A field of a line in a state or note file: "%", line ends and every other
// control byte (with blanks, the space too) as %HH, so that the fields and
// the lines part cleanly; every other byte as it is. And back.
std::string PercentEscaped(const std::string& text, bool blanks = false);
std::string PercentUnescaped(const std::string& field);

}  // namespace host
