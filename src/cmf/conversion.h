// Conversion of the song into a CMF 1.1 image.
#pragma once

#include <string>

struct Program;

void ConvertSong(Program& p);
std::string StripMeasure(const std::string& measureText);
struct ParsedNote {
    bool rest = false;
    bool tie = false;
    int key = 0;
    int length = 0;  // sixteenths
};
ParsedNote ParseNoteCode(const std::string& code);
