// The CMF reader followed by playback: any bytes as a CMF file, loaded with
// File > Load CMF and played with Play on the offline card, which runs the
// real music driver and FM chip for a bounded stretch of sound (an eighth of
// a second; at the fastest clock a CMF can ask for, some 8,000 ticks). Play,
// Pause, Resume and Quit keep the driver's status byte true, and Save CMF
// File then writes the file as it was read.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "cmf/cmf_file.h"
#include "fuzz_fixture.h"
#include "host/sound/driver_card.h"
#include "screen/keyboard_mouse.h"
#include "sound/playback.h"

namespace {

// A low output rate: the chip still runs at its own, and resampling costs less.
constexpr int kRate = 8000;
constexpr int kBlock = kRate / 40;  // 25 ms

void Render(host::OfflineCard& card, int blocks) {
    const long long before = card.rendered;
    for (int b = 0; b < blocks; ++b) card.Render(kBlock);
    FUZZ_CHECK(card.rendered == before + blocks * kBlock);
}

void CheckImage(const Program& p, const uint8_t* data, size_t size) {
    const size_t kept = std::min<size_t>(size, kCmfImageSize);
    FUZZ_CHECK(p.CmfLength == int32_t(kept));
    FUZZ_CHECK(std::memcmp(p.CmfImage.data(), data, kept) == 0);
    FUZZ_CHECK(std::all_of(p.CmfImage.begin() + kept, p.CmfImage.end(), [](uint8_t b) { return b == 0; }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartedWithFile run("FUZZ.CMF", data, size);
    host::ScriptHost& h = run.h;
    Program& p = run.p;
    h.Key(keys::Enter);
    if (!fuzz::Completes([&] { LoadCmfFile(p); }) || p.SongTitle != "FUZZ.CMF") return 0;
    CheckImage(p, data, size);

    host::OfflineCard card(kRate);
    card.keepSamples = false;
    h.card.engine = &card;
    FUZZ_CHECK(fuzz::Completes([&] { Play(p); }));
    Render(card, 2);
    PausePlay(p);
    const bool playing = h.card.StatusByte() != 0;
    Render(card, 1);
    // A paused song neither ends nor starts again by itself.
    FUZZ_CHECK((h.card.StatusByte() != 0) == playing);
    ResumePlay(p);
    Render(card, 1);
    QuitPlay(p);
    Render(card, 1);
    FUZZ_CHECK(h.card.StatusByte() == 0);
    FUZZ_CHECK(!p.PlayVoiceActive);
    // Playing it did not change the image a later save writes.
    CheckImage(p, data, size);

    h.Key(keys::CtrlY);
    h.Type("OUT");
    h.Key(keys::Enter);
    FUZZ_CHECK(fuzz::Completes([&] { SaveCmfFile(p); }));
    std::ifstream saved("OUT.CMF", std::ios::binary);
    if (data[0] != 'C') {  // only a CMF image is saved
        FUZZ_CHECK(!saved);
        return 0;
    }
    // whole words: an odd length gains the zero after it
    std::string expected(reinterpret_cast<const char*>(data), std::min<size_t>(size, kCmfImageSize));
    if (expected.size() % 2) expected += '\0';
    const std::string written{std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()};
    FUZZ_CHECK(written == expected);
    return 0;
}
