// Where the music is while it plays, play from here (Space), Play that
// converts a changed song first, and the keys page of F1: the program over
// the script host with the real driver rendering offline on its clock.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cmf/cmf_file.h"
#include "cmf/conversion.h"
#include "host/sound/driver_card.h"
#include "score/note_entry.h"
#include "shell_fixture.h"
#include "sound/playback.h"
#include "../sound/sound_fixture.h"

namespace {

// Tempo 150: a sixteenth is 90 / 10 = 9 ticks at 96 ticks a second, so a
// 4/4 measure lasts 16 x 9 / 96 = 1.5 s.
constexpr int kTempo = 150;
constexpr double kMeasureSeconds = 16 * (240 - kTempo) / 10.0 / 96;
const char kTitle[] = "STAVIT MUSIC UTILITY Ver.1.0";
constexpr int kMarkedLine = 121;  // light blue on the staff's light grey

// The key of measure m's notes: C4 and m - 1 semitones.
int KeyOfMeasure(int m) { return 60 + m - 1; }

std::string Trimmed(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The first note-on (velocity above 0) of a CMF music block, -1 for none.
int FirstNoteOn(const std::vector<uint8_t>& music) {
    size_t i = 0;
    while (i < music.size()) {
        while (i < music.size() && (music[i] & 0x80)) ++i;  // the delta's bytes
        if (++i >= music.size()) break;
        int status = music[i];
        if (status == 0xFF) break;
        int type = status & 0xF0;
        if (type == 0x90 && i + 2 < music.size() && music[i + 2] > 0) return music[i + 1];
        i += type == 0xC0 || type == 0xD0 ? 2 : 3;
    }
    return -1;
}

struct PlayPosition : Shell {
    host::OfflineCard card{48000, &h.clock};
    double start = 0;

    void SetUp() override {
        Shell::SetUp();
        h.card.engine = &card;
        card.keepSamples = false;
    }

    // Seven measures of four quarter notes, measure m on KeyOfMeasure(m);
    // the sequence 1-4, 4-7 plays measure 4 twice: 1 2 3 4 4 5 6 7.
    void SevenMeasures() {
        p.song.MeasureCount = 7;
        for (int m = 1; m <= 7; ++m) {
            std::string code = " 4" + std::to_string(48 + m);
            p.song.MeasureNotes[1][m] = code + code + code + code + std::string(kMeasureTextLength - 16, ' ');
            p.song.MeasureFill[1][m] = 16;
        }
        p.song.SequenceCount = 2;
        p.song.SequenceFrom[1] = 1, p.song.SequenceTo[1] = 4;
        p.song.SequenceFrom[2] = 4, p.song.SequenceTo[2] = 7;
        p.song.Tempo = kTempo;
        p.song.DurationScale = 240 - kTempo;
        TurnPage(p, 1);
    }

    // Runs the main loop until the clock reaches start + seconds; the pass
    // that follows has shown the position of that moment.
    void RunUntil(double seconds) {
        h.Wait(start + seconds - h.clock);
        Run();
    }

    std::string TitleArea() { return Trimmed(ScreenText(p, 1, 27, 28)); }

    // The measure whose staff lines are marked on the page shown, 0 for none;
    // every line cell of a measure is marked or none is.
    int MarkedOnScreen() {
        static const int kFirst[] = {7, 31, 56}, kLast[] = {29, 54, 79};
        int marked = 0;
        for (int i = 0; i < 3; ++i) {
            int lines = 0, lit = 0;
            for (int row : {3, 5, 7, 9, 11, 15, 17, 19, 21, 23})
                for (int c = kFirst[i]; c <= kLast[i]; ++c)
                    if (CellChar(p, row, c) == 196) ++lines, lit += CellAttr(p, row, c) == kMarkedLine;
            EXPECT_TRUE(lit == 0 || lit == lines) << "measure column " << i;
            if (lit) marked = 3 * p.CurrentPage - 2 + i;
        }
        return marked;
    }
};

// Measure of each place of the playing order, and the page it is on.
struct Heard {
    int place;
    int measure;
};

TEST_F(PlayPosition, TitleMarkAndPageFollowTheMusic) {
    SevenMeasures();
    ConvertSong(p);
    start = h.clock;
    Play(p);
    const Heard heard[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 4}, {5, 5}};
    for (const Heard& c : heard) {
        RunUntil((c.place + 0.5) * kMeasureSeconds);
        EXPECT_EQ(TitleArea(), "Playing measure " + std::to_string(c.measure) + " of 7") << c.place;
        EXPECT_EQ(p.CurrentPage, (c.measure + 2) / 3) << c.place;
        EXPECT_EQ(MarkedOnScreen(), c.measure) << c.place;
    }
    // Measure 5's E4 heads lie on the line of row 11 and keep their colour.
    EXPECT_EQ(CellChar(p, 11, 31), 219);
    EXPECT_EQ(CellAttr(p, 11, 31), 112);
    EXPECT_EQ(CellAttr(p, 11, 35), kMarkedLine);  // the line beside them is marked

    // A key of the user: the page stays, the title goes on.
    h.Key(keys::Up);
    RunUntil(7.4 * kMeasureSeconds);
    EXPECT_EQ(TitleArea(), "Playing measure 7 of 7");
    EXPECT_EQ(p.CurrentPage, 2);
    EXPECT_EQ(MarkedOnScreen(), 0);  // measure 7 is on page 3

    // Paused, the position stays, however long the pause.
    PausePlay(p);
    const double paused = h.clock;
    h.Wait(5);
    Run();
    EXPECT_EQ(TitleArea(), "Paused at measure 7");
    ResumePlay(p);
    start += h.clock - paused;

    // Its page shown, the measure is marked; at the end, the title and no mark.
    TurnPage(p, 3);
    RunUntil(7.6 * kMeasureSeconds);
    EXPECT_EQ(TitleArea(), "Playing measure 7 of 7");
    EXPECT_EQ(MarkedOnScreen(), 7);
    RunUntil(8 * kMeasureSeconds + 2);
    EXPECT_EQ(TitleArea(), kTitle);
    EXPECT_EQ(MarkedOnScreen(), 0);
    EXPECT_EQ(CellAttr(p, 1, 27), 30);  // yellow on blue, as drawn at start-up
}

// A click anywhere, a right click and the wheel are the user's too: the page
// stays where they leave it while the music goes on to page 3.
TEST_F(PlayPosition, ClicksAndTheWheelStopTheFollowing) {
    struct Act {
        const char* name;
        std::function<void(host::ScriptHost&)> act;
        int page;
    };
    const Act acts[] = {
        {"click on the information line", [](host::ScriptHost& h) { h.Click(2, 40); }, 1},
        {"right click on the staff", [](host::ScriptHost& h) { h.Click(4, 20, 2); }, 1},
        {"wheel", [](host::ScriptHost& h) { h.Wheel(1); }, 2},
    };
    SevenMeasures();
    ConvertSong(p);
    for (const Act& c : acts) {
        TurnPage(p, 1);
        start = h.clock;
        Play(p);
        RunUntil(0.5 * kMeasureSeconds);
        c.act(h);
        h.Idle();
        RunUntil(7.5 * kMeasureSeconds);  // measure 7, page 3
        EXPECT_EQ(TitleArea(), "Playing measure 7 of 7") << c.name;
        EXPECT_EQ(p.CurrentPage, c.page) << c.name;
        QuitPlay(p);
    }
}

TEST_F(PlayPosition, ALoadedCmfFileShowsPlayingAlone) {
    ASSERT_EQ(ReadCmfFile(p, FileName(std::string(STAVIT_TESTDATA) + "/cmf/michaeld.cmf")), CmfRead::Ok);
    start = h.clock;
    Play(p);
    RunUntil(1);
    EXPECT_EQ(TitleArea(), "Playing");
    EXPECT_EQ(MarkedOnScreen(), 0);
    PausePlay(p);
    RunUntil(2);
    EXPECT_EQ(TitleArea(), "Paused");
    QuitPlay(p);
    RunUntil(2.1);
    EXPECT_EQ(TitleArea(), kTitle);
}

TEST_F(PlayPosition, SpacePlaysFromTheMeasureUnderTheCursorAndStops) {
    SevenMeasures();
    TurnPage(p, 2);
    CursorAt(9, 10);  // measure 4
    start = h.clock;
    h.Key(keys::Space);
    Run();
    ASSERT_NE(h.card.StatusByte(), 0);
    EXPECT_EQ(FirstNoteOn(h.card.music), KeyOfMeasure(4));
    EXPECT_EQ(p.CursorRow, 9);  // converted on the way, the cursor stays
    EXPECT_EQ(p.CursorColumn, 10);
    // From measure 4's first place in the sequence: 4 4 5 6 7.
    const Heard heard[] = {{0, 4}, {1, 4}, {2, 5}};
    for (const Heard& c : heard) {
        RunUntil((c.place + 0.5) * kMeasureSeconds);
        EXPECT_EQ(TitleArea(), "Playing measure " + std::to_string(c.measure) + " of 7") << c.place;
    }
    // The whole song's image stays as Convert made it, from measure 1.
    EXPECT_EQ(p.CmfImageFrom, ImageFrom::Song);
    EXPECT_EQ(p.ImageMeasures.size(), 8u);
    h.Key(keys::Space);
    h.Idle();
    Run();
    EXPECT_EQ(h.card.StatusByte(), 0);
    EXPECT_EQ(h.card.calls.back(), "StopMusic");
    EXPECT_EQ(TitleArea(), kTitle);
}

// Space where nothing of the song plays: a beep, and no music.
struct Refused {
    const char* name;
    int row, column, page;
    int sequenceTo;  // of the second entry: below 7 leaves measures out
};

class SpaceRefused : public PlayPosition, public ::testing::WithParamInterface<Refused> {};

TEST_P(SpaceRefused, Beeps) {
    const Refused& c = GetParam();
    SevenMeasures();
    p.song.SequenceTo[2] = c.sequenceTo;
    TurnPage(p, c.page);
    CursorAt(c.row, c.column);
    h.Key(keys::Space);
    h.Idle();
    Run();
    EXPECT_EQ(h.sounds, std::vector<std::string>{"beep"});
    EXPECT_EQ(h.card.StatusByte(), 0);
    EXPECT_TRUE(std::none_of(h.card.calls.begin(), h.card.calls.end(),
                             [](const std::string& call) { return call.rfind("PlayMusic", 0) == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Places, SpaceRefused,
                         ::testing::Values(Refused{"PastTheSong", 9, 60, 3, 7},        // measure 9
                                           Refused{"LeftOutOfTheSequence", 9, 60, 2, 5},  // measure 6
                                           Refused{"StatusBarUnderAnEmptyMeasure", 25, 40, 4, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayPosition, SpaceOnTheStatusBarPlaysTheMeasureOfItsColumn) {
    SevenMeasures();
    TurnPage(p, 2);
    CursorAt(25, 40);  // measure 5
    h.Key(keys::Space);
    Run();
    EXPECT_EQ(FirstNoteOn(h.card.music), KeyOfMeasure(5));
}

// Play after a change to the song plays the change: converted first, with the
// Converting box.
TEST_F(PlayPosition, PlayAfterAChangeConvertsFirst) {
    SevenMeasures();
    p.song.SequenceCount = 0;
    ConvertSong(p);
    Play(p);
    EXPECT_EQ(FirstNoteOn(h.card.music), KeyOfMeasure(1));
    QuitPlay(p);
    p.song.MeasureNotes[1][1].replace(0, 4, " 453");  // E4 for C4
    h.clock += 0.1;
    card.keepSamples = true;
    Play(p);
    EXPECT_EQ(FirstNoteOn(h.card.music), 64);
    // And heard: E4 from the driver, not the C4 of the old image.
    card.samples.clear();
    card.RenderSeconds(0.4);
    EXPECT_NEAR(soundtest::PeakFrequency(card.samples, 0.05, 0.35, 200, 400), 329.63, 2);
    card.keepSamples = false;
    EXPECT_EQ(p.CmfImageFrom, ImageFrom::Song);
    EXPECT_EQ(p.ImageSong, SongConversion(p.song));
    // Unchanged: played as it is, not converted again.
    QuitPlay(p);
    p.CmfImage[p.CmfImage[8] + 10] = 0x41;  // a mark in the image: never rewritten
    Play(p);
    EXPECT_EQ(h.card.music[10], 0x41);
}

TEST_F(PlayPosition, AFileLoadedSinceTheLastChangePlaysUntilTheSongChanges) {
    SevenMeasures();
    ASSERT_EQ(ReadCmfFile(p, FileName(std::string(STAVIT_TESTDATA) + "/cmf/michaeld.cmf")), CmfRead::Ok);
    std::vector<uint8_t> file(p.CmfImage.begin(), p.CmfImage.begin() + p.CmfLength);
    Play(p);
    size_t offset = file[8] | (file[9] << 8);
    EXPECT_EQ(h.card.music[0], file[offset]);
    EXPECT_EQ(h.card.music.size(), p.CmfImage.size() - offset);
    EXPECT_EQ(p.CmfImageFrom, ImageFrom::CmfFile);
    p.song.MeasureFill[1][3] = 12;  // the song changes, and cannot be converted
    h.Key("x");                // for the conversion's "Press Any Key"
    h.card.calls.clear();
    Play(p);
    EXPECT_EQ(p.CmfImageFrom, ImageFrom::Nothing);
    EXPECT_TRUE(std::none_of(h.card.calls.begin(), h.card.calls.end(),
                             [](const std::string& call) { return call.rfind("PlayMusic", 0) == 0; }));
}

TEST_F(PlayPosition, PlayVoiceShowsWhereItIs) {
    SevenMeasures();
    start = h.clock;
    PlayVoice(p);
    RunUntil(3.5 * kMeasureSeconds);
    EXPECT_EQ(TitleArea(), "Playing measure 4 of 7");
}

// A sequence that gives the same music (measure 5 a copy of 4, now played
// as 4 again) leaves the image as it was, and the title names the measures
// the song plays now.
TEST_F(PlayPosition, SameMusicFromAnotherSequenceNamesItsMeasures) {
    SevenMeasures();
    p.song.MeasureNotes[1][5] = p.song.MeasureNotes[1][4];
    p.song.SequenceCount = 0;
    ConvertSong(p);
    p.song.SequenceCount = 3;
    p.song.SequenceFrom[1] = 1, p.song.SequenceTo[1] = 4;
    p.song.SequenceFrom[2] = 4, p.song.SequenceTo[2] = 4;
    p.song.SequenceFrom[3] = 6, p.song.SequenceTo[3] = 7;
    ASSERT_FALSE(SongChangedSinceImage(p));
    start = h.clock;
    Play(p);
    RunUntil(4.5 * kMeasureSeconds);
    EXPECT_EQ(TitleArea(), "Playing measure 4 of 7");
    EXPECT_EQ(MarkedOnScreen(), 4);
}

TEST_F(Shell, F1ListsTheKeysOfTheMainScreen) {
    // Any key goes back to the screen as it was.
    std::array<uint16_t, 2000> before = p.Video;
    Keys({keys::F1, "", keys::Down, "", keys::Down});
    h.Idle();
    Run();
    ExpectSameLook(p, before);
    // The first page, as it waits for its key.
    h.Key(keys::F1);
    h.Idle();
    Run();
    EXPECT_EQ(Trimmed(ScreenText(p, 1, 1, 80)), "STAVIT KEYS HELP SCREEN");
    EXPECT_EQ(Trimmed(ScreenText(p, 25, 1, 80)), "Press Any Key For More");
    std::string page;
    for (int row = 2; row <= 24; ++row) page += ScreenText(p, row, 1, 80) + "\n";
    for (const char* key : {"Space", "F1", "F2", "Ctrl+Z, Ctrl+Y", "Ctrl+C", "Ctrl+X", "Ctrl+V",
                            "Mouse wheel", "Shift+Right/Left", "Shift+End/Home", "Shift+Down/Up", "Esc", "Ctrl+Up/Down",
                            "Alt+Up/Down", "Backspace", "Right click", "Both buttons", "Tab, Shift+Tab",
                            "Ctrl/Shift+Del", "stavit --help", "--tuning=card|a440", "STAVIT_TUNING", "INSTRUMENT EDITOR (F2)", "Enter test note"})
        EXPECT_NE(page.find(key), std::string::npos) << key;
    // Nothing reaches column 80 or row 24, and the two columns never meet.
    for (int row = 2; row <= 24; ++row) {
        EXPECT_EQ(CellChar(p, row, 80), ' ') << row;
        if (row < 17) {
            EXPECT_EQ(CellChar(p, row, 40), ' ') << row;
        }
    }
    EXPECT_EQ(Trimmed(ScreenText(p, 24, 1, 80)), "");
    // A key shows the next page, with the keys that shape the song and those
    // of listening.
    Keys({keys::F1, "", keys::Down});
    h.Idle();
    Run();
    EXPECT_EQ(Trimmed(ScreenText(p, 25, 1, 80)), "Press Any Key To Exit");
    page.clear();
    for (int row = 2; row <= 24; ++row) page += ScreenText(p, row, 1, 80) + "\n";
    for (const char* key : {"Ins, Del", "insert/del measures", "loop measures/stop", "Alt+M", "mute/unmute voice",
                            "Alt+S", "solo voice/all back"})
        EXPECT_NE(page.find(key), std::string::npos) << key;
}

TEST_F(Shell, TheFurthestPageCountsTheWheel) {
    h.Wheel(3);
    h.Idle();
    h.Wheel(-3);
    h.Idle();
    Run();
    EXPECT_EQ(p.CurrentPage, 1);
    EXPECT_EQ(p.LastPage, 4);
    CursorAt(13, 79);
    h.Key(keys::Right);  // the jump to the furthest page
    Run();
    EXPECT_EQ(p.CurrentPage, 4);
}

}  // namespace

namespace {

// One function decides row 1's title area: where the music is while it
// plays, else the selection, else the program title. The mark and the
// selection's background show together.
TEST_F(PlayPosition, TheTitleAreaTellsTheMusicThenTheSelection) {
    SevenMeasures();
    CursorAt(9, 10);
    Keys({keys::ShiftRight});
    h.Idle();
    Run();
    EXPECT_EQ(TitleArea(), "Measures 1-1, voices 1-1");
    start = h.clock;
    Play(p);
    RunUntil(0.5 * kMeasureSeconds);
    EXPECT_EQ(TitleArea(), "Playing measure 1 of 7");
    EXPECT_EQ(CellAttr(p, 3, 8), 0x30 | 9);  // light blue on the selection's cyan
    QuitPlay(p);
    RunUntil(0.6 * kMeasureSeconds);
    EXPECT_EQ(TitleArea(), "Measures 1-1, voices 1-1");
    EXPECT_EQ(CellAttr(p, 3, 8), 0x30);
    Keys({keys::Esc});
    h.Idle();
    Run();
    EXPECT_EQ(TitleArea(), kTitle);
    EXPECT_EQ(CellAttr(p, 3, 8), 112);
}

}  // namespace
