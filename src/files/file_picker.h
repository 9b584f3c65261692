// The file picker: the names a mask matches, five columns of twenty to a
// page, one chosen with the keys.
#pragma once

#include <string>
#include <vector>

#include "disk/dos_files.h"

struct Program;

// result receives the chosen name without directory; left unchanged on Esc.
void FilePicker(Program& p, const FileName& mask, std::string& result);

// companion, when given, is a list of the same length whose entries follow
// their names.
void SortNames(std::vector<std::string>& list, int count, int direction,
               std::vector<std::string>* companion = nullptr);
