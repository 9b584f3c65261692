#include "sound/voice_assignment.h"

#include <gtest/gtest.h>

#include "../cmf/cmf_fixture.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"

using namespace cmftest;

namespace {

struct Assign : SongFixture {
    int Beeps() const { return int(std::count(h.sounds.begin(), h.sounds.end(), "beep")); }
    void Entry(const std::string& text, bool clearField = false) {
        if (clearField) h.Key(keys::CtrlY);
        h.Type(text);
        h.Key(keys::Enter);
    }
};

TEST_F(Assign, AllVoicesGetInstrumentAndVelocity) {
    auto screen = p.Video;
    Entry("A");
    Entry("5");
    Entry("80", true);
    h.Key(keys::Esc);
    AssignInstrumentsDialog(p);
    for (int v = 1; v <= kVoices; ++v) {
        EXPECT_EQ(p.song.VoiceInstrument[v], 5) << v;
        EXPECT_EQ(p.song.VoiceInstrumentName[v], "CLARINET") << v;
        EXPECT_EQ(p.song.VoiceVelocity[v], 80) << v;
    }
    EXPECT_EQ(p.Video, screen);
    EXPECT_EQ(Beeps(), 0);
}

TEST_F(Assign, DialogShowsAndUpdatesTheRows) {
    p.song.VoiceVelocity[3] = 64;
    Entry("3");
    Entry("12");
    Entry("99", true);
    EXPECT_THROW(AssignInstrumentsDialog(p), host::ScriptEnded);
    EXPECT_EQ(ScreenText(p, 5, 12, 51), "Instruments           Voice number         Velocity");
    EXPECT_EQ(ScreenText(p, 7, 12, 9), " 1 PIANOJ");
    EXPECT_EQ(ScreenText(p, 22, 12, 11), " 16 SYNSNR2");
    EXPECT_EQ(ScreenText(p, 9, 34, 24), " 3 SAXJ" + std::string(15, ' ') + "99");
    EXPECT_EQ(ScreenText(p, 10, 34, 25), " 4 PIANOJ" + std::string(13, ' ') + "100");
    EXPECT_EQ(ScreenText(p, 22, 29, 20), "Enter <A> for All or");
    EXPECT_EQ(ScreenText(p, 23, 27, 24), "Enter Voice # to Change ");
    EXPECT_EQ(CellAttr(p, 9, 37), 31);
}

struct VelocityCase {
    const char* entry;
    int velocity;
    int beeps;
};

class Velocity : public Assign, public ::testing::WithParamInterface<VelocityCase> {};

TEST_P(Velocity, AcceptedFrom16To124) {
    const VelocityCase& c = GetParam();
    Entry("2");
    Entry("7");
    Entry(c.entry, true);
    h.Key(keys::Esc);  // leaves at the velocity prompt again, or at the voice prompt
    AssignInstrumentsDialog(p);
    EXPECT_EQ(p.song.VoiceVelocity[2], c.velocity);
    EXPECT_EQ(p.song.VoiceInstrument[2], 7);
    EXPECT_EQ(Beeps(), c.beeps);
}

TEST_F(Assign, AVelocitySetWhilePlayVoicePlaysIsTheOneBroughtBack) {
    p.PlayVoiceActive = true;
    p.SavedVelocities[2] = p.song.VoiceVelocity[2] = 100;
    Entry("2");
    Entry("7");
    Entry("50", true);
    h.Key(keys::Esc);
    AssignInstrumentsDialog(p);
    EXPECT_EQ(p.song.VoiceVelocity[2], 50);
    EXPECT_EQ(p.SavedVelocities[2], 50);
}

INSTANTIATE_TEST_SUITE_P(Assign, Velocity,
                         ::testing::Values(VelocityCase{"15", 100, 1}, VelocityCase{"16", 16, 0},
                                           VelocityCase{"124", 124, 0}, VelocityCase{"125", 100, 1},
                                           VelocityCase{"x", 100, 1}),
                         [](const auto& info) { return "Entry" + std::string(info.param.entry); });

TEST_F(Assign, EscAtVelocityKeepsNewInstrumentAndOldVelocity) {
    p.song.VoiceVelocity[4] = 55;
    Entry("4");
    Entry("9");
    h.Key(keys::Esc);
    AssignInstrumentsDialog(p);
    EXPECT_EQ(p.song.VoiceInstrument[4], 9);
    EXPECT_EQ(p.song.VoiceInstrumentName[4], "STRINGS1");
    EXPECT_EQ(p.song.VoiceVelocity[4], 55);
    EXPECT_EQ(p.song.VoiceInstrument[3], 1);
}

TEST_F(Assign, RefusedVoicesAndInstrumentsBeep) {
    Entry("0");   // beep
    Entry("x");   // beep
    Entry("6");
    Entry("");    // asked again silently
    Entry("17");  // beep
    Entry("0");   // beep
    h.Key(keys::Esc);
    AssignInstrumentsDialog(p);
    EXPECT_EQ(Beeps(), 4);
    EXPECT_EQ(p.song.VoiceInstrument[6], 1);
}

TEST_F(Assign, EmptyVoiceEntryLeaves) {
    auto screen = p.Video;
    Entry("");
    AssignInstrumentsDialog(p);
    EXPECT_TRUE(h.ScriptEmpty());
    EXPECT_EQ(p.Video, screen);
}

TEST_F(Assign, AllVoicesOfferTheLastSingleVoicesVelocity) {
    Entry("4");
    Entry("2");
    Entry("50", true);
    Entry("a");
    Entry("3");
    EXPECT_THROW(AssignInstrumentsDialog(p), host::ScriptEnded);
    EXPECT_EQ(ScreenText(p, 23, 27, 29), "Enter Velocity (16 - 124) 50 ");
    EXPECT_EQ(ScreenText(p, 23, 53, 3), "50 ");
}

struct ClearVoiceKeys {
    std::vector<std::string> keys;
    char answer;
};

TEST_F(Assign, ClearVoiceDialogAsksAboutTheLastVoice) {
    const ClearVoiceKeys cases[] = {{{"y"}, 'Y'}, {{"Y"}, 'Y'}, {{"n"}, 'N'}, {{"x", keys::Enter, "N"}, 'N'}};
    p.song.VoicesUsed = 3;
    for (const auto& c : cases) {
        auto screen = p.Video;
        for (const auto& k : c.keys) h.Key(k);
        EXPECT_EQ(ClearVoiceDialog(p), c.answer);
        EXPECT_EQ(p.Video, screen);
    }
    EXPECT_TRUE(h.Showed("Clear Voice # 3 Continue (Y/N)", 12, 22, 110));
}

TEST_F(Assign, ClearLastVoiceRemovesTheHighestVoiceInUse) {
    for (int v = 1; v <= 3; ++v)
        for (int m = 1; m <= 2; ++m) SetMeasure(v, m, {" 401"});
    p.CurrentVoice = 1;
    p.CurrentPage = 2;
    p.CurrentMeasure = 5;
    ClearLastVoice(p);
    EXPECT_EQ(p.song.VoicesUsed, 2);
    EXPECT_EQ(p.song.MeasureCount, 2);
    EXPECT_TRUE(p.song.MeasureNotes[3][1].empty());
    EXPECT_EQ(p.song.MeasureFill[3][2], 0);
    EXPECT_EQ(p.song.MeasureFill[2][2], 16);
    EXPECT_EQ(p.CurrentPage, 1);
    EXPECT_EQ(p.CurrentMeasure, 1);
}

TEST_F(Assign, ClearLastVoiceOfOneVoiceEmptiesTheSong) {
    SetMeasure(1, 1, {" 401"});
    SetMeasure(1, 2, {" 401"});
    ClearLastVoice(p);
    EXPECT_EQ(p.song.VoicesUsed, 1);
    EXPECT_EQ(p.song.MeasureCount, 0);
    EXPECT_TRUE(p.song.MeasureNotes[1][2].empty());
    EXPECT_EQ(p.song.MeasureFill[1][1], 0);
}

}  // namespace
