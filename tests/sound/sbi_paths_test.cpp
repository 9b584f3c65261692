// The one SBI reader through both ways a program takes an SBI file into a
// cache slot, Options > Instrument Cache and the instrument editor's F3:
// a 1Ah file gives its 16 record bytes, a 1Dh file 11 of them, its blank
// padding left out of the slot and of the song's sounds saved beside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../files/files_fixture.h"
#include "screen/keyboard_mouse.h"
#include "sound/instrument_bank.h"
#include "sound/instrument_editor.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kEleven = {0x21, 0x21, 0x1D, 0x03, 0x71, 0x81, 0xAE, 0x9E, 0x00, 0x01, 0x0C};
const Bytes kKept = {0x00, 0x3C, 0x01, 0x00, 0x07};  // a 1Ah file's bytes 11-15

Bytes SbiFile(uint8_t fourth) {
    Bytes f = {'S', 'B', 'I', fourth};
    f.resize(36, 0);
    f.insert(f.end(), kEleven.begin(), kEleven.end());
    if (fourth == 0x1D) f.insert(f.end(), 5, ' ');
    else f.insert(f.end(), kKept.begin(), kKept.end());
    return f;
}

enum class Path { InstrumentCache, EditorF3 };

struct PathCase {
    const char* name;
    Path path;
    uint8_t fourth;
};

class SbiPaths : public FilesTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(SbiPaths, TheSlotHoldsTheRecordTheFileHolds) {
    const PathCase& c = GetParam();
    const Bytes file = SbiFile(c.fourth);
    WriteText("HORN.SBI", std::string(file.begin(), file.end()));
    constexpr int kSlot = 6;
    if (c.path == Path::InstrumentCache) {
        h.Key(keys::Enter);  // the picker's only file
        ImportSbi(p, kSlot);
    } else {
        for (const std::string& k : {keys::F3, keys::Enter, keys::Esc}) h.Key(k);
        InstrumentEditor(p, kSlot);
    }
    EXPECT_TRUE(h.ScriptEmpty());
    Bytes want = kEleven;
    if (c.fourth == 0x1D) want.resize(16, 0);
    else want.insert(want.end(), kKept.begin(), kKept.end());
    EXPECT_EQ(Bytes(p.song.InstrumentCache[kSlot], p.song.InstrumentCache[kSlot] + 16), want);
    // The song's sounds, NAME.IBK beside the song, hold the same record.
    const std::string sounds = SongSoundsBytes(p);
    ASSERT_EQ(sounds.size(), 3204u);
    EXPECT_EQ(Bytes(sounds.begin() + 4 + 16 * (kSlot - 1), sounds.begin() + 4 + 16 * kSlot), want);
}

INSTANTIATE_TEST_SUITE_P(
    FourthBytes, SbiPaths,
    ::testing::Values(PathCase{"InstrumentCache1A", Path::InstrumentCache, 0x1A},
                      PathCase{"InstrumentCache1D", Path::InstrumentCache, 0x1D},
                      PathCase{"EditorF3_1A", Path::EditorF3, 0x1A},
                      PathCase{"EditorF3_1D", Path::EditorF3, 0x1D}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
