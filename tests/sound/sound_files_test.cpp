// The instrument editor's files: F2 saves an SBI file, F3 loads one or takes
// an instrument from a bank's list; bad files change nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "../files/files_fixture.h"
#include "formats/instrument_banks.h"
#include "formats/sbi_file.h"
#include "screen/keyboard_mouse.h"
#include "shell/main_loop.h"
#include "sound/instrument_bank.h"
#include "sound/instrument_editor.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Slot(const Program& p, int k) { return Bytes(p.song.InstrumentCache[k], p.song.InstrumentCache[k] + 16); }
Bytes FileBytes(const std::string& name) {
    std::string s = ReadText(name);
    return Bytes(s.begin(), s.end());
}
void WriteFile(const std::string& name, const Bytes& b) { WriteText(name, std::string(b.begin(), b.end())); }

const Bytes kHorn = {0x21, 0x21, 0x1D, 0x03, 0x71, 0x81, 0xAE, 0x9E, 0x00, 0x01, 0x0E, 0, 0x0C, 0, 0, 0};

struct SoundFiles : FilesTest {
    void Edit(int slot, const std::vector<std::string>& keys) {
        for (const std::string& k : keys) h.Key(k);
        h.Key(keys::Esc);
        InstrumentEditor(p, slot);
        EXPECT_TRUE(h.ScriptEmpty());
    }
};

TEST_F(SoundFiles, F2SavesTheSlotAsAnSbiFile) {
    // Name offered: the slot's; typed over with "brass".
    Edit(4, {"7", keys::F2, keys::CtrlY, "b", "r", "a", "s", "s", keys::Enter});
    Bytes expected = SbiFileBytes(p.song.InstrumentCache[4], "BANJO");
    ASSERT_EQ(FileBytes("BRASS.SBI"), expected);
    EXPECT_EQ(expected[36 + 4], 0x71);  // the attack typed
}

TEST_F(SoundFiles, SavingOverAnExistingFileAsksFirst) {
    WriteText("BANJO.SBI", "old");
    // N: the name dialog again, then Esc; nothing written.
    Edit(4, {keys::F2, keys::Enter, "n", keys::Esc});
    EXPECT_EQ(ReadText("BANJO.SBI"), "old");
    Edit(4, {keys::F2, keys::Enter, "y"});
    EXPECT_EQ(FileBytes("BANJO.SBI"), SbiFileBytes(p.song.InstrumentCache[4], "BANJO"));
}

TEST_F(SoundFiles, F3LoadsAnSbiFileIntoTheSlot) {
    Bytes file = SbiFileBytes(kHorn.data(), "French horn");
    WriteFile("HORN.SBI", file);
    Edit(2, {keys::F3, keys::Enter});
    EXPECT_EQ(Slot(p, 2), kHorn);
    EXPECT_EQ(p.song.InstrumentNames[2], "French h");
    // Taken back within the editor like any change.
    Edit(3, {keys::F3, keys::Enter, keys::CtrlZ});
    EXPECT_EQ(p.song.InstrumentNames[3], "ELORGANJ");
}

TEST_F(SoundFiles, BadFilesGiveTheLoadErrorAndChangeNothing) {
    for (const Bytes& bad : {Bytes{'S', 'B', 'I', 0x1A, 0, 0}, Bytes(3204, 0), Bytes{'I', 'B', 'K', 0x1A, 1, 2}}) {
        WriteFile("BAD.SBI", bad);
        const Bytes before = Slot(p, 3);
        const size_t screens = h.screens.size();
        Edit(3, {keys::F3, keys::Enter});
        EXPECT_EQ(Slot(p, 3), before);
        bool said = false;
        for (size_t i = screens; i < h.screens.size(); ++i)
            said = said || h.screens[i].compare(11 * 80 + 29, 19, "FILE LOAD ERROR ! !") == 0;
        EXPECT_TRUE(said);
    }
}

TEST_F(SoundFiles, FromABankEnterPlaysAndInsTakes) {
    // GM.IBK from the tests' data: record 3 is "ELGPIANO".
    fs::copy_file(std::string(STAVIT_TESTDATA) + "/instruments/GM.IBK", "GM.IBK");
    std::vector<BankInstrument> bank;
    ReadInstrumentBank(FileBytes("GM.IBK"), bank);
    Edit(6, {keys::F3, keys::Enter, keys::Down, keys::Down, keys::Enter, keys::Ins});
    EXPECT_EQ(Slot(p, 6), Bytes(bank[2].record, bank[2].record + 16));
    EXPECT_EQ(p.song.InstrumentNames[6], "ELGPIANO");
    // Enter played record 3 on the test note without putting it in the slot.
    EXPECT_NE(std::find(h.card.calls.begin(), h.card.calls.end(), "FmNoteOn 0 60 100"), h.card.calls.end());
    EXPECT_EQ(std::count(h.card.calls.begin(), h.card.calls.end(), "FmProgramChange 0 5"), 1);

    // Esc leaves the list and the slot as they were.
    Edit(7, {keys::F3, keys::Enter, keys::Down, keys::Esc});
    EXPECT_EQ(p.song.InstrumentNames[7], "STELGTRJ");
}

TEST_F(SoundFiles, APlayedBankRecordLeavesTheSlotAsItWas) {
    fs::copy_file(std::string(STAVIT_TESTDATA) + "/instruments/DRUM.IBK", "DRUM.IBK");
    const Bytes before = Slot(p, 1);
    // Record 36 (BassDrm1), played, then Esc.
    std::vector<std::string> keys = {keys::F3, keys::Enter};
    keys.insert(keys.end(), 15, keys::Down);
    keys.insert(keys.end(), {keys::Right, keys::Enter, keys::Esc});
    Edit(1, keys);
    EXPECT_EQ(Slot(p, 1), before);
    EXPECT_EQ(p.song.InstrumentNames[1], "PIANOJ");
    EXPECT_EQ(std::count(h.card.calls.begin(), h.card.calls.end(), "FmNoteOn 0 60 100"), 1);
}

TEST_F(SoundFiles, F2OnTheMainScreenOpensTheEditorAndAChangeLeavesTheSongUnsaved) {
    p.song.VoiceInstrument[1] = 5;
    for (const std::string& k : {keys::F2, keys::Down, keys::Down, keys::Down, keys::Down, keys::Right,
                                 std::string("9"), keys::Esc})
        h.Key(k);
    try {
        for (;;) MainLoopPass(p);
    } catch (const host::ScriptEnded&) {
    }
    EXPECT_EQ(p.song.InstrumentCache[5][3], 0x89);
    EXPECT_FALSE(p.SongSaved);
    // A look that changes nothing keeps it saved.
    Program q{h};
    Startup(q);
    h.Key(keys::F2);
    h.Key(keys::Esc);
    try {
        for (;;) MainLoopPass(q);
    } catch (const host::ScriptEnded&) {
    }
    EXPECT_TRUE(q.SongSaved);
}

}  // namespace
