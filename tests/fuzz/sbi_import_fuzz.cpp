// The SBI import: any bytes as an SBI file, imported into one slot of the
// instrument cache, then sounded by the note preview through the offline
// card's music driver and FM chip. Only a file with the SBI mark and a whole
// record changes the cache, and then only its own slot, with the record the
// file holds.
#include <cmath>
#include <cstring>
#include <string>

#include "fuzz_fixture.h"
#include "host/sound/driver_card.h"
#include "score/song_model.h"
#include "screen/keyboard_mouse.h"
#include "sound/instrument_bank.h"
#include "sound/playback.h"

namespace {

constexpr int kSlot = 7;
constexpr size_t kSbiSize = 52, kRecordOffset = 36;
constexpr int kRate = 8000;  // the chip still runs at its own rate

struct Cache {
    uint8_t records[17][16];
    std::string names[17];
    explicit Cache(const Program& p) {
        std::memcpy(records, p.song.InstrumentCache, sizeof records);
        for (int k = 1; k <= 16; ++k) names[k] = p.song.InstrumentNames[k];
    }
};

void CheckSlotsBut(const Program& p, const Cache& before, int changed) {
    for (int k = 1; k <= 16; ++k) {
        if (k == changed) continue;
        FUZZ_CHECK(std::memcmp(p.song.InstrumentCache[k], before.records[k], 16) == 0);
        FUZZ_CHECK(p.song.InstrumentNames[k] == before.names[k]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartedWithFile run("FUZZ.SBI", data, size);
    host::ScriptHost& h = run.h;
    Program& p = run.p;
    const Cache before(p);
    // The picker's only file, then Esc for the picker that opens again after
    // a refusal, or for the error box.
    h.Key(keys::Enter);
    h.Key(keys::Esc);
    FUZZ_CHECK(fuzz::Completes([&] { ImportSbi(p, kSlot); }));
    const bool imported = size >= kSbiSize && std::memcmp(data, "SBI", 3) == 0;
    CheckSlotsBut(p, before, imported ? kSlot : 0);
    if (!imported) return 0;
    // A 1Dh file's bytes 47-51 are padding, no part of the record.
    const size_t held = data[3] == 0x1D ? 11 : 16;
    FUZZ_CHECK(std::memcmp(p.song.InstrumentCache[kSlot], data + kRecordOffset, held) == 0);
    for (size_t i = held; i < 16; ++i) FUZZ_CHECK(p.song.InstrumentCache[kSlot][i] == 0);
    FUZZ_CHECK(p.song.InstrumentNames[kSlot] == "FUZZ");

    // The preview of a sixteenth, and a moment of its release.
    h.clock = 0;
    host::OfflineCard card(kRate, &h.clock);
    card.keepSamples = false;
    h.card.engine = &card;
    p.song.VoiceInstrument[p.CurrentVoice] = kSlot;
    const int index = NoteIndexOf(DurationClassOf(1), 0);
    FUZZ_CHECK(fuzz::Completes([&] { PreviewNote(p, 4, index); }));
    h.Sleep(0.02);
    card.FmReset();
    FUZZ_CHECK(card.rendered == std::llround(h.clock * kRate));
    return 0;
}
