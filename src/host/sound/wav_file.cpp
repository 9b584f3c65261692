#include "host/sound/wav_file.h"

#include <bit>

#include "formats/wav_file.h"

namespace host {

namespace {

bool WriteHeader(WavWriter& w) {
    const auto h = WavHeader(w.rate, w.frames);
    return std::fwrite(h.data(), 1, h.size(), w.file) == h.size();
}

}  // namespace

bool WavOpen(WavWriter& w, const std::string& path, int rate) {
    w = WavWriter{};
    w.rate = rate;
    w.file = std::fopen(path.c_str(), "wb");
    if (!w.file) return false;
    if (!WriteHeader(w)) {
        std::fclose(w.file);
        w.file = nullptr;
        return false;
    }
    return true;
}

void WavAppend(WavWriter& w, const int16_t* samples, int count) {
    static_assert(std::endian::native == std::endian::little, "samples are written as they lie in memory");
    if (!w.file || w.failed || count <= 0) return;
    if (w.frames + uint64_t(count) > kWavMostFrames) return;
    if (std::fwrite(samples, 2, size_t(count), w.file) != size_t(count)) {
        w.failed = true;
        return;
    }
    w.frames += uint32_t(count);
}

void WavUpdateHeader(WavWriter& w) {
    if (!w.file || w.failed) return;
    long end = std::ftell(w.file);
    if (std::fseek(w.file, 0, SEEK_SET) != 0 || !WriteHeader(w) || std::fseek(w.file, end, SEEK_SET) != 0)
        w.failed = true;
    std::fflush(w.file);
}

void WavClose(WavWriter& w) {
    if (!w.file) return;
    WavUpdateHeader(w);
    std::fclose(w.file);
    w.file = nullptr;
}

}  // namespace host
