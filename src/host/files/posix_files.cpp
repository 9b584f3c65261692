#include "host/files/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace host {

namespace {

FileFailure Dos(int code) { return {FileFailure::DosCode, code}; }
FileFailure Critical(int code) { return {FileFailure::CriticalCode, code}; }

std::string PosixPath(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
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

FileFailure WriteInPlace(const std::string& path, const void* data, size_t size) {
    Descriptor out;
    out.fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out.fd < 0) return FromErrno(errno, path);
    return WriteAll(out.fd, data, size, path);
}

// A name in the target's directory that no other save uses at the same time.
std::string TemporaryName(const std::string& directory) {
    static std::atomic<unsigned> serial{0};
    return directory + "/.stavit-" + std::to_string(getpid()) + "-" + std::to_string(++serial) +
           ".tmp";
}

FileFailure WriteBeside(const std::string& path, const struct stat* old, const void* data,
                        size_t size) {
    const std::string directory = DirectoryOf(path);
    std::string temporary;
    Descriptor out;
    do {
        temporary = TemporaryName(directory);
        out.fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (out.fd < 0 && errno == EEXIST);
    if (out.fd < 0) return FromErrno(errno, path);

    FileFailure failure;
    if (old && fchmod(out.fd, old->st_mode & 07777) != 0) failure = FromErrno(errno, path);
    if (!failure) failure = WriteAll(out.fd, data, size, path);
    if (!failure && fsync(out.fd) != 0) failure = FromErrno(errno, path);
    int fd = out.fd;
    out.fd = -1;
    if (close(fd) != 0 && !failure) failure = FromErrno(errno, path);
    if (!failure && rename(temporary.c_str(), path.c_str()) != 0) failure = FromErrno(errno, path);
    if (failure) {
        unlink(temporary.c_str());
        return failure;
    }
    Descriptor dir;
    dir.fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd >= 0) fsync(dir.fd);  // the rename itself reaches the disk
    return {};
}

}  // namespace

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
    const std::string path = PosixPath(mask);
    const std::string directory = DirectoryOf(path);
    const std::string pattern = path.substr(path.rfind('/') + 1);  // npos + 1 is 0

    DIR* dir = opendir(directory.c_str());
    if (!dir) return errno == ENOENT ? Dos(3) : FromErrno(errno, directory);
    errno = 0;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (!MaskMatches(pattern, name)) continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st;
            regular = stat((directory + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
        }
        if (regular) names.push_back(name);
        errno = 0;
    }
    int error = errno;
    closedir(dir);
    return error ? FromErrno(error, directory) : FileFailure{};
}

FileFailure StatFile(const std::string& name, FileFacts& facts) {
    const std::string path = PosixPath(name);
    facts = {};
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return FromErrno(errno, path);
    if (S_ISDIR(st.st_mode)) return Dos(2);  // directories are not files here
    facts.exists = true;
    facts.readOnly = (st.st_mode & S_IWUSR) == 0;
    facts.size = S_ISREG(st.st_mode) ? st.st_size : 0;
    return {};
}

FileFailure ReadFile(const std::string& name, void* memory, size_t wanted, size_t& got) {
    const std::string path = PosixPath(name);
    got = 0;
    Descriptor in;
    in.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) return FromErrno(errno, path);
    struct stat st;
    if (fstat(in.fd, &st) == 0 && S_ISDIR(st.st_mode)) return Dos(5);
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

FileFailure ReplaceFile(const std::string& name, const void* data, size_t size) {
    std::string path = PosixPath(name);
    // Saving through a symbolic link replaces the file it points at, not the link.
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            path = real;
            free(real);
        }
    }
    if (stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return FromErrno(errno, path);
        return WriteBeside(path, nullptr, data, size);
    }
    if (S_ISDIR(st.st_mode)) return Dos(5);
    if (!S_ISREG(st.st_mode)) return WriteInPlace(path, data, size);
    if ((st.st_mode & S_IWUSR) == 0) return Dos(5);
    return WriteBeside(path, &st, data, size);
}

}  // namespace host
