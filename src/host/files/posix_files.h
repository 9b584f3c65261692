// The file system under the program's DOS file services: POSIX calls whose
// failures come back as the codes a DOS file interface reports.
//
// The program writes names in code page 437 with "/" or "\" between the
// parts; the system's names are UTF-8. SystemName turns the one into the
// other, ShownText the other way for showing what a directory holds. The file
// calls below take system names and look them up as DOS would: a part that
// does not exist under its exact name is the entry of its directory of the
// same name ignoring ASCII case (the first in byte order when there are
// several). New files are created under the name as given.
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
    bool regular = false;   // a plain file, not a device, pipe or socket
    bool readOnly = false;  // no write permission for the owner: DOS's read-only attribute
    bool directory = false; // with StatFile's code 2: a directory is there, though no file
    long long size = 0;
    // Which file it is (also for a directory), and when it last changed:
    // a file replaced by another program's save has another inode.
    unsigned long long device = 0, inode = 0;
    long long modified = 0;  // nanoseconds since 1970
};

// Code page 437 text as UTF-8, byte for byte (ASCII stays as it is).
std::string SystemText(const std::string& cp437);
// UTF-8 as code page 437: "?" for a character code page 437 has not and for
// each byte that is not UTF-8.
std::string ShownText(const std::string& system);
// A path of system text as the system takes it: "\" becomes "/", and at the
// start of a whole path "~/" (or "~\") is the home directory.
std::string SystemPath(const std::string& text, bool whole = true);
// A name the program wrote: SystemPath of its SystemText.
std::string SystemName(const std::string& cp437);
// The longest path the system takes, in bytes.
size_t LongestPath();

// Names (as the system has them) of the regular files in the mask's
// directory whose shown names match the mask's last part (* and ?,
// case-insensitive), in directory order.
FileFailure ListFiles(const std::string& mask, std::vector<std::string>& names);

// A file of this name. A missing file is reported as code 2, a missing
// directory on the way as code 3; a directory is no file (code 2).
FileFailure StatFile(const std::string& name, FileFacts& facts);

// Reads up to wanted bytes from the start of a regular file (anything else is
// refused with code 5 without waiting on it); got says how many came.
FileFailure ReadFile(const std::string& name, void* memory, size_t wanted, size_t& got);

// Replaces the regular file with size bytes, or creates it: the data goes to
// a temporary file beside it, flushed and renamed over the old one, so the
// old file stays intact until the new one is complete, and keeps its mode,
// owner and group. A symbolic link is followed, also to a target that does
// not exist yet; the link stays. A name that is not a regular file (a
// directory, device, pipe or socket, directly or through a link) and a
// read-only file are refused with code 5 at once. Temporary files left in
// the directory by saves whose process has ended are removed.
FileFailure ReplaceFile(const std::string& name, const void* data, size_t size);

// ReplaceFile in pieces, for a file too large to hold in memory: the pieces
// go to the temporary file (appended, or at a place already written), and
// EndReplacement with keep puts it in the old file's place; without keep, or
// after any failure, the temporary file goes and the old file stays as it was.
struct Replacement {
    int fd = -1;  // the temporary file, while it is being written
    std::string path, temporary;
};
FileFailure BeginReplacement(const std::string& name, Replacement& r);
FileFailure WritePiece(Replacement& r, const void* data, size_t size);
FileFailure WritePieceAt(Replacement& r, long long at, const void* data, size_t size);
FileFailure EndReplacement(Replacement& r, bool keep);

// Removes the file (a symbolic link itself, not its target); a directory is
// refused with code 5.
FileFailure DeleteNamedFile(const std::string& name);

// The file a write of the name replaces or creates: the name looked up as DOS
// would, then followed through its links (to a file that does not exist yet
// too). A file that is there is known by its device and inode; one that is
// not yet, by its directory's and its name there. failure: the system could
// not say (a directory on the way is missing or cannot be searched).
struct WriteTarget {
    FileFailure failure;
    bool exists = false;
    bool regular = false;    // a plain file, not a device, pipe, socket or directory
    bool directory = false;
    FileFacts facts;         // of the file that is there
    unsigned long long directoryDevice = 0, directoryInode = 0;
    std::string base;        // the last part of the name the links end at
};
WriteTarget FindWriteTarget(const std::string& name);
// Both names write the same file.
bool SameTarget(const WriteTarget& a, const WriteTarget& b);

// Files that belong together (a song and the bank beside it) replaced or
// removed as one. Every new file is written whole beside its old one first;
// a failure then leaves every old file as it was (failed: the change it is
// about). Then a note of what is to be put in place is written beside the
// first file, the files are put in place and removed, and the note goes. A
// kill after the note leaves it for FinishCutReplacements, which completes
// the changes, so the files are the old ones all together or the new ones.
struct FileChange {
    std::string name;
    std::string bytes;
    bool remove = false;  // the file goes (a symbolic link itself); none there is no failure
};
FileFailure ReplaceTogether(const std::vector<FileChange>& changes, size_t& failed);
// Before the files beside this name are read: changes that a process which
// no longer runs (or this one) noted and did not complete are completed.
void FinishCutReplacements(const std::string& name);

// DOS wildcards * and ? over the whole name, letters compared without case.
bool MaskMatches(const std::string& pattern, const std::string& name);

}  // namespace host
