#include "sound/sound_driver.h"

#include <algorithm>

#include "formats/cmf_file.h"
#include "host/host.h"
#include "program.h"
#include "screen/dialogs.h"

namespace {

constexpr long kTimerClock = 1193180;

host::SoundCard& Card(Program& p) { return p.host.Card(); }

// Either byte will do; an all-zero image plays nothing.
bool StartsAsCmf(const std::vector<uint8_t>& image) {
    return image.size() >= 0x26 && (image[0] == 'C' || image[1] == 'T');
}

}  // namespace

// The card has one fixed port on this machine; the call is kept for the order
// of the detection steps.
void SetBasePort(Program&, int) {}
int DetectCard(Program& p) { return Card(p).DetectCard(); }
// The driver is not found through an interrupt vector here; any non-zero
// answer stands for "resident".
int FindDriver(Program& p) { return Card(p).DriverResident() ? 0x80 : 0; }
int MusicStatus(Program& p) { return Card(p).StatusByte(); }
void StopMusic(Program& p) { Card(p).StopMusic(); }
void ResetDriver(Program& p) { Card(p).ResetDriver(); }
// Divisors are taken whole, beyond 16 bits too; 0 stands for 65536 as on the PC timer.
void SetDriverClock(Program& p, int divisor) { Card(p).SetDriverClock(uint32_t(divisor > 0 ? divisor : 0)); }
void SetInstrumentTable(Program& p, const std::vector<uint8_t>& image, int count, long offset) {
    if (offset < 0) return;
    Card(p).SetInstrumentTable(count, image.data(), image.size(), size_t(offset));
}
void PlayMusic(Program& p, const std::vector<uint8_t>& image, long offset) {
    if (offset < 0) return;
    Card(p).PlayMusic(image.data(), image.size(), size_t(offset));
}
void LoopMusic(Program& p, long offset) {
    if (offset > 0) Card(p).LoopMusic(size_t(offset));
}
void FollowMusic(Program& p, const std::vector<uint8_t>& image, int64_t tick, long loopOffset) {
    if (!StartsAsCmf(image)) return;
    const CmfHeader h = ReadCmfHeader(image.data(), image.size());
    host::MusicTakeOver t;
    t.tick = uint64_t(std::max<int64_t>(tick, 0));
    t.instruments = h.instrumentCount;
    t.instrumentOffset = h.instrumentOffset;
    t.musicOffset = h.musicOffset;
    t.loopOffset = size_t(std::max(loopOffset, 0L));
    Card(p).FollowMusic(image.data(), image.size(), t);
}
void PauseMusic(Program& p) { Card(p).PauseMusic(); }
void ResumeMusic(Program& p) { Card(p).ResumeMusic(); }
int64_t MusicTick(Program& p) { return int64_t(Card(p).MusicTick()); }
void FmInit(Program& p) { Card(p).FmInit(); }
void FmSetInstrumentTable(Program& p) { Card(p).FmSetInstrumentTable(&p.song.InstrumentCache[1][0], 16); }
void FmReset(Program& p) { Card(p).FmReset(); }
void FmNoteOn(Program& p, int channel, int note, int velocity) { Card(p).FmNoteOn(channel, note, velocity); }
void FmNoteOff(Program& p, int channel, int note, int velocity) { Card(p).FmNoteOff(channel, note, velocity); }
void FmProgramChange(Program& p, int channel, int program) { Card(p).FmProgramChange(channel, program); }

bool ImagePlays(const Program& p) { return StartsAsCmf(p.CmfImage); }

void PlayCmfImage(Program& p) { PlayCmfImage(p, p.CmfImage); }

// A ticks-per-second word of 0 cannot give a divisor: such an image plays at
// the CMF default of 96. Below 19 ticks per second the divisor passes 16 bits;
// the driver takes it whole, so slow songs keep their speed.
void PlayCmfImage(Program& p, const std::vector<uint8_t>& image) {
    if (!StartsAsCmf(image)) return;
    ResetDriver(p);
    const CmfHeader h = ReadCmfHeader(image.data(), image.size());
    const int ticks = h.ticksPerSecond ? h.ticksPerSecond : kCmfDefaultTicksPerSecond;
    SetDriverClock(p, RoundHalfEven(double(kTimerClock) / ticks));
    SetInstrumentTable(p, image, h.instrumentCount, h.instrumentOffset);
    PlayMusic(p, image, h.musicOffset);
}
