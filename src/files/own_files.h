// The song's own files: the ones this editor read the song from or wrote it
// to (the song file and the bank beside it), each as the disk had it then.
// Saving over any other file that exists, or over one of these that has
// changed on disk since (another editor saved it), asks first.
#pragma once

#include <string>

#include "disk/dos_files.h"

struct Program;

// The file was just read or written for the song: it is the song's own, as
// it stands now.
void KeepOwnFile(Program& p, const FileName& name);
// A new song: no file is its own yet.
void ForgetOwnFiles(Program& p);
// What the one check found under the name, against the song's own files:
// not one of them; one of them as the program last read or wrote it; or one
// of them (by its name or by the file) changed on disk since.
enum class OwnFileState { NotOwn, Unchanged, Changed };
OwnFileState OwnState(const Program& p, const FileName& name, const WriteCheck& check);
// A question in the not-saved question's frame; the screen is as it was
// afterwards. True for Y.
bool AskOverwrite(Program& p, const std::string& question);
// The question to ask before a save writes over what the check found: ""
// when there is nothing to ask (nothing there, the song's own file as the
// program left it, or no plain file, which the write refuses itself).
std::string OverwriteQuestion(const Program& p, const FileName& name, const WriteCheck& check);
// Before a save writes the file: true to go on. An existing file that is not
// the song's own asks "File Exists! Overwrite (Y/N) ", one of its own that
// changed on disk since (modification time, size or inode) "File Changed On
// Disk! Overwrite (Y/N) ", in the not-saved question's frame; the screen is
// as it was afterwards.
bool ConfirmOverwrite(Program& p, const FileName& name);

// The mark of the song's own file of this system name, as text for the
// recovery record ("" when the file is not one of them), and back again.
std::string OwnFileMark(const Program& p, const std::string& system);
void KeepOwnFileMark(Program& p, const std::string& system, const std::string& mark);
