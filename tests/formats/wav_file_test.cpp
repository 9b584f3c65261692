// The WAV header on bytes alone: a RIFF file of 16-bit mono PCM whose sizes
// count the samples that follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/wav_file.h"

namespace {

TEST(WavHeader, MonoSixteenBitPcmOfItsFrames) {
    const auto h = WavHeader(48000, 1000);
    const std::vector<uint8_t> expected = {
        'R', 'I', 'F', 'F', 0xF4, 0x07, 0x00, 0x00,  // 36 + 2000 bytes follow
        'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
        1, 0,                    // PCM
        1, 0,                    // mono
        0x80, 0xBB, 0x00, 0x00,  // 48000 frames a second
        0x00, 0x77, 0x01, 0x00,  // 96000 bytes a second
        2, 0, 16, 0,             // two bytes a frame, 16 bits
        'd', 'a', 't', 'a', 0xD0, 0x07, 0x00, 0x00,  // 2000 bytes of samples
    };
    EXPECT_EQ(std::vector<uint8_t>(h.begin(), h.end()), expected);
}

// The largest file's sizes still fit their 32 bits.
TEST(WavHeader, MostFramesFit) {
    const auto h = WavHeader(48000, kWavMostFrames);
    const uint32_t riff = uint32_t(h[4] | h[5] << 8 | h[6] << 16 | uint32_t(h[7]) << 24);
    EXPECT_EQ(riff, 36 + 2 * uint64_t(kWavMostFrames));
}

}  // namespace
