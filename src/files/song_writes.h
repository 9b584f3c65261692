// What a save of the song writes, and whether it may: the song file, and
// beside it the song's bank NAME.IBK while the cache differs from the
// built-in bank, or else the removal of every file of that name in any case
// (a load would find one in its place). Every file goes through the one
// check before anything is written, and the song and its bank are written
// as one, so that they are the old pair or the new pair after any kill.
#pragma once

#include <string>
#include <vector>

#include "disk/dos_files.h"

struct Program;

struct SongFile {
    FileWrite write;   // the name, and the bytes or the removal
    WriteCheck check;  // what is there now
    bool bank = false;
};

// The files a save of the song (as text) writes or removes, the song file
// first, each checked. kept: files that must stay as they are (the input of
// a conversion); the bank must not be the song file either.
std::vector<SongFile> PlanSongSave(Program& p, const FileName& song, const std::string& text,
                                   const std::vector<host::WriteTarget>& kept = {});
// Why the file may not be written or removed at all, as the words after its
// name ("is not a regular file"); "" when it may.
std::string SongFileRefusal(const SongFile& f, const std::vector<SongFile>& plan);
// Why a bank the save would write over or remove is a bank of the user's and
// not the song's: "128 instruments", "other instrument names", "not an IBK
// bank"; "" when it is the song's: a bank of at most 16 instruments with the
// song's names, or those of the song's own bank as this program left it.
std::string ForeignBank(Program& p, const SongFile& f, const std::vector<SongFile>& plan);
// Writes the plan as one, the song file last. False, with the error record
// set, and failed the entry of the plan the error is about.
bool WriteSongFiles(Program& p, const std::vector<SongFile>& plan, size_t& failed);
// The song file and the bank just written are the song's own now.
void KeepOwnFiles(Program& p, const std::vector<SongFile>& plan);
// The name of a file of the plan as the screens show it, without its directory.
std::string ShownFileName(const FileName& name);
