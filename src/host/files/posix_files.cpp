#include "host/files/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "host/code_page_437.h"
#include "host/files/state_files.h"

namespace host {

namespace {

FileFailure Dos(int code) { return {FileFailure::DosCode, code}; }
FileFailure Critical(int code) { return {FileFailure::CriticalCode, code}; }

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string Joined(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT says nothing about which part is missing: the file (2) or a
// directory on the way (3).
FileFailure Missing(const std::string& path) { return Dos(IsDirectory(DirectoryOf(path)) ? 2 : 3); }

FileFailure FromErrno(int error, const std::string& path) {
    switch (error) {
        case ENOENT: return Missing(path);
        case ENOTDIR:
        case ELOOP: return Dos(3);
        case EMFILE:
        case ENFILE: return Dos(4);
        case EACCES:
        case EPERM:
        case EISDIR: return Dos(5);
        case ENOMEM: return Dos(8);
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ: return Dos(19);
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return Dos(21);
        case ENOLCK:
        case EDEADLK: return Dos(30);
        case EBUSY:
        case ETXTBSY: return Dos(31);
        case EROFS: return Critical(0);
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM: return Critical(2);
        case EMEDIUMTYPE: return Critical(7);
        case EIO: return Critical(12);
        default: return Dos(33);
    }
}

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

FileFailure WriteAll(int fd, const void* data, size_t size, const std::string& path) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FromErrno(errno, path);
        if (n == 0) return Dos(21);
        bytes += n;
        size -= size_t(n);
    }
    return {};
}

// A name in the target's directory that no other save uses at the same time.
constexpr char kTemporaryPrefix[] = ".stavit-", kTemporarySuffix[] = ".tmp";

std::string TemporaryName(const std::string& directory) {
    static std::atomic<unsigned> serial{0};
    return Joined(directory, kTemporaryPrefix + std::to_string(getpid()) + "-" +
                                 std::to_string(++serial) + kTemporarySuffix);
}

// The process that made a temporary file of ours: ".stavit-<pid>-<n>.tmp"
// gives pid, any other name 0.
pid_t TemporaryOwner(const std::string& name) {
    const size_t prefix = sizeof kTemporaryPrefix - 1, suffix = sizeof kTemporarySuffix - 1;
    if (name.size() <= prefix + suffix || name.compare(0, prefix, kTemporaryPrefix) != 0 ||
        name.compare(name.size() - suffix, suffix, kTemporarySuffix) != 0)
        return 0;
    const std::string middle = name.substr(prefix, name.size() - prefix - suffix);
    const size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string::npos || dash > 9 || dash + 1 == middle.size()) return 0;
    for (size_t i = 0; i < middle.size(); ++i)
        if (i != dash && !std::isdigit((unsigned char)middle[i])) return 0;
    return pid_t(std::stol(middle.substr(0, dash)));
}

void FinishCutIn(const std::string& directory);

// A save cut short by a kill leaves its temporary file behind; the next save
// in that directory removes those of ours whose process no longer runs, once
// the changes noted to go together are complete (their new files are
// temporary files too).
void RemoveLeftovers(const std::string& directory) {
    FinishCutIn(directory);
    DIR* dir = opendir(directory.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        const pid_t owner = TemporaryOwner(entry->d_name);
        if (owner <= 0 || owner == getpid() || kill(owner, 0) == 0 || errno != ESRCH) continue;
        const std::string path = Joined(directory, entry->d_name);
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid())
            unlink(path.c_str());
    }
    closedir(dir);
}

// The temporary file beside path that will take its place, with the old
// file's owner, group and mode.
FileFailure BeginBeside(const std::string& path, const struct stat* old, Replacement& r) {
    const std::string directory = DirectoryOf(path);
    RemoveLeftovers(directory);
    r = Replacement{};
    do {
        r.temporary = TemporaryName(directory);
        r.fd = open(r.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (r.fd < 0 && errno == EEXIST);
    if (r.fd < 0) return FromErrno(errno, path);
    r.path = path;
    if (old) {
        // Owner and group where the process may (the group alone when it is
        // one of ours); the mode after them, as a change of owner clears set-id bits.
        if (fchown(r.fd, old->st_uid, old->st_gid) != 0) (void)!fchown(r.fd, uid_t(-1), old->st_gid);
        if (fchmod(r.fd, old->st_mode & 07777) != 0) {
            const FileFailure failure = FromErrno(errno, path);
            EndReplacement(r, false);
            return failure;
        }
    }
    return {};
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper((unsigned char)x) == std::toupper((unsigned char)y);
           });
}

// The entry of the directory named part ignoring ASCII case, the first in
// byte order when there are several; empty when there is none.
std::string EntryIgnoringCase(const std::string& directory, const std::string& part) {
    std::string best;
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return best;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (SameIgnoringCase(name, part) && (best.empty() || name < best)) best = name;
    }
    closedir(dir);
    return best;
}

// The path as DOS would find it: each part that does not exist under its
// exact name becomes the entry of its directory that matches it ignoring
// case. Parts with no match at all stay as given.
std::string LookedUp(const std::string& path) {
    struct stat st;
    if (path.empty() || lstat(path.c_str(), &st) == 0 || errno != ENOENT) return path;
    std::string found = path[0] == '/' ? "/" : "";
    size_t start = 0;
    bool matching = true;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        std::string next = Joined(found, part);
        if (matching && lstat(next.c_str(), &st) != 0) {
            if (errno != ENOENT) return path;
            const std::string entry = EntryIgnoringCase(found, part);
            if (entry.empty())
                matching = false;  // nothing below a missing part can exist
            else
                next = Joined(found, entry);
        }
        found = next;
    }
    if (!path.empty() && path.back() == '/' && found.back() != '/') found += '/';
    return found;
}

// The name a chain of symbolic links ends at, whether that exists or not.
std::string FollowedLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || size_t(n) >= target.size()) return path;
        target.resize(size_t(n));
        path = target[0] == '/' ? target : Joined(DirectoryOf(path), target);
    }
    return path;  // a loop: stat reports it
}

std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir ? user->pw_dir : "/";
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The character of the UTF-8 sequence at text[at], and its length; length 0
// when the bytes there are no well-formed sequence.
char32_t Utf8At(const std::string& text, size_t at, size_t& length) {
    const uint8_t lead = uint8_t(text[at]);
    length = 0;
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (size == 0 || lead > 0xF4 || at + size > text.size()) return 0;
    char32_t c = lead & (0x7F >> size);
    for (size_t i = 1; i < size; ++i) {
        const uint8_t b = uint8_t(text[at + i]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    const char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[size] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    length = size;
    return c;
}

}  // namespace

std::string SystemText(const std::string& cp437) {
    std::string out;
    for (char c : cp437) AppendUtf8(out, (unsigned char)c < 0x80 ? char32_t(c) : Cp437Character(uint8_t(c)));
    return out;
}

std::string ShownText(const std::string& system) {
    std::string out;
    for (size_t at = 0; at < system.size();) {
        size_t length;
        const char32_t c = Utf8At(system, at, length);
        if (length == 0) {
            out += '?';
            ++at;
            continue;
        }
        const int byte = c < 0x80 ? int(c) : Cp437HighByte(c);
        out += byte < 0 ? '?' : char(byte);
        at += length;
    }
    return out;
}

std::string SystemPath(const std::string& text, bool whole) {
    std::string path = text;
    for (char& c : path)
        if (c == '\\') c = '/';
    if (whole && path.compare(0, 2, "~/") == 0) path = Joined(HomeDirectory(), path.substr(2));
    return path;
}

std::string SystemName(const std::string& cp437) { return SystemPath(SystemText(cp437)); }

size_t LongestPath() { return PATH_MAX - 1; }

bool MaskMatches(const std::string& pattern, const std::string& name) {
    size_t p = 0, n = 0, star = std::string::npos, resume = 0;
    auto same = [](char a, char b) {
        return std::toupper((unsigned char)a) == std::toupper((unsigned char)b);
    };
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

FileFailure ListFiles(const std::string& mask, std::vector<std::string>& names) {
    const size_t slash = mask.rfind('/');
    const std::string directory = LookedUp(DirectoryOf(mask));
    const std::string pattern = ShownText(mask.substr(slash == std::string::npos ? 0 : slash + 1));

    DIR* dir = opendir(directory.c_str());
    if (!dir) return errno == ENOENT ? Dos(3) : FromErrno(errno, directory);
    errno = 0;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (!MaskMatches(pattern, ShownText(name))) continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st;
            regular = stat(Joined(directory, name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
        }
        if (regular) names.push_back(name);
        errno = 0;
    }
    int error = errno;
    closedir(dir);
    return error ? FromErrno(error, directory) : FileFailure{};
}

FileFailure StatFile(const std::string& name, FileFacts& facts) {
    const std::string path = LookedUp(name);
    facts = {};
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return FromErrno(errno, path);
    facts.device = st.st_dev;
    facts.inode = st.st_ino;
    facts.modified = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    if (S_ISDIR(st.st_mode)) {
        facts.directory = true;
        return Dos(2);  // directories are not files here
    }
    facts.exists = true;
    facts.regular = S_ISREG(st.st_mode);
    facts.readOnly = (st.st_mode & S_IWUSR) == 0;
    facts.size = facts.regular ? st.st_size : 0;
    return {};
}

FileFailure ReadFile(const std::string& name, void* memory, size_t wanted, size_t& got) {
    const std::string path = LookedUp(name);
    got = 0;
    // Without O_NONBLOCK, opening a pipe would wait for a writer.
    Descriptor in;
    in.fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in.fd < 0) return FromErrno(errno, path);
    struct stat st;
    if (fstat(in.fd, &st) != 0) return FromErrno(errno, path);
    if (!S_ISREG(st.st_mode)) return Dos(5);
    char* bytes = static_cast<char*>(memory);
    while (got < wanted) {
        ssize_t n = read(in.fd, bytes + got, wanted - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FromErrno(errno, path);
        if (n == 0) break;
        got += size_t(n);
    }
    return {};
}

FileFailure BeginReplacement(const std::string& name, Replacement& r) {
    // Only stat is asked about the old name: it never waits, where opening a
    // pipe or a device for writing may.
    const std::string path = FollowedLinks(LookedUp(name));
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return FromErrno(errno, path);
        return BeginBeside(path, nullptr, r);
    }
    if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return Dos(5);
    return BeginBeside(path, &st, r);
}

FileFailure WritePiece(Replacement& r, const void* data, size_t size) {
    if (r.fd < 0) return Dos(6);  // no file being written
    return WriteAll(r.fd, data, size, r.path);
}

FileFailure WritePieceAt(Replacement& r, long long at, const void* data, size_t size) {
    if (r.fd < 0) return Dos(6);
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = pwrite(r.fd, bytes, size, off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FromErrno(errno, r.path);
        if (n == 0) return Dos(21);
        bytes += n, at += n;
        size -= size_t(n);
    }
    return {};
}

FileFailure EndReplacement(Replacement& r, bool keep) {
    if (r.fd < 0) return keep ? Dos(6) : FileFailure{};
    FileFailure failure;
    if (keep && fsync(r.fd) != 0) failure = FromErrno(errno, r.path);
    if (close(r.fd) != 0 && keep && !failure) failure = FromErrno(errno, r.path);
    r.fd = -1;
    if (keep && !failure && rename(r.temporary.c_str(), r.path.c_str()) != 0) failure = FromErrno(errno, r.path);
    if (!keep || failure) {
        unlink(r.temporary.c_str());
        return failure;
    }
    Descriptor dir;
    dir.fd = open(DirectoryOf(r.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd >= 0) fsync(dir.fd);  // the rename itself reaches the disk
    return {};
}

FileFailure ReplaceFile(const std::string& name, const void* data, size_t size) {
    Replacement r;
    if (FileFailure f = BeginReplacement(name, r)) return f;
    if (FileFailure f = WritePiece(r, data, size)) {
        EndReplacement(r, false);
        return f;
    }
    return EndReplacement(r, true);
}

FileFailure DeleteNamedFile(const std::string& name) {
    const std::string path = LookedUp(name);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return FromErrno(errno, path);
    if (S_ISDIR(st.st_mode)) return Dos(5);
    if (unlink(path.c_str()) != 0) return FromErrno(errno, path);
    return {};
}

WriteTarget FindWriteTarget(const std::string& name) {
    WriteTarget t;
    const std::string path = FollowedLinks(LookedUp(name));
    const size_t slash = path.rfind('/');
    t.base = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat st;
    if (stat(DirectoryOf(path).c_str(), &st) != 0) {
        t.failure = FromErrno(errno, path);
        return t;
    }
    t.directoryDevice = st.st_dev;
    t.directoryInode = st.st_ino;
    if (stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) t.failure = FromErrno(errno, path);
        return t;
    }
    t.exists = true;
    t.directory = S_ISDIR(st.st_mode);
    t.regular = S_ISREG(st.st_mode);
    t.facts.exists = !t.directory;
    t.facts.directory = t.directory;
    t.facts.regular = t.regular;
    t.facts.readOnly = (st.st_mode & S_IWUSR) == 0;
    t.facts.size = t.regular ? st.st_size : 0;
    t.facts.device = st.st_dev;
    t.facts.inode = st.st_ino;
    t.facts.modified = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    return t;
}

bool SameTarget(const WriteTarget& a, const WriteTarget& b) {
    if (a.exists != b.exists) return false;
    if (a.exists) return a.facts.device == b.facts.device && a.facts.inode == b.facts.inode;
    return a.directoryDevice == b.directoryDevice && a.directoryInode == b.directoryInode && a.base == b.base;
}

namespace {

// One change of files that go together: a complete temporary file put in
// its file's place, or a file removed (only while it is still the file that
// was there: another program may have made a new one since).
struct Step {
    size_t change = 0;
    bool remove = false;
    std::string temporary, target;
    unsigned long long device = 0, inode = 0;
};

constexpr char kNoteSuffix[] = ".pair";
constexpr char kNoteHeading[] = "stavit changes 1";
constexpr size_t kLongestNote = 1 << 16;

std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char* here = getcwd(nullptr, 0);
    if (!here) return path;
    const std::string whole = Joined(here, path);
    std::free(here);
    return whole;
}

std::string NoteText(const std::vector<Step>& steps) {
    const ProcessMark me = ThisProcess();
    std::string text = std::string(kNoteHeading) + "\npid " + std::to_string(me.pid) + "\nstarted " +
                       std::to_string(me.started) + "\n";
    for (const Step& s : steps)
        // Paths go blanks and all as %HH, so that blanks part the fields.
        text += s.remove ? "remove " + PercentEscaped(Absolute(s.target), true) + " " + std::to_string(s.device) +
                               " " + std::to_string(s.inode) + "\n"
                         : "put " + PercentEscaped(Absolute(s.temporary), true) + " " +
                               PercentEscaped(Absolute(s.target), true) + "\n";
    return text;
}

// The steps of a note and the process that wrote it; false for a text that
// is no whole note (one being written is a temporary file, never a note).
bool ReadNote(const std::string& text, std::vector<Step>& steps, ProcessMark& owner) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kNoteHeading) return false;
    bool ended = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, a, b;
        fields >> kind >> a;
        if (kind == "pid") owner.pid = std::atol(a.c_str());
        else if (kind == "started") owner.started = std::atoll(a.c_str());
        else if (kind == "put" && fields >> b) steps.push_back({0, false, PercentUnescaped(a), PercentUnescaped(b)});
        else if (kind == "remove") {
            Step s{0, true, "", PercentUnescaped(a)};
            if (!(fields >> s.device >> s.inode)) return false;
            steps.push_back(s);
        } else if (kind == "end") ended = true;
        else return false;
    }
    return ended && owner.pid > 0;
}

// Each step that is not done yet, in order: a temporary file gone has been
// put in place, a file gone or replaced has been removed. False, with the
// step that failed, when one could not be done.
bool ApplySteps(const std::vector<Step>& steps, size_t& failedStep, FileFailure& failure) {
    bool all = true;
    std::vector<std::string> directories;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        struct stat st;
        FileFailure f;
        if (s.remove) {
            if (lstat(s.target.c_str(), &st) == 0 && st.st_dev == s.device && st.st_ino == s.inode &&
                unlink(s.target.c_str()) != 0 && errno != ENOENT)
                f = FromErrno(errno, s.target);
        } else if (lstat(s.temporary.c_str(), &st) == 0 && rename(s.temporary.c_str(), s.target.c_str()) != 0) {
            f = FromErrno(errno, s.target);
        }
        if (f && all) {
            all = false;
            failedStep = i;
            failure = f;
        }
        const std::string directory = DirectoryOf(s.target);
        if (std::find(directories.begin(), directories.end(), directory) == directories.end())
            directories.push_back(directory);
    }
    for (const std::string& directory : directories) {
        Descriptor dir;
        dir.fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir.fd >= 0) fsync(dir.fd);
    }
    return all;
}

// The note goes once its steps are done, and that reaches the disk: a note
// found again later would remove a file made since.
void RemoveNote(const std::string& note) {
    unlink(note.c_str());
    Descriptor dir;
    dir.fd = open(DirectoryOf(note).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd >= 0) fsync(dir.fd);
}

void FinishCutIn(const std::string& directory) {
    DIR* dir = opendir(directory.c_str());
    if (!dir) return;
    std::vector<std::string> notes;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, sizeof kTemporaryPrefix - 1, kTemporaryPrefix) == 0 && name.size() > sizeof kNoteSuffix &&
            name.compare(name.size() - (sizeof kNoteSuffix - 1), sizeof kNoteSuffix - 1, kNoteSuffix) == 0)
            notes.push_back(Joined(directory, name));
    }
    closedir(dir);
    for (const std::string& note : notes) {
        struct stat st;
        if (lstat(note.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
        std::vector<Step> steps;
        ProcessMark owner;
        const std::string text = ReadStateFile(note, kLongestNote);
        if (!ReadNote(text, steps, owner)) continue;
        if (owner.pid != ThisProcess().pid && ProcessRuns(owner)) continue;  // still at it
        size_t failedStep = 0;
        FileFailure failure;
        if (ApplySteps(steps, failedStep, failure)) RemoveNote(note);
    }
}

}  // namespace

FileFailure ReplaceTogether(const std::vector<FileChange>& changes, size_t& failed) {
    std::vector<Step> steps;
    failed = 0;
    auto abandon = [&](size_t change, FileFailure f) {
        for (const Step& s : steps)
            if (!s.remove) unlink(s.temporary.c_str());
        failed = change;
        return f;
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        const FileChange& c = changes[i];
        if (c.remove) {
            const std::string path = LookedUp(c.name);
            struct stat st;
            if (lstat(path.c_str(), &st) != 0) {
                if (errno == ENOENT) continue;
                return abandon(i, FromErrno(errno, path));
            }
            if (S_ISDIR(st.st_mode)) return abandon(i, Dos(5));
            steps.push_back({i, true, "", path, st.st_dev, st.st_ino});
            continue;
        }
        Replacement r;
        if (FileFailure f = BeginReplacement(c.name, r)) return abandon(i, f);
        FileFailure f = WriteAll(r.fd, c.bytes.data(), c.bytes.size(), r.path);
        if (!f && fsync(r.fd) != 0) f = FromErrno(errno, r.path);
        if (close(r.fd) != 0 && !f) f = FromErrno(errno, r.path);
        steps.push_back({i, false, r.temporary, r.path});
        if (f) return abandon(i, f);
    }
    // One step is one rename or one removal: nothing to note.
    std::string note;
    if (steps.size() > 1) {
        static std::atomic<unsigned> serial{0};
        note = Joined(DirectoryOf(LookedUp(changes[0].name)), kTemporaryPrefix + std::to_string(getpid()) + "-" +
                                                                   std::to_string(++serial) + kNoteSuffix);
        const std::string text = NoteText(steps) + "end\n";
        Replacement r;
        FileFailure f = BeginBeside(note, nullptr, r);
        if (!f) f = WritePiece(r, text.data(), text.size());
        if (!f) f = EndReplacement(r, true);
        else EndReplacement(r, false);
        if (f) return abandon(changes.size() - 1, f);  // said of the last file, the one the others go with
    }
    size_t failedStep = 0;
    FileFailure failure;
    if (!ApplySteps(steps, failedStep, failure)) {
        // The note stays: the next read of these files completes them.
        failed = steps[failedStep].change;
        return failure;
    }
    if (!note.empty()) RemoveNote(note);
    return {};
}

void FinishCutReplacements(const std::string& name) { FinishCutIn(DirectoryOf(LookedUp(name))); }

}  // namespace host
