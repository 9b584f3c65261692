#include "formats/wav_file.h"

#include <algorithm>

namespace {

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

}  // namespace

std::array<uint8_t, kWavHeaderBytes> WavHeader(int rate, uint32_t frames) {
    std::array<uint8_t, kWavHeaderBytes> out;
    uint8_t* h = out.data();
    static const uint8_t kStart[16] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    std::copy(kStart, kStart + 16, h);
    uint32_t bytes = frames * 2;
    Put32(h + 4, 36 + bytes);
    Put32(h + 16, 16);
    Put16(h + 20, 1);  // PCM
    Put16(h + 22, 1);  // mono
    Put32(h + 24, uint32_t(rate));
    Put32(h + 28, uint32_t(rate) * 2);
    Put16(h + 32, 2);
    Put16(h + 34, 16);
    h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
    Put32(h + 40, bytes);
    return out;
}
