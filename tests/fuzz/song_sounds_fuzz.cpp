// A song's own sounds: any bytes as the NAME.IBK beside a song file, loaded
// with File > Load. A bank that is no IBK bank gives the song with the
// built-in sounds and stays on disk as it was; one that is fills the cache
// with its first 16 records and names, the voices' names follow their slots,
// and a save and a load give the same sounds back.
#include <cstring>
#include <string>
#include <vector>

#include "files/song_file.h"
#include "formats/ibk_file.h"
#include "fuzz_fixture.h"
#include "screen/keyboard_mouse.h"
#include "sound/instrument_bank.h"

namespace {

void CheckSameSounds(const Program& p, const Program& q) {
    FUZZ_CHECK(std::memcmp(p.song.InstrumentCache, q.song.InstrumentCache, sizeof p.song.InstrumentCache) == 0);
    for (int k = 1; k <= 16; ++k) FUZZ_CHECK(p.song.InstrumentNames[k] == q.song.InstrumentNames[k]);
    for (int v = 1; v <= kVoices; ++v)
        FUZZ_CHECK(q.song.VoiceInstrumentName[v] == q.song.InstrumentNames[q.song.VoiceInstrument[v]]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InEmptyDirectory directory;
    const std::string song = fuzz::QuarterSongFile(" 452");
    { std::ofstream("SONG.SVT", std::ios::binary) << song; }
    fuzz::WriteFile("SONG.IBK", data, size);
    uint8_t records[17][16] = {};
    std::string names[17];
    const bool bank =
        ReadIbkSlots(std::vector<uint8_t>(data, data + size), records, names) == InstrumentFileError::None;

    host::ScriptHost h;
    Program p{h};
    Startup(p);
    FUZZ_CHECK(fuzz::LoadOnlySongFile(p, h, "SONG.SVT"));
    if (!bank) {
        FUZZ_CHECK(CacheIsResident(p) && SongFileBytes(p) == song);
        FUZZ_CHECK(fuzz::ReadText("SONG.IBK") == std::string(data, data + size));
        return 0;
    }
    FUZZ_CHECK(std::memcmp(p.song.InstrumentCache[1], records[1], 16 * 16) == 0);
    for (int k = 1; k <= 16; ++k) FUZZ_CHECK(p.song.InstrumentNames[k] == names[k]);
    CheckSameSounds(p, p);

    // File > Save as ROUND; the song and its sounds alone are loaded afresh.
    FUZZ_CHECK(fuzz::SaveSongAs(p, h, "ROUND"));
    FUZZ_CHECK(fuzz::ReadText("ROUND.SVT") == song);
    std::remove("SONG.SVT");
    host::ScriptHost h2;
    Program q{h2};
    Startup(q);
    FUZZ_CHECK(fuzz::LoadOnlySongFile(q, h2, "ROUND.SVT"));
    CheckSameSounds(p, q);
    return 0;
}
