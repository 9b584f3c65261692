/*
 * Takes SBI instrument files into the song's instrument cache, both directly and through the cache
 * dialog, and checks what happens to the slot, its name and the screen. Each test writes its files
 * to a temporary directory that the program's SBI path points to, and queues the keys for the file
 * picker before the call that reads them. When the queue runs out the host throws ScriptEnded,
 * which some tests use to stop with a dialog still on the screen.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "../cmf/cmf_fixture.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"

using namespace cmftest;

namespace {

// The record starts at byte 36 and counts up from A0h, so a misplaced byte is noticed. The default
// size is 36 + 16 = 52, the smallest that holds a whole record.
std::vector<uint8_t> SbiFile(const char* tag, uint8_t fourth, size_t size = 52) {
    std::vector<uint8_t> f(size, 0);
    std::memcpy(f.data(), tag, std::min<size_t>(3, size));
    if (size > 3) f[3] = fourth;
    for (size_t i = 36; i < size; ++i) f[i] = uint8_t(0xA0 + i - 36);
    return f;
}

struct Sbi : SongFixture {
    TempDir dir;
    Sbi() { p.SbiPath = dir.Location(); }
    std::vector<uint8_t> Slot(int k) const { return {p.song.InstrumentCache[k], p.song.InstrumentCache[k] + 16}; }
};

// The slot must get exactly the 16 bytes from offset 36 on, and its name is the file's name
// without the extension. The picker has to put the screen back.
TEST_F(Sbi, ValidFileFillsTheSlotAndNamesIt) {
    // The fourth byte is not checked.
    dir.Write("BRASS2.SBI", SbiFile("SBI", 0x00));
    auto screen = p.Video;
    h.Key(keys::Enter);
    ImportSbi(p, 3);
    std::vector<uint8_t> record;
    for (int i = 0; i < 16; ++i) record.push_back(uint8_t(0xA0 + i));
    EXPECT_EQ(Slot(3), record);
    EXPECT_EQ(p.song.InstrumentNames[3], "BRASS2");
    EXPECT_EQ(p.Video, screen);
    EXPECT_EQ(p.song.VoiceInstrumentName[1], "PIANOJ");  // voices keep their copied names
}

// A file's name becomes the slot's name; a control byte in it becomes a blank.
TEST_F(Sbi, AControlByteInTheFilesNameIsABlankInTheSlotsName) {
    dir.Write("HI\x01" "HAT.SBI", SbiFile("SBI", 0x1A));
    h.Key(keys::Enter);
    ImportSbi(p, 4);
    EXPECT_EQ(p.song.InstrumentNames[4], "HI HAT");
}

struct Refusal {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<std::string> keys;  // after the first Enter in the picker
};

class SbiRefused : public Sbi, public ::testing::WithParamInterface<Refusal> {};

// An empty script at the end proves that each queued step was used: the picker did open again
// after a wrong tag, and the error box did wait for its key.
TEST_P(SbiRefused, LeavesTheSlotAsItWas) {
    const Refusal& c = GetParam();
    dir.Write("ODD.SBI", c.file);
    auto before = Slot(5);
    auto screen = p.Video;
    h.Key(keys::Enter);
    // An empty string stands for a turn without a key, which lets the message run its time.
    for (const auto& k : c.keys) k.empty() ? h.Idle() : h.Key(k);
    ImportSbi(p, 5);
    EXPECT_TRUE(h.ScriptEmpty());
    EXPECT_EQ(Slot(5), before);
    EXPECT_EQ(p.song.InstrumentNames[5], "CLARINET");
    EXPECT_EQ(p.Video, screen);
}

INSTANTIATE_TEST_SUITE_P(
    Sbi, SbiRefused,
    ::testing::Values(
        // Refused with its message, then the picker again, left with Esc.
        Refusal{"NotSbi", SbiFile("IBK", 0x1A), {"", keys::Esc}},
        // A short file gives the error box, which waits for a key.
        Refusal{"Short", SbiFile("SBI", 0x1A, 20), {"x"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sbi, EscInThePickerChangesNothing) {
    dir.Write("GOOD.SBI", SbiFile("SBI", 0x1A));
    h.Key(keys::Esc);
    ImportSbi(p, 2);
    EXPECT_EQ(p.song.InstrumentNames[2], "ORGANJ");
}

TEST_F(Sbi, NotSbiMessageShowsThenThePickerOpensAgain) {
    dir.Write("ODD.SBI", SbiFile("XYZ", 0x1A));
    h.Key(keys::Enter);
    h.Idle();
    h.Key(keys::Esc);
    ImportSbi(p, 5);
    EXPECT_TRUE(h.Showed("Not SBI Instrument File.", 1, 1, 110));
    EXPECT_GE(h.clock, 3.0);
    EXPECT_EQ(p.song.InstrumentNames[5], "CLARINET");
}

// At 51 bytes the file is one short of a whole record. No key is queued for the error box, so the
// script ends while the box is up and its text can be read.
TEST_F(Sbi, ShortFileShowsTheErrorBox) {
    dir.Write("ODD.SBI", SbiFile("SBI", 0x1A, 51));
    h.Key(keys::Enter);
    EXPECT_THROW(ImportSbi(p, 5), host::ScriptEnded);
    EXPECT_EQ(ScreenText(p, 16, 34, 13), "Press Any Key");
    EXPECT_EQ(p.song.InstrumentNames[5], "CLARINET");
}

TEST_F(Sbi, CacheDialogImportsIntoTheChosenSlot) {
    dir.Write("BRASS2.SBI", SbiFile("SBI", 0x1A));
    // The slots run from 1 to 16, so 17 and 0 are each refused with a beep and the dialog asks
    // again; 12 then opens the picker.
    h.Type("17");
    h.Key(keys::Enter);  // beep
    h.Type("0");
    h.Key(keys::Enter);  // beep
    h.Type("12");
    h.Key(keys::Enter);
    h.Key(keys::Enter);  // the picker's only file
    EXPECT_THROW(InstrumentCacheDialog(p), host::ScriptEnded);
    EXPECT_EQ(std::count(h.sounds.begin(), h.sounds.end(), "beep"), 2);
    EXPECT_EQ(p.song.InstrumentNames[12], "BRASS2");
    // Slot k is listed on row 5 + k, so slot 12 is on row 17 and slot 1 on row 6. The list shows
    // the new name at once, padded to 8 characters.
    EXPECT_EQ(ScreenText(p, 17, 47, 8), "BRASS2  ");
    EXPECT_EQ(ScreenText(p, 6, 22, 4), " 1  ");
    EXPECT_EQ(ScreenText(p, 6, 47, 6), "PIANOJ");
    EXPECT_EQ(ScreenText(p, 5, 22, 29), "Instrument #             Name");
    EXPECT_EQ(ScreenText(p, 23, 27, 20), "Enter Inst # to Load");
    EXPECT_EQ(CellAttr(p, 23, 27), 15);
}

TEST_F(Sbi, CacheDialogLeavesOnEscOrEmptyEntry) {
    for (const auto& leave : {keys::Esc, keys::Enter}) {
        auto screen = p.Video;
        h.Key(leave);
        InstrumentCacheDialog(p);
        EXPECT_EQ(p.Video, screen);
    }
    EXPECT_TRUE(h.ScriptEmpty());
}

// Reloading the bank restores the imported slot's record and name, and also puts the reassigned
// voice back on instrument 1 with its name.
TEST_F(Sbi, ResidentBankUndoesImportsAndAssignments) {
    dir.Write("BRASS2.SBI", SbiFile("SBI", 0x1A));
    h.Key(keys::Enter);
    ImportSbi(p, 1);
    p.song.VoiceInstrument[4] = 9;
    p.song.VoiceInstrumentName[4] = "STRINGS1";
    LoadResidentBank(p);
    EXPECT_EQ(p.song.InstrumentNames[1], "PIANOJ");
    EXPECT_EQ(Slot(1), std::vector<uint8_t>({0x01, 0x31, 0x4E, 0x00, 0xF2, 0xF2, 0x64, 0x74, 0x00, 0x00,
                                             0x08, 0, 0, 0, 0, 0}));
    EXPECT_EQ(p.song.VoiceInstrument[4], 1);
    EXPECT_EQ(p.song.VoiceInstrumentName[4], "PIANOJ");
}

}  // namespace
