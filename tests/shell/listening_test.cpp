// Listening as the user works: L loops measures of every voice, Alt+M mutes
// a voice and Alt+S solos it. The images started are read back note by note,
// the music is rendered by the real driver on the script host's clock, and
// the song, its file, undo and the exports are checked to know nothing of it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cmf/conversion.h"
#include "export/export.h"
#include "export/midi_export.h"
#include "files/song_file.h"
#include "host/batch/batch_host.h"
#include "host/sound/driver_card.h"
#include "score/note_entry.h"
#include "score/song_model.h"
#include "shell/play_position.h"
#include "shell_fixture.h"
#include "sound/listening.h"
#include "sound/playback.h"
#include "../sound/sound_fixture.h"

namespace {

constexpr int kMarkedLine = 121;  // light blue on the staff's light grey
const char kTitle[] = "STAVIT MUSIC UTILITY Ver.1.0";
// At the default tempo a sixteenth is 12 ticks: a 4/4 measure is 192 ticks,
// 2 s at 96 ticks a second (give or take the timer's rounding).
constexpr int kMeasureTicks = 192;
const double kTick = 12429 / 1193180.0;
const double kMeasureSeconds = kMeasureTicks * kTick;

std::string Trimmed(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// A note an image sounds: its CMF channel, key and velocity, from tick `on`
// to tick `off`.
struct Note {
    int channel, key, velocity;
    int64_t on, off;
    bool operator==(const Note&) const = default;
};

// The notes of a music block as the driver plays it: from `loop` (an offset
// into the block; 0: none) it goes round again, passes times in all. Notes
// at velocity 0 (rests, silent voices) are not heard and not kept; `silent`
// counts them by channel.
std::vector<Note> NotesOfBlock(const std::vector<uint8_t>& block, size_t loop, int passes,
                               std::map<int, int>* silent = nullptr) {
    std::vector<Note> notes;
    std::map<std::pair<int, int>, size_t> sounding;
    int64_t tick = 0;
    for (size_t pos = 0; pos < block.size();) {
        int64_t delta = 0;
        while (pos < block.size() && (block[pos] & 0x80)) delta = (delta << 7) | (block[pos++] & 0x7F);
        if (pos >= block.size()) break;
        delta = (delta << 7) | block[pos++];
        tick += delta;
        const int status = block[pos++];
        if (status == 0xFF) {  // end of track
            if (loop == 0 || --passes <= 0) break;
            pos = loop;
            continue;
        }
        const int kind = status & 0xF0, channel = status & 0x0F;
        if (kind == 0xC0) {
            ++pos;
            continue;
        }
        const int key = block[pos], velocity = block[pos + 1];
        pos += 2;
        if (kind != 0x90) continue;
        auto held = sounding.find({channel, key});
        if (velocity > 0) {
            sounding[{channel, key}] = notes.size();
            notes.push_back({channel, key, velocity, tick, -1});
        } else if (held != sounding.end()) {
            notes[held->second].off = tick;
            sounding.erase(held);
        } else if (silent) {
            ++(*silent)[channel];
        }
    }
    std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        return std::tie(a.on, a.channel, a.key) < std::tie(b.on, b.channel, b.key);
    });
    return notes;
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<uint8_t> BlockOf(const std::vector<uint8_t>& image) {
    return std::vector<uint8_t>(image.begin() + soundtest::Word(image, 8), image.end());
}

// Counts the times row 13 begins to show a notice.
struct NoticeHost : host::ScriptHost {
    int notices = 0;
    bool showing = false;
    void Present(const uint16_t* cells, const HardwareCursor& cursor, bool mouse) override {
        ScriptHost::Present(cells, cursor, mouse);
        std::string row;
        for (int c = 24; c < 44; ++c) row += char(cells[12 * 80 + c] & 0xFF);
        const bool now = row == "All voices are muted";
        notices += now && !showing;
        showing = now;
    }
};

struct Listen : ::testing::Test {
    NoticeHost h;
    Program p{h};
    host::OfflineCard card{48000, &h.clock};
    double start = 0;

    void SetUp() override {
        Startup(p);
        h.card.engine = &card;
        card.keepSamples = false;
    }
    void Run() { RunPasses(p); }
    void CursorAt(int row, int column) {
        p.CursorRow = row;
        p.CursorColumn = column;
    }

    // Voice v's measure m: four-character codes, the rest of the 23 slots blank.
    void Write(int v, int m, const std::string& codes, int fill = 16) {
        p.song.MeasureNotes[v][m] = codes + std::string(kMeasureTextLength - codes.size(), ' ');
        p.song.MeasureFill[v][m] = fill;
        p.song.VoicesUsed = std::max(p.song.VoicesUsed, v);
        p.song.MeasureCount = std::max(p.song.MeasureCount, m);
    }

    // Two voices, four measures: voice 1 four quarters a measure, a semitone
    // higher each measure; voice 2 two halves, the second of measure 2 tied
    // to the first of measure 3.
    void Phrase() {
        for (int m = 1; m <= 4; ++m) {
            const std::string q = " 4" + std::to_string(48 + m);
            Write(1, m, q + q + q + q);
        }
        Write(2, 1, " 325 332");
        Write(2, 2, " 325T332");
        Write(2, 3, " 332 325");
        Write(2, 4, " 325 332");
        p.SongSaved = true;
        TurnPage(p, 1);
    }

    void Press(std::initializer_list<std::string> keys) {
        for (const std::string& k : keys) h.Key(k);
        h.Idle();
        Run();
    }

    void RunUntil(double seconds) {
        h.Wait(start + seconds - h.clock);
        Run();
    }

    std::string TitleArea() { return Trimmed(ScreenText(p, 1, 27, 28)); }

    bool Called(const std::string& prefix) const {
        return std::any_of(h.card.calls.begin(), h.card.calls.end(),
                           [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }
    // The numbers of the last call of a name ("LoopMusic 184" gives {184}).
    std::vector<long> LastCall(const std::string& name) const {
        for (auto c = h.card.calls.rbegin(); c != h.card.calls.rend(); ++c) {
            if (c->rfind(name + " ", 0) != 0) continue;
            std::vector<long> numbers;
            for (size_t at = name.size(); at < c->size();) {
                size_t used = 0;
                numbers.push_back(std::stol(c->substr(at), &used));
                at += used;
            }
            return numbers;
        }
        return {};
    }
    // The loop of the block started last, as an offset into it.
    size_t LoopInBlock() const {
        std::vector<long> loop = LastCall("LoopMusic"), play = LastCall("PlayMusic");
        return loop.empty() || play.empty() ? 0 : size_t(loop[0] - play[0]);
    }

    // The measure whose staff lines are marked on the page shown, 0 for none.
    int MarkedOnScreen() {
        static const int kFirst[] = {7, 31, 56};
        for (int i = 0; i < 3; ++i)
            if (CellChar(p, 3, kFirst[i] + 1) == 196 && (CellAttr(p, 3, kFirst[i] + 1) & 0x0F) == (kMarkedLine & 0x0F))
                return 3 * p.CurrentPage - 2 + i;
        return 0;
    }
};

// The loop of measures 2-3 played three times is measures 2 3 2 3 2 3
// written out: the second pass on the tick the first ends, its notes those
// of the first, none cut short or struck twice at the join; the tie inside
// the loop (measure 2 to 3) stays one note.
TEST_F(Listen, TheLoopIsItsPassesWrittenOut) {
    Phrase();
    CursorAt(9, 35);  // measure 2
    Press({keys::ShiftRight, keys::ShiftRight, "l"});
    ASSERT_TRUE(Called("LoopMusic"));
    EXPECT_EQ(TitleArea(), "Looping measures 2-3");
    EXPECT_TRUE(p.SelectionOn);  // the selection stays to be seen
    std::vector<Note> looped = NotesOfBlock(h.card.music, LoopInBlock(), 3);

    ImageMusic written;
    for (int pass = 0; pass < 3; ++pass) written.measures.insert(written.measures.end(), {2, 3});
    std::vector<uint8_t> image(kCmfImageSize);
    ASSERT_EQ(BuildCmfImage(p.song, image, written).status, CmfBuildStatus::Ok);
    EXPECT_EQ(looped, NotesOfBlock(BlockOf(image), 0, 1));

    EXPECT_EQ(p.Music.map.loopTicks, 2 * kMeasureTicks);
    for (int64_t join : {2 * kMeasureTicks, 4 * kMeasureTicks})
        for (int channel : {0, 1}) {
            int starting = 0, ending = 0;
            for (const Note& n : looped)
                if (n.channel == channel) starting += n.on == join, ending += n.off == join;
            EXPECT_EQ(starting, 1) << "channel " << channel << " at " << join;
            EXPECT_EQ(ending, 1) << "channel " << channel << " at " << join;
        }
    // Voice 2's tied G3: one note of a measure, from the middle of measure 2.
    EXPECT_NE(std::find(looped.begin(), looped.end(), Note{1, 55, 100, 96, 96 + 192}), looped.end());
}

// A tie into the loop's first measure or out of its last does not reach
// across the join: the loop's first note is struck afresh each pass, and the
// last note of the pass ends at the bar even when the first note is its key.
TEST_F(Listen, TiesStopAtTheJoin) {
    Phrase();
    Write(1, 1, " 449 449 449T449");  // tied into measure 2's C4
    Write(1, 2, " 449 449 449T449");  // and out of it, to its own first note
    CursorAt(9, 35);
    Press({"L"});
    EXPECT_EQ(TitleArea(), "Looping measures 2-2");
    std::vector<Note> looped = NotesOfBlock(h.card.music, LoopInBlock(), 3);
    std::vector<Note> voice1;
    for (const Note& n : looped)
        if (n.channel == 0) voice1.push_back(n);
    ASSERT_EQ(voice1.size(), 3 * 4u);  // four quarters each pass, none joined
    for (size_t k = 0; k < voice1.size(); ++k)
        EXPECT_EQ(voice1[k], (Note{0, 60, 100, 48 * int64_t(k), 48 * int64_t(k + 1)})) << k;
}

// L, Space and Esc each stop the loop; Esc keeps the selection for a second
// Esc. L on a measure the song does not have beeps.
TEST_F(Listen, LoopOneMeasureAndStopIt) {
    Phrase();
    struct Stop {
        const char* name;
        std::string key;
    };
    for (const Stop& c : {Stop{"L", "L"}, Stop{"Space", keys::Space}, Stop{"Esc", keys::Esc}}) {
        CursorAt(9, 60);  // measure 3
        Press({"L"});
        EXPECT_NE(h.card.StatusByte(), 0) << c.name;
        EXPECT_EQ(TitleArea(), "Looping measures 3-3") << c.name;
        EXPECT_EQ(NotesOfBlock(h.card.music, LoopInBlock(), 1).front().key, 62) << c.name;
        Press({c.key});
        EXPECT_EQ(h.card.StatusByte(), 0) << c.name;
        EXPECT_EQ(h.card.calls.back(), "StopMusic") << c.name;
        EXPECT_EQ(TitleArea(), kTitle) << c.name;
    }
    CursorAt(9, 35);
    Press({keys::ShiftRight, "L", keys::Esc});
    EXPECT_EQ(h.card.StatusByte(), 0);
    EXPECT_TRUE(p.SelectionOn);
    Press({keys::Esc});
    EXPECT_FALSE(p.SelectionOn);

    TurnPage(p, 2);
    CursorAt(9, 35);  // measure 5: none
    Press({"L"});
    EXPECT_EQ(h.sounds, std::vector<std::string>{"beep"});
    EXPECT_EQ(h.card.StatusByte(), 0);
}

// A loop across a page edge: the title says it, the mark follows the
// measure heard and the page turns with it, forth and back, pass after pass.
TEST_F(Listen, ALoopAcrossAPageEdgeIsFollowed) {
    Phrase();
    CursorAt(9, 60);  // measure 3
    start = h.clock;
    Press({keys::ShiftRight, keys::ShiftRight, "L"});
    const int heard[] = {3, 4, 3, 4, 3};
    for (int k = 0; k < 5; ++k) {
        RunUntil((k + 0.5) * kMeasureSeconds);
        EXPECT_EQ(TitleArea(), "Looping measures 3-4") << k;
        EXPECT_EQ(p.CurrentPage, (heard[k] + 2) / 3) << k;
        EXPECT_EQ(MarkedOnScreen(), heard[k]) << k;
    }
    QuitPlay(p);
    RunUntil(5.6 * kMeasureSeconds);
    EXPECT_EQ(MarkedOnScreen(), 0);
}

// Voices muted or soloed: left silent in the image that plays (their notes
// keep the time at velocity 0), drawn faint, marked on the information line
// and named on row 1 while no music plays.
TEST_F(Listen, MuteAndSoloInTheImageAndOnTheScreen) {
    Phrase();
    for (int m = 1; m <= 4; ++m) Write(3, m, " 330 330");
    TurnPage(p, 1);
    struct Case {
        const char* name;
        int voice;                      // current at first, every voice heard
        std::vector<std::string> keys;  // AltDown here: the next voice current
        std::vector<int> heard;         // channels
        const char* title;
        char mark;                       // of the voice the keys leave current
    };
    const Case cases[] = {
        {"MuteVoice2", 1, {keys::AltDown, keys::AltM}, {0, 2}, "Muted voice 2", 'M'},
        {"MuteTwoVoices", 1, {keys::AltM, keys::AltDown, keys::AltM}, {2}, "Muted voices 1 2", 'M'},
        {"MuteThenUnmute", 1, {keys::AltM, keys::AltM}, {0, 1, 2}, kTitle, ' '},
        {"SoloVoice3", 3, {keys::AltS}, {2}, "Solo voice 3", 'S'},
        {"SoloAgainBringsAllBack", 3, {keys::AltS, keys::AltS}, {0, 1, 2}, kTitle, ' '},
        {"SoloOfAnotherVoice", 2, {keys::AltS, keys::AltDown, keys::AltS}, {2}, "Solo voice 3", 'S'},
        {"SoloThenMuteTheSolo", 3, {keys::AltS, keys::AltM}, {}, "All voices muted", 'M'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HearEveryVoice(p);
        p.CurrentVoice = c.voice;
        for (const std::string& k : c.keys) {
            if (k == keys::AltDown) {
                ++p.CurrentVoice;
                continue;
            }
            Press({k});
        }
        EXPECT_EQ(TitleArea(), c.title);
        EXPECT_EQ(CellChar(p, 2, 22), c.mark);
        EXPECT_EQ(CellAttr(p, 2, 22), c.mark == ' ' ? 112 : 15);  // a bright mark on black
        CursorAt(9, 10);
        Press({keys::Space});
        std::map<int, int> silent;
        std::vector<Note> notes = NotesOfBlock(h.card.music, 0, 1, &silent);
        std::vector<int> channels;
        for (const Note& n : notes)
            if (std::find(channels.begin(), channels.end(), n.channel) == channels.end()) channels.push_back(n.channel);
        std::sort(channels.begin(), channels.end());
        EXPECT_EQ(channels, c.heard);
        for (int channel = 0; channel < 3; ++channel) {
            if (std::find(c.heard.begin(), c.heard.end(), channel) == c.heard.end()) {
                EXPECT_GT(silent[channel], 0) << "channel " << channel << " keeps its time";
            }
        }
        // Heads of measure 1: voice 1's C4 on row 13, voice 2's C3 on row 20,
        // voice 3's F3 on row 17, each in its colour or faint.
        const int rows[] = {13, 20, 17}, colours[] = {112, 116, 113};
        for (int v = 1; v <= 3; ++v)
            EXPECT_EQ(CellAttr(p, rows[v - 1], 7), VoiceHeard(p, v) ? colours[v - 1] : kMutedVoiceColour) << v;
        Press({keys::Space});
        ASSERT_EQ(h.card.StatusByte(), 0);
    }
}

// Play, Play Voice and the notes of Sound ON hear the mutes too; the song's
// own image (Convert, Save CMF) never does.
TEST_F(Listen, MutesHoldForPlayPlayVoiceAndThePreview) {
    Phrase();
    ConvertSong(p);
    const std::vector<uint8_t> songImage = p.CmfImage;
    p.CurrentVoice = 2;
    Press({keys::AltM});
    Play(p);
    std::vector<Note> notes = NotesOfBlock(h.card.music, 0, 1);
    EXPECT_TRUE(std::none_of(notes.begin(), notes.end(), [](const Note& n) { return n.channel == 1; }));
    EXPECT_FALSE(notes.empty());
    EXPECT_EQ(p.CmfImage, songImage);
    QuitPlay(p);

    // Play Voice of the muted voice: silence, and the notice.
    PlayVoice(p);
    EXPECT_NE(h.card.StatusByte(), 0);
    EXPECT_TRUE(NotesOfBlock(h.card.music, 0, 1).empty());
    EXPECT_EQ(h.notices, 1);
    QuitPlay(p);
    p.CurrentVoice = 1;
    PlayVoice(p);
    notes = NotesOfBlock(h.card.music, 0, 1);
    EXPECT_TRUE(!notes.empty() && std::all_of(notes.begin(), notes.end(), [](const Note& n) { return n.channel == 0; }));
    QuitPlay(p);

    // The preview: a note of the muted voice is not heard, nor waited for.
    ToggleSound(p);
    ASSERT_TRUE(p.SoundOn);
    for (int voice : {2, 1}) {
        p.CurrentVoice = voice;
        h.card.calls.clear();
        const double before = h.clock;
        PreviewNote(p, 4, 53);
        EXPECT_EQ(Called("FmNoteOn"), voice == 1) << voice;
        EXPECT_EQ(h.clock > before, voice == 1) << voice;
    }
}

// Mute and solo are not the song's: its file, the unsaved mark, undo, the
// conversion and every export are as if nothing were muted, and a new song
// is heard whole.
TEST_F(Listen, MuteAndSoloAreNoPartOfTheSong) {
    Phrase();
    const std::string file = SongFileBytes(p);
    const std::vector<uint8_t> conversion = SongConversion(p.song), midi = SongMidiFile(p);
    CursorAt(13, 10);
    Press({keys::Enter});  // a note: one step to undo
    const size_t steps = p.Undo.steps.size();
    p.SongSaved = true;
    p.CurrentVoice = 2;
    Press({keys::AltM, keys::AltS});
    EXPECT_TRUE(p.SongSaved);
    EXPECT_EQ(p.Undo.steps.size(), steps);
    Press({keys::CtrlZ});  // undoes the note, not the solo
    EXPECT_EQ(SoloVoice(p), 2);
    EXPECT_EQ(SongFileBytes(p), file);
    EXPECT_EQ(SongConversion(p.song), conversion);
    EXPECT_EQ(SongMidiFile(p), midi);
    ConvertSong(p);
    EXPECT_EQ(std::vector<uint8_t>(p.CmfImage.begin(), p.CmfImage.begin() + p.CmfLength), conversion);

    // The command line's exports of the song, from a program with voices muted.
    const std::string dir = ::testing::TempDir() + "listen_exports/";
    std::filesystem::create_directories(dir);
    {
        std::FILE* f = std::fopen((dir + "PHRASE.SVT").c_str(), "wb");
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    auto exported = [&](bool muted, const std::string& tag) {
        host::BatchHost batch;
        Program q(batch);
        if (muted) q.VoiceMuted[1] = q.VoiceMuted[2] = true;
        ExportRequest r;
        r.input = dir + "PHRASE.SVT";
        for (const char* ext : {".cmf", ".mid", ".wav", ".vgm"}) r.outputs.push_back(dir + tag + ext);
        EXPECT_EQ(RunExports(q, batch, r), 0);
    };
    exported(false, "plain");
    exported(true, "muted");
    for (const char* ext : {".cmf", ".mid", ".wav", ".vgm"})
        EXPECT_EQ(FileBytes(dir + "plain" + ext), FileBytes(dir + "muted" + ext)) << ext;
    std::filesystem::remove_all(dir);

    // A new song is heard whole.
    ClearSong(p);
    EXPECT_TRUE(EveryVoiceHeard(p));
}

// The loop of the whole largest song (sixty measures of sixteenths in nine
// voices): the rest of a pass and the next pass do not fit one image, so a
// change takes over at the start of the next pass.
TEST_F(Listen, ALoopTooLongToConvertTwiceOverTakesAChangeAtItsNextPass) {
    SetSignature(p.song, 2);  // 3/4: twelve sixteenths, 144 ticks
    for (int v = 1; v <= kVoices; ++v)
        for (int m = 1; m <= kMeasures; ++m) {
            std::string codes;
            for (int i = 0; i < 12; ++i) codes += " 4" + std::to_string(85 + i);
            Write(v, m, codes, 12);
        }
    TurnPage(p, 1);
    CursorAt(9, 10);
    Press({keys::ShiftEnd, "L"});
    ASSERT_EQ(TitleArea(), "Looping measures 1-60");
    Press({keys::AltM});
    ASSERT_FALSE(LastCall("FollowMusic").empty());
    EXPECT_EQ(LastCall("FollowMusic")[0], kMeasures * 144);
    EXPECT_EQ(p.Music.map.loopPlace, 0u);
    QuitPlay(p);
}

// Voice 1 a C4 and voice 2 an A5, half notes and half rests, in four
// measures: each note has died away before the next measure begins.
struct Heard : Listen {
    void SetUp() override {
        Listen::SetUp();
        card.keepSamples = true;
        for (int m = 1; m <= 4; ++m) Write(1, m, " 425R425"), Write(2, m, " 534R434");
        TurnPage(p, 1);
        CursorAt(9, 10);
    }
    // How loud each voice's note is near the start of the music's measure
    // k (0-based, in time), its tail from the measure before died away.
    double Loudness(int k, double hertz) {
        const double at = start + k * kMeasureSeconds;
        return soundtest::Magnitude(card.samples, at + 0.1, at + 0.6, hertz);
    }
    bool A5Heard(int k) { return Loudness(k, 880) > 20 * Loudness(k, 960); }
    bool C4Heard(int k) { return Loudness(k, 261.63) > 20 * Loudness(k, 200); }
};

// Every voice muted: the music plays on in silence, its measures shown, and
// the notice comes once, at its start.
TEST_F(Heard, EveryVoiceMutedPlaysSilenceAndSaysSoOnce) {
    Press({keys::AltS});
    Press({keys::AltM});
    EXPECT_EQ(TitleArea(), "All voices muted");
    start = h.clock;
    Press({"L"});
    EXPECT_EQ(h.notices, 1);
    EXPECT_NEAR(h.clock - start, 3, 0.05);  // the notice's time, the music playing on
    for (int k = 2; k < 5; ++k) {
        RunUntil((k + 0.5) * kMeasureSeconds);
        EXPECT_EQ(TitleArea(), "Looping measures 1-1") << k;
        EXPECT_NE(h.card.StatusByte(), 0) << k;
    }
    EXPECT_EQ(h.notices, 1);
    const auto loudest = std::max_element(card.samples.begin() + long(start * 48000), card.samples.end(),
                                          [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); });
    EXPECT_LT(std::abs(*loudest), 10);
    QuitPlay(p);
}

// A change while the music plays is heard from the next measure: the music
// converted again takes over on that measure's first tick; in its last
// measure there is none to take over, and the change waits for the next play.
TEST_F(Heard, AChangeWhilePlayingIsHeardFromTheNextMeasure) {
    start = h.clock;
    Press({keys::Space});
    RunUntil(0.5 * kMeasureSeconds);
    p.CurrentVoice = 2;
    Press({keys::AltM});
    EXPECT_EQ(LastCall("FollowMusic")[0], kMeasureTicks);
    std::vector<Note> followed = NotesOfBlock(BlockOf(h.card.followed), 0, 1);
    EXPECT_TRUE(std::all_of(followed.begin(), followed.end(), [](const Note& n) { return n.channel == 0; }));
    EXPECT_EQ(followed.size(), 3u);  // measures 2-4
    RunUntil(1.5 * kMeasureSeconds);
    EXPECT_EQ(TitleArea(), "Playing measure 2 of 4");
    Press({keys::AltM});
    EXPECT_EQ(LastCall("FollowMusic")[0], 2 * kMeasureTicks);
    RunUntil(3.5 * kMeasureSeconds);
    EXPECT_EQ(TitleArea(), "Playing measure 4 of 4");
    const size_t calls = h.card.calls.size();
    Press({keys::AltM});
    EXPECT_FALSE(std::any_of(h.card.calls.begin() + long(calls), h.card.calls.end(),
                             [](const std::string& c) { return c.rfind("FollowMusic", 0) == 0; }));
    RunUntil(4.2 * kMeasureSeconds);
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(C4Heard(k)) << k;
        EXPECT_EQ(A5Heard(k), k != 1) << k;
    }
}

// In a loop the change takes over at the measure after the one heard, the
// next pass's first when that one is the loop's last; two changes before it
// takes over: the later at the same tick, in its place.
TEST_F(Heard, AChangeInALoopTakesOverAtItsNextMeasure) {
    start = h.clock;
    Press({keys::ShiftRight, keys::ShiftRight, "L"});
    ASSERT_EQ(TitleArea(), "Looping measures 1-2");
    RunUntil(1.5 * kMeasureSeconds);
    p.CurrentVoice = 2;
    Press({keys::AltM});
    std::vector<long> follow = LastCall("FollowMusic");
    ASSERT_EQ(follow.size(), 5u);
    EXPECT_EQ(follow[0], 2 * kMeasureTicks);
    EXPECT_EQ(follow[4], follow[3] + 4 + 3 * 2);  // looping from its first note, no measure before the loop
    RunUntil(2.5 * kMeasureSeconds);
    EXPECT_EQ(MarkedOnScreen(), 1);
    RunUntil(3.5 * kMeasureSeconds);
    EXPECT_EQ(MarkedOnScreen(), 2);
    EXPECT_EQ(TitleArea(), "Looping measures 1-2");
    RunUntil(4.2 * kMeasureSeconds);
    Press({keys::AltM});  // heard again
    RunUntil(4.4 * kMeasureSeconds);
    Press({keys::AltM});  // and muted before that takes over
    std::vector<long> again = LastCall("FollowMusic");

    EXPECT_EQ(again[0], 5 * kMeasureTicks);
    EXPECT_EQ(std::count_if(h.card.calls.begin(), h.card.calls.end(),
                            [](const std::string& c) { return c.rfind("FollowMusic", 0) == 0; }),
              3);
    RunUntil(6.2 * kMeasureSeconds);
    for (int k = 0; k < 6; ++k) {
        EXPECT_TRUE(C4Heard(k)) << k;
        EXPECT_EQ(A5Heard(k), k < 2) << k;
    }
    QuitPlay(p);
}

}  // namespace
