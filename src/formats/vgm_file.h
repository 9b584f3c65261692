// VGM files (version 1.51) of a chip's register writes: one YM3812 at
// 3579545 Hz, waits in 44100ths of a second, no loop, a GD3 tag. Every write
// is placed at the 44100th nearest to the chip sample it took effect at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kVgmRate = 44100;
constexpr uint32_t kVgmChipClock = 3579545;  // the YM3812 clock of the header

struct VgmLog {
    std::vector<uint8_t> commands;
    uint64_t startClock = 0;  // the chip sample of time 0
    uint64_t samples = 0;     // 44100ths the commands wait in all
};

// Starts a log at the chip sample chipClock.
void VgmBegin(VgmLog& log, uint64_t chipClock);
// One write, at the chip sample it took effect at, of a chip that makes
// chipRate samples a second.
void VgmWrite(VgmLog& log, uint64_t chipSample, int chipRate, int reg, int value);
// 44100ths of a second as near as can be to frames at rate.
uint64_t VgmSamplesOfFrames(uint64_t frames, int rate);
// Ends the commands: a last wait up to totalSamples, and the end.
void VgmEnd(VgmLog& log, uint64_t totalSamples);

// A file is the header, the commands, and the GD3 tag with the track's name
// (and this program as its converter).
constexpr size_t kVgmHeaderSize = 0x80;
std::vector<uint8_t> VgmHeader(uint64_t totalSamples, uint64_t commandBytes, size_t tagBytes);
std::vector<uint8_t> VgmTag(const std::u16string& title);
