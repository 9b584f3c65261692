#pragma once

#include <string>

#include "disk/dos_files.h"

struct Program;

void SaveCmfFile(Program& p);
void LoadCmfFile(Program& p);
// Load CMF File once a name has been chosen (the name within CmfPath),
// messages included; true when the image now holds the file.
bool LoadNamedCmfFile(Program& p, const std::string& chosen);

// Reads a CMF file into the image as Load CMF File does: cut at 64 KB,
// CmfLength its length. Missing: the file has gone (the image is all zero);
// Failed: the system could not read it (DosErrorNumber tells why; the image
// is all zero); OldVersion: a version before 1.1 (the bytes stay).
enum class CmfRead { Ok, Missing, Failed, OldVersion };
CmfRead ReadCmfFile(Program& p, const FileName& name);
// Writes the image as Save CMF File does: CmfLength bytes rounded up to whole
// words. False on failure, DosErrorNumber telling why.
bool WriteCmfFile(Program& p, const FileName& name);
