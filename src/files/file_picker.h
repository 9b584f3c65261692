// The file picker and the program's DOS file services. Services clear
// p.DosError when they start and set it to a DOS error number on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Program;

// result receives the chosen name without directory; left unchanged on Esc.
void FilePicker(Program& p, const std::string& mask, std::string& result);

int FileCount(Program& p, const std::string& mask);
// list[0] holds the mask; fills list[1..] (each 15 characters) in directory
// order with the names as shown (code page 437), and systemNames, when
// given, with the same entries' names on the system.
void ReadDirectory(Program& p, std::vector<std::string>& list,
                   std::vector<std::string>* systemNames = nullptr);
bool FileExists(Program& p, const std::string& name);
long FileSize(Program& p, const std::string& name);  // -1 when missing
// Reads elementSize x count bytes from the start of the file.
void ReadFileBlock(Program& p, const std::string& name, uint8_t* memory, int elementSize,
                   int count);
// Creates (or replaces) the file with elementSize x count bytes; the old file
// stays intact until the new one is complete.
void WriteFileBlock(Program& p, const std::string& name, const uint8_t* memory,
                    int elementSize, int count);
// The file's first bytes, at most `most` of them, read with FileSize and
// ReadFileBlock; empty on failure, which DosErrorPending then tells.
std::string ReadFileText(Program& p, const std::string& name, long most);
bool DosErrorPending(const Program& p);
// The name the system knows a program's name by: the code page 437 text as
// UTF-8, unless it is (or lies in) a name remembered with RememberRealName.
std::string HostName(const Program& p, const std::string& name);
// From now on the shown name (a file, or a location ending in a separator)
// stands for this name on the system.
void RememberRealName(Program& p, const std::string& shown, const std::string& system);
// A path as the system gives it (a command-line argument) in the program's
// text, remembered with its directory so that the path, and later names in
// that directory, reach the system's names.
std::string AdoptSystemPath(Program& p, const std::string& system);
int DosErrorNumber(const Program& p);
// companion, when given, is a list of the same length whose entries follow
// their names.
void SortNames(std::vector<std::string>& list, int count, int direction,
               std::vector<std::string>* companion = nullptr);
