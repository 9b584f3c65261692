// CMF images built by hand and measurements of rendered audio.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "host/sound/driver_card.h"

namespace soundtest {

constexpr int kRate = 48000;

inline const std::vector<uint8_t> kPiano = {0x01, 0x31, 0x4E, 0x00, 0xF2, 0xF2, 0x64, 0x74,
                                            0x00, 0x00, 0x08, 0, 0, 0, 0, 0};
// A plain sine that holds its level while the key is down (the modulator is
// silent), so pitch and level are easy to measure.
inline const std::vector<uint8_t> kSine = {0x21, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0x0F, 0x07,
                                           0x00, 0x00, 0x00, 0, 0, 0, 0, 0};

// A CMF 1.1 image: header, the instrument records, 16 zero bytes, the music.
inline std::vector<uint8_t> MakeImage(const std::vector<std::vector<uint8_t>>& instruments,
                                      const std::vector<uint8_t>& music, int ticksPerSecond = 96) {
    int n = int(instruments.size());
    std::vector<uint8_t> image = {'C', 'T', 'M', 'F', 1, 1, 40, 0};
    int musicOffset = 56 + 16 * n;
    image.push_back(uint8_t(musicOffset));
    image.push_back(uint8_t(musicOffset >> 8));
    for (int word : {48, ticksPerSecond, 0, 0, 0}) {
        image.push_back(uint8_t(word));
        image.push_back(uint8_t(word >> 8));
    }
    for (int c = 0; c < 16; ++c) image.push_back(c < n ? 1 : 0);
    for (int word : {n, 120}) {
        image.push_back(uint8_t(word));
        image.push_back(uint8_t(word >> 8));
    }
    for (const auto& rec : instruments) image.insert(image.end(), rec.begin(), rec.end());
    image.insert(image.end(), 16, 0);
    image.insert(image.end(), music.begin(), music.end());
    return image;
}

// One voice, four quarter notes C4 D4 E4 F4 at the default tempo: 114 bytes.
inline std::vector<uint8_t> ExampleImage(uint8_t v = 100) {
    return MakeImage({kPiano}, {0x00, 0xB0, 0x67, 0x00, 0x00, 0xC0, 0x00,
                                0x00, 0x90, 0x3C, v, 0x30, 0x90, 0x3C, 0x00,
                                0x00, 0x90, 0x3E, v, 0x30, 0x90, 0x3E, 0x00,
                                0x00, 0x90, 0x40, v, 0x30, 0x90, 0x40, 0x00,
                                0x00, 0x90, 0x41, v, 0x30, 0x90, 0x41, 0x00,
                                0x00, 0xFF, 0x2F});
}

inline int Word(const std::vector<uint8_t>& image, size_t at) {
    return at + 1 < image.size() ? image[at] | (image[at + 1] << 8) : 0;
}

// What playback asks of the card, on an image of exactly the given bytes.
inline void StartImage(host::SoundCard& card, const std::vector<uint8_t>& image) {
    card.ResetDriver();
    int ticks = Word(image, 12);
    card.SetDriverClock(uint32_t(std::lround(1193180.0 / (ticks ? ticks : 96))));
    card.SetInstrumentTable(Word(image, 36), image.data(), image.size(), size_t(Word(image, 6)));
    card.PlayMusic(image.data(), image.size(), size_t(Word(image, 8)));
}

// The music driver itself (no card around it) started on an image as
// playback starts it, with its chip's writes going to watch.
inline void StartDriver(host::MusicDriver& d, const std::vector<uint8_t>& image, uint32_t divisor,
                        void (*watch)(void*, uint64_t, int, int), void* context) {
    DriverInit(d, kRate);
    d.chip.watch = watch;
    d.chip.watchContext = context;
    DriverReset(d);
    DriverSetClock(d, divisor);
    size_t table = size_t(Word(image, 6)), music = size_t(Word(image, 8));
    DriverSetInstruments(d, image.data() + table, Word(image, 36));
    DriverPlay(d, image.data() + music, image.size() - music);
}

inline void RenderDriver(host::MusicDriver& d, double seconds) {
    std::vector<int16_t> out(4096);
    for (long done = 0; done < long(seconds * kRate); done += long(out.size()))
        DriverRender(d, out.data(), int(out.size()));
}

inline double Rms(const std::vector<int16_t>& s, double from, double to) {
    size_t a = size_t(from * kRate), b = std::min(s.size(), size_t(to * kRate));
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += double(s[i]) * s[i];
    return b > a ? std::sqrt(sum / double(b - a)) : 0;
}

// Magnitude of one frequency in a Hann-windowed stretch (Goertzel).
inline double Magnitude(const std::vector<int16_t>& s, double from, double to, double hz) {
    size_t a = size_t(from * kRate), b = std::min(s.size(), size_t(to * kRate));
    if (b <= a + 1) return 0;
    double w = 2 * M_PI * hz / kRate, coeff = 2 * std::cos(w), s1 = 0, s2 = 0;
    double n = double(b - a);
    for (size_t i = a; i < b; ++i) {
        double hann = 0.5 - 0.5 * std::cos(2 * M_PI * double(i - a) / (n - 1));
        double s0 = hann * s[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2)) / n;
}

// The strongest frequency between lo and hi, to a hundredth of a hertz.
inline double PeakFrequency(const std::vector<int16_t>& s, double from, double to, double lo,
                            double hi) {
    double best = lo, bestMag = -1;
    for (double step : {1.0, 0.1, 0.01}) {
        double a = best == lo && bestMag < 0 ? lo : best - 10 * step;
        double b = bestMag < 0 ? hi : best + 10 * step;
        for (double f = a; f <= b; f += step) {
            double m = Magnitude(s, from, to, f);
            if (m > bestMag) bestMag = m, best = f;
        }
    }
    return best;
}

}  // namespace soundtest
