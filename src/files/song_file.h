#pragma once

#include <string>
#include <vector>

#include "disk/dos_files.h"
#include "files/song_writes.h"

struct Program;

void LoadSongFile(Program& p);
void SaveSongFile(Program& p);
void CreateSongFile(Program& p);
void ClearBuffer(Program& p);
// The song emptied as a new one starts: no measures, tempo 120, octave 4,
// the first page, measure and voice (the voices, key and sounds stay); the
// music stopped, the image recreated, undo started afresh. Draws nothing.
void EmptySong(Program& p);
// The editor shows the song as it now stands: voice, signature and octave in
// the status bar, the voice's colour, the page (bareStaff: the empty staff a
// cleared song shows, without key marks), the information line. Every way of
// making a song (load, import, clear) builds it first and shows it here once.
void ShowSong(Program& p, bool bareStaff = false);
// EmptySong, shown.
void ClearSong(Program& p);
// Load Stavit File once a name has been chosen: the name within SongPath.
void LoadNamedSongFile(Program& p, const std::string& name);
// ReadSongText of a file's text; a file the system cannot read throws
// RunTimeError.
// With the song come its sounds: NAME.IBK beside NAME.SVT fills the
// instrument cache, and without it the cache holds the built-in bank. A song
// whose NAME.IBK is no bank is not read (false), unless soundsDamaged is
// given: then it is read with the built-in bank and *soundsDamaged says so.
bool ReadSongFile(Program& p, const FileName& fileName, bool* soundsDamaged = nullptr);
// NAME.IBK beside NAME.SVT: the file the song's sounds are kept in.
FileName CompanionName(const FileName& song);
// Writes the song file and its sounds beside it as PlanSongSave planned
// them, as one; a failure is a run-time error (naming the bank when it is
// about the bank), with the files on disk as they were.
void WriteSongAndSounds(Program& p, const std::vector<SongFile>& plan);
// The not-saved question: "Y" or "N". A "Y" gives up the song's recovery file.
char ConfirmDiscard(Program& p);
// The song file's bytes for the song as it stands, the model untouched.
std::string SongFileBytes(const Program& p);
// Reads a song file's text into memory in place of the song, drawing
// nothing. False, with the song as it was, when the text holds no song the
// program can hold; text that ends early is a run-time error.
bool ReadSongText(Program& p, const std::string& text);
// What follows from a song just put into memory: the empty measures at its
// end dropped, the voices' instrument names from their slots, the
// signature's text and length, the editor at the first page, measure and
// voice. Draws nothing.
void SettleSong(Program& p);
// "FILE LOAD ERROR ! !", for two seconds or until a key.
void ShowLoadError(Program& p);
// Returns true when escaped.
bool AskSongTitle(Program& p, std::string& name, const std::string& title);
// Returns true when accepted: base names of up to 16 characters, whole names
// of up to 20; the song's own name (ownName, as loaded or last saved) is
// accepted whatever its length.
bool NormaliseFileName(std::string& name, const std::string& extension,
                       const std::string& ownName = "");
// The title as the save dialogs offer it: upper case, without ".SVT" or ".CMF".
std::string OfferedTitle(const std::string& title);
// AskSongTitle, then NormaliseFileName against the song's own name, until a
// name is accepted; each refusal says "Name too long". False when escaped.
bool AskFileName(Program& p, std::string& name, const std::string& heading,
                 const std::string& extension);
