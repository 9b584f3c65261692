// The music driver and FM-music functions of the sound card.
#pragma once

#include <cstdint>

struct Program;

void SetBasePort(Program& p, int port);
int DetectCard(Program& p);
int FindDriver(Program& p);  // the driver's vector, 0 when it is not resident
int MusicStatus(Program& p);
void StopMusic(Program& p);
void ResetDriver(Program& p);
void SetDriverClock(Program& p, int divisor);
void SetInstrumentTable(Program& p, int count, long offset);  // records at CmfImage[offset]
void PlayMusic(Program& p, long offset);                      // music block at CmfImage[offset]
void PauseMusic(Program& p);
void ResumeMusic(Program& p);
void FmInit(Program& p);
void FmSetInstrumentTable(Program& p);  // the whole InstrumentCache
void FmReset(Program& p);
void FmNoteOn(Program& p, int channel, int note, int velocity);
void FmNoteOff(Program& p, int channel, int note, int velocity);
void FmProgramChange(Program& p, int channel, int program);
