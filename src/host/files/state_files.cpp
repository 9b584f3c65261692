/*
 * Finds and creates the program's private state directory, reads, replaces, lists and removes
 * files by path, and tells whether a recorded process still runs. Failures come back as an empty
 * result or false, never as an exception of its own or a message. Nothing is shared between calls:
 * each opens and closes what it needs. StateDirectoryPath only computes a path, so MakeDirectories
 * has to run before the first WriteStateFile there. A ProcessMark taken by ThisProcess is judged
 * later by ProcessRuns, both reading /proc through ReadProcessStat.
 */
#include "host/files/state_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace host {

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string HomeDirectory() {
    std::string home = Environment("HOME");
    if (!home.empty()) return home;
    // Without HOME, the user database entry of the real user id gives the directory.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "";
}

// From /proc/PID/stat: the state letter and the start time (field 22). The
// command name in parentheses may hold blanks and parentheses itself, so the
// fields are counted from its last ")".
bool ReadProcessStat(long pid, char& state, long long& started) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text)) return false;
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    // The text after ")" begins with field 3, the state letter, hence the count from 3. A line
    // that ends before field 22 gives false, though state may already be set.
    for (int n = 3; n <= 22 && fields >> field; ++n) {
        if (n == 3) state = field.empty() ? '?' : field[0];
        if (n == 22) {
            started = std::atoll(field.c_str());
            return true;
        }
    }
    return false;
}

}  // namespace

std::string StateDirectoryPath() {
    std::string base = Environment("XDG_STATE_HOME");
    // A relative value would make the place depend on the current directory, so it counts as
    // unset.
    if (base.empty() || base[0] != '/') {
        const std::string home = HomeDirectory();
        if (home.empty()) return "";
        base = home + "/.local/state";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/stavit";
}

bool MakeDirectories(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        // EEXIST also comes back when a plain file has the name; the stat at the end catches that
        // for the last part. For "/a/b" the calls are "/a", then "/a/b".
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ReadStateFile(const std::string& path, size_t most) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return "";
    std::string bytes;
    char buffer[8192];
    bool failed = false;
    while (bytes.size() < most) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // An error midway discards what was read, so a caller does not take a part for the whole.
        failed = n < 0;
        if (n <= 0) break;
        bytes.append(buffer, size_t(n));
    }
    close(fd);
    // The last read may run past the limit by up to a buffer, so the surplus is cut here.
    return failed ? "" : bytes.substr(0, most);
}

bool WriteStateFile(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    const bool written = done == bytes.size() && fsync(fd) == 0;
    // close comes first in the condition so that the descriptor is released even when writing
    // failed.
    if (close(fd) == 0 && written && rename(temporary.c_str(), path.c_str()) == 0) return true;
    unlink(temporary.c_str());
    return false;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0 || errno == ENOENT; }

std::vector<std::string> StateFileNames(const std::string& directory, const std::string& begin,
                                        const std::string& end) {
    std::vector<std::string> names;
    DIR* dir = opendir(directory.c_str());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The length test keeps begin and end from overlapping: "a." and ".b" do not match "a.b".
        if (name.size() >= begin.size() + end.size() && name.compare(0, begin.size(), begin) == 0 &&
            name.compare(name.size() - end.size(), end.size(), end) == 0)
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

ProcessMark ThisProcess() {
    ProcessMark mark;
    mark.pid = long(getpid());
    char state;
    // If /proc cannot be read, started stays 0, which ProcessRuns takes as unknown.
    ReadProcessStat(mark.pid, state, mark.started);
    return mark;
}

bool ProcessRuns(const ProcessMark& mark) {
    // kill gives zero and negative ids a meaning for process groups, and a larger id would not
    // survive the cast to pid_t.
    if (mark.pid <= 0 || mark.pid > INT_MAX) return false;
    // Signal 0 only tests for existence; EPERM means the process is there but belongs to someone
    // else.
    if (kill(pid_t(mark.pid), 0) != 0 && errno != EPERM) return false;
    char state = '?';
    long long started = 0;
    if (!ReadProcessStat(mark.pid, state, started)) return true;  // no /proc: the id must do
    if (state == 'Z' || state == 'X') return false;               // ended, not yet reaped
    return mark.started == 0 || started == mark.started;
}

std::string CurrentDirectory() {
    char* path = getcwd(nullptr, 0);
    if (!path) return "";
    std::string result = path;
    std::free(path);
    return result;
}

std::string WallClockText() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    char text[64];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    // Nine digits with leading zeros keep the text order equal to the time order within a second.
    std::snprintf(text + length, sizeof text - length, ".%09ldZ", long(now.tv_nsec));
    return text;
}

std::string PercentEscaped(const std::string& text, bool blanks) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        // Unsigned, so that bytes from 0x80 up are not taken for control bytes where char is
        // signed. "%" itself becomes "%25", which keeps the way back unambiguous.
        const unsigned char b = (unsigned char)c;
        if (b < 0x20 || (blanks && b == 0x20) || b == 0x7F || c == '%') {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string PercentUnescaped(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // A "%" without two hex digits after it stays as it is, so stoi only sees valid digits.
        // Decoded bytes are not looked at again: "%2541" gives "%41", not "A".
        if (field[i] == '%' && i + 2 < field.size() && std::isxdigit((unsigned char)field[i + 1]) &&
            std::isxdigit((unsigned char)field[i + 2])) {
            out += char(std::stoi(field.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += field[i];
        }
    }
    return out;
}

}  // namespace host
