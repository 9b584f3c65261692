#pragma once

#include <string>

struct Program;

void LoadSongFile(Program& p);
void SaveSongFile(Program& p);
void CreateSongFile(Program& p);
void ClearBuffer(Program& p);
void ClearSong(Program& p);
// "Y" or "N"
char ConfirmDiscard(Program& p);
// Returns true when escaped.
bool AskSongTitle(Program& p, std::string& name, const std::string& title);
// Returns true when accepted.
bool NormaliseFileName(std::string& name, const std::string& extension);
