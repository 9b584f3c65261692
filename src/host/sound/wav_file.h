// WAV files of 16-bit mono samples, written to disk as they come. The header
// is brought up to date now and then, so the file is whole even if the
// program is killed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

struct WavWriter {
    std::FILE* file = nullptr;
    int rate = 0;
    uint32_t frames = 0;
    bool failed = false;  // a write failed (disk full, ...): nothing more is written
};

bool WavOpen(WavWriter& w, const std::string& path, int rate);
void WavAppend(WavWriter& w, const int16_t* samples, int count);
void WavUpdateHeader(WavWriter& w);
void WavClose(WavWriter& w);

}  // namespace host
