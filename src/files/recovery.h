// The recovery file: while the song is unsaved, a copy of it in song-file
// form in the host's state directory, one per running program, with a small
// record beside it (title, location, time, and the program that wrote it).
// After a hang-up, a crash or a kill, the next start offers it back.
#pragma once

struct Program;

// At every wait for input, on every screen: writes the copy when the unsaved
// song (or its title or location) differs from what the file holds; a song
// changed by the screen waiting counts as unsaved. Removes the file once the
// song is saved. Also what the program does on its way out after a signal.
// False when a copy was due and could not be written.
bool KeepRecoveryFile(Program& p);
// The song is saved or given up: its copy goes.
void RemoveRecoveryFile(Program& p);
// At start: each recovery file whose program no longer runs, newest first,
// "Unsaved Song Found! Recover (Y/N) ". Y loads it as the current, unsaved
// song with its title and location, and the questions end; N removes it.
// True when a song was recovered.
bool OfferRecovery(Program& p);
