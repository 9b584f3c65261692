#pragma once

#include <string>

struct Program;

bool CheckSoundHardware(Program& p);
// A one-line notice in bright white on black, for 3 seconds or until a key.
void ShowNotice(Program& p, const std::string& text);
// Play menu code 1: the image, converted first when the song has changed.
void Play(Program& p);
void PlayVoice(Program& p);   // code 2
void PausePlay(Program& p);   // code 3
void ResumePlay(Program& p);  // code 4
void QuitPlay(Program& p);    // code 5
// All voices from the measure's first place in the playing order to the end;
// while music plays, stops it instead.
void PlayFromHere(Program& p, int measure);
// Measures first to last of every voice over and over, until stopped; while
// a loop plays, stops it instead. Measures the song does not have: a beep.
void LoopOrStop(Program& p, int first, int last);
// A loop plays.
bool Looping(Program& p);
void ToggleSound(Program& p);
void PollMusicStatus(Program& p);
void PreviewNote(Program& p, int octave, int noteIndex);
// The preview of a note typed in note input mode: the next key ends it, so
// that the sound never holds the typing up.
void PreviewTypedNote(Program& p, int octave, int noteIndex);
// A velocity the user sets; while Play Voice music plays it is also the one
// a later conversion brings back, so that it is never reverted.
void ChangeVelocity(Program& p, int voice, int velocity);
