// The program's DOS file services over the host's files. Each service clears
// p.DosError when it starts and sets it to a DOS error number on failure;
// none draws anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/files/posix_files.h"

struct Program;

// A name for the file services: the program's text (code page 437), and for
// a name inside a location with a system name of its own, the system's name
// for it. A plain text is a name too.
struct FileName {
    std::string text;
    std::string system;  // empty: the text as the system spells it
    FileName(std::string text = "", std::string system = "") : text(std::move(text)), system(std::move(system)) {}
    FileName(const char* text) : text(text) {}
};

int FileCount(Program& p, const FileName& mask);
// list[0] holds the mask; fills list[1..] (each 15 characters) in directory
// order with the names as shown (code page 437), and systemNames, when
// given, with the same entries' names on the system.
void ReadDirectory(Program& p, std::vector<std::string>& list,
                   std::vector<std::string>* systemNames = nullptr);
// The same for a mask that may have a system name of its own; list[0] is
// left as it is.
void ReadDirectory(Program& p, const FileName& mask, std::vector<std::string>& list,
                   std::vector<std::string>* systemNames = nullptr);
bool FileExists(Program& p, const FileName& name);
long FileSize(Program& p, const FileName& name);  // -1 when missing
// Removes the file.
void DeleteFile(Program& p, const FileName& name);
bool DirectoryExists(Program& p, const FileName& name);
// Reads elementSize x count bytes from the start of the file.
void ReadFileBlock(Program& p, const FileName& name, uint8_t* memory, int elementSize,
                   int count);
// Creates (or replaces) the file with elementSize x count bytes; the old file
// stays intact until the new one is complete.
void WriteFileBlock(Program& p, const FileName& name, const uint8_t* memory,
                    int elementSize, int count);
// WriteFileBlock in pieces, for a file too large to hold: the old file stays
// intact until EndFileWrite puts the complete new one in its place, which it
// does only when keep is given and no piece failed. Pieces are appended, or
// written at a place already written (at >= 0). Each sets the error record.
bool BeginFileWrite(Program& p, const FileName& name, host::Replacement& w);
void WriteFilePiece(Program& p, host::Replacement& w, const void* memory, size_t size, long long at = -1);
void EndFileWrite(Program& p, host::Replacement& w, bool keep = true);
// The one check before the program writes, creates or removes a file: what
// is there now under the name, at the end of its links as the case lookup
// finds it. New: nothing yet; Replaces: a plain file; Kept: one of the files
// kept (the input a conversion reads, the other file of a pair), however it
// is named; NotAFile: a directory, device, pipe or socket. Sets no error.
enum class WriteVerdict { New, Replaces, Kept, NotAFile };
struct WriteCheck {
    WriteVerdict verdict = WriteVerdict::New;
    host::WriteTarget target;
};
WriteCheck CheckWrite(Program& p, const FileName& name, const std::vector<host::WriteTarget>& kept = {});
// Files that belong together written (or removed) as one: either all the
// old ones stay or all the new ones are in place, also after a kill (see
// host::ReplaceTogether). On failure the error record is set and failed
// says which file it is about.
struct FileWrite {
    FileName name;
    std::string bytes;
    bool remove = false;
};
void WriteFilesTogether(Program& p, const std::vector<FileWrite>& files, size_t& failed);
// Every file there is of the name in any case, the name itself first when
// it is there (a lookup finds another of them once it is gone).
std::vector<FileName> NamesIgnoringCase(Program& p, const FileName& name);
// Before files that belong together are read: what a kill cut short is completed.
void FinishCutWrites(Program& p, const FileName& name);
// The file's first bytes, at most `most` of them, read with FileSize and
// ReadFileBlock; empty on failure, which DosErrorPending then tells.
std::string ReadFileText(Program& p, const FileName& name, long most);
bool DosErrorPending(const Program& p);
// The name the system knows a program's name by: its system name, or the
// text as UTF-8, unless a file of that name was remembered with
// RememberRealName.
std::string HostName(const Program& p, const FileName& name);
// From now on the name stands for this file on the system.
void RememberRealName(Program& p, const FileName& name, const std::string& system);
// An entry ReadDirectory gave for mask, shown as shown and named system on
// the system, from now on opens that file.
void RememberListedName(Program& p, const FileName& mask, const std::string& shown,
                        const std::string& system);
// The name within a location (one ending in a separator), named on the
// system under the location's own system name when it has one.
FileName Within(const FileName& location, const std::string& name);
// A path as the system gives it (a command-line argument), with the
// program's text for it.
FileName SystemFileName(const std::string& system);
int DosErrorNumber(const Program& p);
