// The instrument editor through the script host: every value at both ends
// of its range, operator copy and swap, undo and redo, slots, the test note
// and the live preview on the chip.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/script/script_host.h"
#include "host/sound/music_driver.h"
#include "program.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"
#include "sound/instrument_bank.h"
#include "sound/instrument_editor.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Editor : ::testing::Test {
    host::ScriptHost h;
    Program p{h};
    void SetUp() override { LoadResidentBank(p); }
    void SetSlot(int k, const Bytes& record) { std::copy(record.begin(), record.end(), p.song.InstrumentCache[k]); }
    Bytes Slot(int k) const { return Bytes(p.song.InstrumentCache[k], p.song.InstrumentCache[k] + 16); }
    // The keys, then Esc, in the editor on the slot.
    void Edit(int slot, const std::vector<std::string>& keys) {
        for (const std::string& k : keys) h.Key(k);
        h.Key(keys::Esc);
        InstrumentEditor(p, slot);
        EXPECT_TRUE(h.ScriptEmpty());
    }
    std::vector<std::string> Down(int rows) { return std::vector<std::string>(size_t(rows), keys::Down); }
    int Beeps() const { return int(std::count(h.sounds.begin(), h.sounds.end(), "beep")); }
};

struct Field {
    const char* name;
    int row;     // rows down from the first parameter
    bool carrier;
    int byte;
    uint8_t mask;
    const char* largest;  // typed
};

const Field kFields[] = {
    {"ModulatorAttack", 0, false, 4, 0xF0, "15"},       {"CarrierAttack", 0, true, 5, 0xF0, "15"},
    {"ModulatorDecay", 1, false, 4, 0x0F, "15"},        {"CarrierDecay", 1, true, 5, 0x0F, "15"},
    {"ModulatorSustainLevel", 2, false, 6, 0xF0, "15"}, {"CarrierSustainLevel", 2, true, 7, 0xF0, "15"},
    {"ModulatorRelease", 3, false, 6, 0x0F, "15"},      {"CarrierRelease", 3, true, 7, 0x0F, "15"},
    {"ModulatorLevel", 4, false, 2, 0x3F, "63"},        {"CarrierLevel", 4, true, 3, 0x3F, "63"},
    {"ModulatorKeyScaleLevel", 5, false, 2, 0xC0, "3"}, {"CarrierKeyScaleLevel", 5, true, 3, 0xC0, "3"},
    {"ModulatorMultiplier", 6, false, 0, 0x0F, "15"},   {"CarrierMultiplier", 6, true, 1, 0x0F, "15"},
    {"ModulatorWaveform", 7, false, 8, 0x03, "3"},      {"CarrierWaveform", 7, true, 9, 0x03, "3"},
    {"ModulatorSustain", 8, false, 0, 0x20, "1"},       {"CarrierSustain", 8, true, 1, 0x20, "1"},
    {"ModulatorKeyScaleRate", 9, false, 0, 0x10, "1"},  {"CarrierKeyScaleRate", 9, true, 1, 0x10, "1"},
    {"ModulatorTremolo", 10, false, 0, 0x80, "1"},      {"CarrierTremolo", 10, true, 1, 0x80, "1"},
    {"ModulatorVibrato", 11, false, 0, 0x40, "1"},      {"CarrierVibrato", 11, true, 1, 0x40, "1"},
    {"Feedback", 12, false, 10, 0x0E, "7"},             {"Connection", 13, false, 10, 0x01, "1"},
};

class EditorField : public Editor, public ::testing::WithParamInterface<Field> {};

TEST_P(EditorField, BothEndsOfItsRangeWriteItsBitsAndNoOthers) {
    const Field& f = GetParam();
    auto keysTo = [&](const std::vector<std::string>& value) {
        std::vector<std::string> keys = Down(f.row);
        if (f.carrier) keys.push_back(keys::Right);
        keys.insert(keys.end(), value.begin(), value.end());
        return keys;
    };
    std::vector<std::string> largest;
    for (const char* c = f.largest; *c; ++c) largest.push_back(std::string(1, *c));

    SetSlot(3, Bytes(16, 0x00));
    Edit(3, keysTo(largest));
    Bytes expected(16, 0x00);
    expected[size_t(f.byte)] = f.mask;
    EXPECT_EQ(Slot(3), expected);

    // One past the end beeps and changes nothing; so does one below 0.
    Edit(3, keysTo({"+"}));
    EXPECT_EQ(Slot(3), expected);
    EXPECT_EQ(Beeps(), 1);

    SetSlot(3, Bytes(16, 0xFF));
    Edit(3, keysTo({"0", "-"}));
    expected.assign(16, 0xFF);
    expected[size_t(f.byte)] = uint8_t(~f.mask);
    EXPECT_EQ(Slot(3), expected);
    EXPECT_EQ(Beeps(), 2);
}

INSTANTIATE_TEST_SUITE_P(Record, EditorField, ::testing::ValuesIn(kFields),
                         [](const auto& info) { return std::string(info.param.name); });

const Bytes kTwoHalves = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x01, 0x02, 0x0C, 7, 1, 2, 3, 4};

TEST_F(Editor, StepsAndSwitchesChangeTheChosenOperator) {
    SetSlot(2, kTwoHalves);
    // Carrier level 4 up, then 1 down; the modulator's sustain switched on.
    std::vector<std::string> keys = Down(4);
    keys.insert(keys.end(), {keys::Right, keys::PgUp, "-", keys::Left, keys::Up, keys::Up, keys::Up, keys::Up});
    keys.insert(keys.end(), {keys::Down, keys::Down, keys::Down, keys::Down, keys::Down, keys::Down, keys::Down,
                             keys::Down, " "});
    Edit(2, keys);
    Bytes expected = kTwoHalves;
    expected[3] = 0x44 + 3;
    expected[0] = 0x11 | 0x20;
    EXPECT_EQ(Slot(2), expected);
}

TEST_F(Editor, CopyAndSwapOfOperators) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        Bytes expected;
    };
    const Case cases[] = {
        {"copy modulator", {keys::F5},
         {0x11, 0x11, 0x33, 0x33, 0x55, 0x55, 0x77, 0x77, 0x01, 0x01, 0x0C, 7, 1, 2, 3, 4}},
        {"copy carrier", {keys::Right, keys::F5},
         {0x22, 0x22, 0x44, 0x44, 0x66, 0x66, 0x88, 0x88, 0x02, 0x02, 0x0C, 7, 1, 2, 3, 4}},
        {"swap", {keys::F6}, {0x22, 0x11, 0x44, 0x33, 0x66, 0x55, 0x88, 0x77, 0x02, 0x01, 0x0C, 7, 1, 2, 3, 4}},
        {"swap twice", {keys::F6, keys::Right, keys::F6}, kTwoHalves},
    };
    for (const Case& c : cases) {
        SetSlot(4, kTwoHalves);
        Edit(4, c.keys);
        EXPECT_EQ(Slot(4), c.expected) << c.name;
    }
}

TEST_F(Editor, UndoAndRedoWithinTheEditorAndAcrossSlots) {
    SetSlot(1, kTwoHalves);
    SetSlot(2, kTwoHalves);
    // Slot 1: modulator attack to 9; slot 2: F7; undo both, redo one.
    Edit(1, {"9", keys::CtrlPgDn, keys::F7, keys::CtrlZ, keys::CtrlZ, keys::CtrlY});
    Bytes expected = kTwoHalves;
    expected[4] = 0x95;
    EXPECT_EQ(Slot(1), expected);
    EXPECT_EQ(Slot(2), kTwoHalves);
    EXPECT_EQ(Beeps(), 0);
    // Nothing left to undo or redo: beeps.
    Edit(1, {keys::CtrlY, keys::CtrlZ});
    EXPECT_EQ(Beeps(), 2);
}

TEST_F(Editor, SlotsChangeWithinOneToSixteen) {
    Edit(16, {keys::CtrlPgDn, keys::CtrlPgUp, "0"});
    EXPECT_EQ(Slot(15)[4] >> 4, 0);  // slot 15's attack
    EXPECT_EQ(Slot(16)[4], 0xF0);    // slot 16 as built in
    EXPECT_EQ(Beeps(), 1);
    Edit(1, {keys::CtrlPgUp});
    EXPECT_EQ(Beeps(), 2);
}

TEST_F(Editor, PlainSoundAndBackToTheSlotAsItWas) {
    SetSlot(5, kTwoHalves);
    Edit(5, {keys::F7});
    EXPECT_EQ(Slot(5), (Bytes{0x21, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0x05, 0x05, 0x00, 0x00, 0x00, 7, 1, 2, 3, 4}));
    p.song.InstrumentNames[5] = "NAMED";
    SetSlot(5, kTwoHalves);
    Edit(5, {keys::F7, "3", keys::F8});
    EXPECT_EQ(Slot(5), kTwoHalves);
    EXPECT_EQ(p.song.InstrumentNames[5], "NAMED");
}

TEST_F(Editor, AClickChoosesAValueAndTheWheelTurnsIt) {
    p.MouseOn = true;
    // The carrier's multiplier (row 10), two notches up, one down.
    h.Click(10, 50);
    h.Wheel(-2);
    h.Wheel(1);
    // A click on a label or a free row chooses nothing.
    h.Click(10, 5);
    h.Click(18, 30);
    h.Wheel(-1);
    Edit(1, {});
    EXPECT_EQ(Slot(1)[1], 0x31 + 2);  // slot 1's carrier multiplier was 1
}

TEST_F(Editor, EscBringsBackTheScreenAsItWas) {
    PrintAt(p, "MAIN SCREEN", 10, 30, 112);
    auto before = p.Video;
    std::vector<std::string> keys = Down(4);
    keys.insert(keys.end(), {keys::Right, "9"});
    Edit(1, keys);
    EXPECT_EQ(p.Video, before);
}

// The editor's screen after its keys (before Esc restores the main screen).
struct EditorScreen : Editor {
    std::array<uint16_t, 2000> shown{};
    void Show(int slot, const std::vector<std::string>& keys) {
        for (const std::string& k : keys) h.Key(k);
        try {
            InstrumentEditor(p, slot);
        } catch (const host::ScriptEnded&) {
        }
        shown = p.Video;
    }
    std::string Text(int row, int column, int count) const { return ScreenText(p, row, column, count); }
};

TEST_F(EditorScreen, ValuesAsTheChipTakesThemWithTheirMeaning) {
    Show(1, {keys::Down, keys::Down, keys::Down, keys::Down, keys::Right, "6", "3"});
    EXPECT_EQ(Text(1, 31, 19), " Instrument Editor ");
    EXPECT_EQ(Text(2, 3, 14), "Slot 1  PIANOJ");
    // Slot 1 is 01 31 4E 00 F2 F2 64 74 00 00 08; the carrier's level is now 63.
    EXPECT_EQ(Text(8, 3, 17), "Output level (TL)");
    EXPECT_EQ(Text(8, 25, 14), " 14  -10.5 dB ");
    EXPECT_EQ(Text(8, 49, 14), " 63* -47.25 dB");
    EXPECT_EQ(CellAttr(p, 8, 49), 112);  // chosen
    EXPECT_EQ(CellAttr(p, 8, 52), 30);   // changed
    EXPECT_EQ(CellAttr(p, 8, 25), 31);
    EXPECT_EQ(Text(6, 25, 12), "  6  -18 dB ");
    EXPECT_EQ(Text(10, 25, 6), "  1  x");
    EXPECT_EQ(Text(17, 25, 7), "  0  FM");
    EXPECT_EQ(Text(22, 3, 73), "Registers:  20h 01 31  40h 4E 3F  60h F2 F2  80h 64 74  E0h 00 00  C0h 08");
}

TEST_F(EditorScreen, PercussionRecordsAreMarked) {
    Bytes drum = kTwoHalves;
    drum[11] = 7;
    SetSlot(9, drum);
    Show(9, {});
    EXPECT_EQ(Text(2, 49, 17), "Percussion: snare");
}

// --- The test note

TEST_F(Editor, EnterPlaysTheSlotOnTheTestNoteForItsLengthAndReleasesIt) {
    // Test note up two semitones, velocity 90, length 0.5 s.
    std::vector<std::string> keys = Down(14);
    keys.insert(keys.end(), {"+", "+", keys::Down, "9", "0", keys::Down, "5", keys::Enter});
    double start = h.clock;
    Edit(7, keys);
    EXPECT_NEAR(h.clock - start, 0.5, 0.05);  // the polls take a little too
    const std::vector<std::string> expected = {"FmInit", "FmSetInstrumentTable 16", "FmProgramChange 0 6",
                                               "FmNoteOn 0 62 90", "FmNoteOff 0 62 90"};
    EXPECT_EQ(h.card.calls, expected);
}

TEST_F(Editor, AHeldNoteIsAToggleAndEndsWithTheEditor) {
    std::vector<std::string> keys = Down(14);
    keys.insert(keys.end(), {" ", " ", " "});
    Edit(1, keys);
    const std::vector<std::string> expected = {"FmInit", "FmSetInstrumentTable 16", "FmProgramChange 0 0",
                                               "FmNoteOn 0 60 100", "FmNoteOff 0 60 100",
                                               "FmSetInstrumentTable 16", "FmProgramChange 0 0",
                                               "FmNoteOn 0 60 100", "FmNoteOff 0 60 100"};
    EXPECT_EQ(h.card.calls, expected);
}

TEST_F(EditorScreen, WithoutACardTheEditorWorksAndSaysSoOnce) {
    h.card.present = false;
    Show(1, {keys::Enter, "9", keys::Enter});
    EXPECT_EQ(h.card.calls, std::vector<std::string>{});
    EXPECT_EQ(Slot(1)[4], 0x92);
    EXPECT_EQ(Text(18, 3, 31), std::string(31, ' '));  // said at the first Enter only
}

TEST_F(EditorScreen, TheMissingCardIsSaid) {
    h.card.present = false;
    Show(1, {keys::Enter});
    EXPECT_EQ(Text(18, 3, 31), "Can Not Find SOUND BLASTER CARD");
}

// A card whose FM functions drive our music driver, with every chip write seen.
struct ChipCard : host::SoundCard {
    std::unique_ptr<host::MusicDriver> d = std::make_unique<host::MusicDriver>();
    std::vector<std::pair<int, int>> writes;  // register, value
    ChipCard() {
        host::DriverInit(*d, 48000);
        d->chip.watch = [](void* self, uint64_t, int reg, int value) {
            static_cast<ChipCard*>(self)->writes.push_back({reg, value});
        };
        d->chip.watchContext = this;
    }
    int DetectCard() override { return 6; }
    bool DriverResident() override { return true; }
    uint8_t StatusByte() override { return 0; }
    void StopMusic() override {}
    void ResetDriver() override {}
    void SetDriverClock(uint32_t) override {}
    void SetInstrumentTable(int, const uint8_t*, size_t, size_t) override {}
    void PlayMusic(const uint8_t*, size_t, size_t) override {}
    void LoopMusic(size_t) override {}
    void FollowMusic(const uint8_t*, size_t, const host::MusicTakeOver&) override {}
    void PauseMusic() override {}
    void ResumeMusic() override {}
    void FmInit() override { host::FmInit(*d); }
    void FmSetInstrumentTable(const uint8_t* r, int n) override { host::FmSetInstrumentTable(*d, r, n); }
    void FmReset() override { host::FmReset(*d); }
    void FmNoteOn(int c, int n, int v) override { host::FmNoteOn(*d, c, n, v); }
    void FmNoteOff(int c, int n, int) override { host::FmNoteOff(*d, c, n); }
    void FmProgramChange(int c, int program) override { host::FmProgramChange(*d, c, program); }
    bool Tone(double, double) override { return false; }
};

TEST_F(Editor, WithANoteHeldALevelChangeReachesTheChipAtOnce) {
    ChipCard chip;
    h.card.engine = &chip;
    // Hold the test note, then the carrier's level to 40 and the modulator's
    // multiplier to 3.
    std::vector<std::string> keys = Down(14);
    keys.push_back(" ");
    keys.insert(keys.end(), 10, keys::Up);
    keys.insert(keys.end(), {keys::Right, "4", "0"});
    std::vector<std::string> more = {keys::Left, keys::Down, keys::Down, "3"};
    keys.insert(keys.end(), more.begin(), more.end());
    for (const std::string& k : keys) h.Key(k);
    // Stop before Esc: the note still sounds.
    try {
        InstrumentEditor(p, 1);
    } catch (const host::ScriptEnded&) {
    }
    // The note took chip voice 0: carrier operator 03h, modulator 00h.
    auto written = [&](int reg) {
        std::vector<int> values;
        for (auto [r, v] : chip.writes)
            if (r == reg) values.push_back(v);
        return values;
    };
    std::vector<int> carrierLevel = written(0x43);
    ASSERT_FALSE(carrierLevel.empty());
    // Level 40 at the test note's velocity 100, as the card's driver scales
    // it: 63 - (63 - 40) x (100 + 128) / 256, rounded towards silence.
    EXPECT_EQ(carrierLevel.back() & 0x3F, 43);
    EXPECT_EQ(written(0x20).back(), 0x03);
    // No key-off came between: the note went on sounding (B0h keeps its key bit).
    std::vector<int> keyOn = written(0xB0);
    ASSERT_FALSE(keyOn.empty());
    EXPECT_TRUE(keyOn.back() & 0x20);
}

}  // namespace

// --- The name row

namespace {

// Up to the name row, the field emptied and the name typed.
std::vector<std::string> Rename(const std::string& name) {
    std::vector<std::string> keys = {keys::Up, keys::Enter};
    for (int i = 0; i < 8; ++i) keys.push_back(keys::Del);
    for (char c : name) keys.push_back(std::string(1, c));
    keys.push_back(keys::Enter);
    return keys;
}

}  // namespace

// A name of its own keeps the program of the built-in instrument it was
// edited from, through renames; a built-in name has its own; the voices that
// play the slot take the name, and undo takes it back.
TEST_F(Editor, NameRowNamesTheSlotItsVoicesAndKeepsWhereTheSoundCameFrom) {
    p.song.VoiceInstrument[2] = 3;
    p.song.VoiceInstrumentName[2] = "ELORGANJ";
    std::vector<std::string> keys = Rename("MYORGAN");
    Edit(3, keys);
    EXPECT_EQ(p.song.InstrumentNames[3], "MYORGAN");
    EXPECT_EQ(p.song.InstrumentOrigins[3], "ELORGANJ");
    EXPECT_EQ(p.song.VoiceInstrumentName[2], "MYORGAN");
    EXPECT_EQ(p.song.VoiceInstrumentName[1], "PIANOJ");
    Edit(3, Rename("ORGAN2"));
    EXPECT_EQ(p.song.InstrumentOrigins[3], "ELORGANJ");
    Edit(3, Rename("FLUTEJ"));
    EXPECT_EQ(p.song.InstrumentOrigins[3], "");
    // Undo in one visit; digits and + on the name row only beep.
    keys = Rename("X");
    for (const char* k : {"5", "+"}) keys.push_back(k);
    keys.push_back(keys::CtrlZ);
    Edit(3, keys);
    EXPECT_EQ(p.song.InstrumentNames[3], "FLUTEJ");
    EXPECT_EQ(p.song.VoiceInstrumentName[2], "FLUTEJ");
    EXPECT_EQ(Beeps(), 2);
    // Esc in the field keeps the name; an empty one is refused.
    Edit(3, {keys::Up, keys::Enter, "Z", keys::Esc});
    Edit(3, {keys::Up, keys::Enter, keys::Del, keys::Del, keys::Del, keys::Del, keys::Del, keys::Del, keys::Enter});
    EXPECT_EQ(p.song.InstrumentNames[3], "FLUTEJ");
}

// The bank the song keeps beside it says where a renamed sound came from.
TEST_F(Editor, RenamedSoundsComeBackFromTheSongsBank) {
    Edit(1, Rename("EPIANO"));
    const std::string bank = SongSoundsBytes(p);
    EXPECT_EQ(bank.size(), 3204u + 8 + 16 * 9);
    LoadResidentBank(p);
    EXPECT_EQ(p.song.InstrumentOrigins[1], "");
    ASSERT_TRUE(TakeSongSounds(p, bank));
    EXPECT_EQ(p.song.InstrumentNames[1], "EPIANO");
    EXPECT_EQ(p.song.InstrumentOrigins[1], "PIANOJ");
    ASSERT_TRUE(TakeSongSounds(p, bank.substr(0, 3204)));  // a bank of other programs: no origins
    EXPECT_EQ(p.song.InstrumentOrigins[1], "");
}
