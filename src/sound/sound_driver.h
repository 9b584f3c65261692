// The music driver and FM-music functions of the sound card.
#pragma once

#include <cstdint>
#include <vector>

struct Program;

void SetBasePort(Program& p, int port);
int DetectCard(Program& p);
int FindDriver(Program& p);  // the driver's vector, 0 when it is not resident
int MusicStatus(Program& p);
void StopMusic(Program& p);
void ResetDriver(Program& p);
void SetDriverClock(Program& p, int divisor);
// The records and the music block at image[offset] (the card copies them).
void SetInstrumentTable(Program& p, const std::vector<uint8_t>& image, int count, long offset);
void PlayMusic(Program& p, const std::vector<uint8_t>& image, long offset);
// The music started last goes on at image[offset] from its end, pass after pass.
void LoopMusic(Program& p, long offset);
// At tick `tick` of the music playing, image takes over (its instruments and
// its music, looping from loopOffset unless that is 0).
void FollowMusic(Program& p, const std::vector<uint8_t>& image, int64_t tick, long loopOffset);
void PauseMusic(Program& p);
void ResumeMusic(Program& p);
// The tick of the music block reached since PlayMusic.
int64_t MusicTick(Program& p);
// PlayCmfImage starts this image: it begins as a CMF image does.
bool ImagePlays(const Program& p);
// Starts the driver on the CMF image, or on another image of the song: its
// clock, instruments and music block as the image's header gives them.
void PlayCmfImage(Program& p);
void PlayCmfImage(Program& p, const std::vector<uint8_t>& image);
void FmInit(Program& p);
void FmSetInstrumentTable(Program& p);  // the whole InstrumentCache
void FmReset(Program& p);
void FmNoteOn(Program& p, int channel, int note, int velocity);
void FmNoteOff(Program& p, int channel, int note, int velocity);
void FmProgramChange(Program& p, int channel, int program);
