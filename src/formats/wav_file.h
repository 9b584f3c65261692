// WAV files of 16-bit mono samples: the header, which the samples follow as
// they lie in memory (little-endian).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr size_t kWavHeaderBytes = 44;
// A WAV file's sizes are 32 bits: at 48 kHz this is some 12 hours.
constexpr uint32_t kWavMostFrames = 0x7FFFFFF0u / 2;

// The header of a file of that many frames at rate.
std::array<uint8_t, kWavHeaderBytes> WavHeader(int rate, uint32_t frames);
