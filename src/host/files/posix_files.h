// The file system under the program's DOS file services: POSIX calls whose
// failures come back as the codes a DOS file interface reports. Names accept
// "/" and "\" as separators.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace host {

// A failure as DOS would report it: a code of the DOS error table (2 file not
// found, 3 path not found, 4 too many open files, 5 access denied, 19 bad
// name, 21 disk full, 30 lock, 31 sharing, 33 other) or a critical-error code
// (0 write-protected, 2 drive not ready, 7 bad media type, 12 general failure).
struct FileFailure {
    enum Kind { None, DosCode, CriticalCode } kind = None;
    int code = 0;
    explicit operator bool() const { return kind != None; }
};

struct FileFacts {
    bool exists = false;
    bool readOnly = false;  // no write permission for the owner: DOS's read-only attribute
    long long size = 0;
};

// Names of the regular files in the mask's directory whose names match the
// mask's last part (* and ?, case-insensitive), in directory order.
FileFailure ListFiles(const std::string& mask, std::vector<std::string>& names);

// A regular file of exactly this name. A missing file is reported as code 2,
// a missing directory on the way as code 3.
FileFailure StatFile(const std::string& name, FileFacts& facts);

// Reads up to wanted bytes from the start of the file; got says how many came.
FileFailure ReadFile(const std::string& name, void* memory, size_t wanted, size_t& got);

// Replaces the file with size bytes. A regular file is written to a temporary
// file beside it, flushed and renamed over the old one, so the old file stays
// intact until the new one is complete; a device is written in place. A
// read-only file is refused with code 5.
FileFailure ReplaceFile(const std::string& name, const void* data, size_t size);

// DOS wildcards * and ? over the whole name, letters compared without case.
bool MaskMatches(const std::string& pattern, const std::string& name);

}  // namespace host
