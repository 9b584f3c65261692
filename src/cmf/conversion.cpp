#include "cmf/conversion.h"

#include <algorithm>
#include <cctype>

#include "cmf/title_text.h"
#include "formats/cmf_file.h"
#include "formats/midi_file.h"
#include "program.h"
#include "score/staff_display.h"
#include "score/song_model.h"
#include "screen/dialogs.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"
#include "sound/sound_driver.h"

namespace {

// Bytes go into the fixed buffer and never past its end; a song that does not
// fit marks the writer full and the build gives up.
struct ImageWriter {
    std::vector<uint8_t>& image;
    size_t pos = 0;
    bool full = false;
    // Ticks since the last event. Every event is preceded by exactly one delta,
    // so time is collected here and written in front of the next event.
    int pendingDelta = 0;
    int64_t ticks = 0;  // of the deltas written

    void Byte(int b) {
        if (pos >= image.size()) {
            full = true;
            return;
        }
        image[pos++] = uint8_t(b);
    }
    void Delta(int ticks) {
        uint8_t bytes[5];
        int n = QuantityBytes(uint32_t(ticks), bytes);
        for (int i = 0; i < n; ++i) Byte(bytes[i]);
    }
    void Event(std::initializer_list<int> bytes) {
        Delta(pendingDelta);
        ticks += pendingDelta;
        pendingDelta = 0;
        for (int b : bytes) Byte(b);
    }
};

struct VoiceState {
    std::string stream;  // 3-character codes in playing order
    size_t pos = 0;      // 0-based offset of the current code
    bool active = false;
    int key = 0;
    int remaining = 0;   // ticks
};

// Reads the note at the voice's position and writes its note-on; a voice
// without another code falls silent.
void NextNote(const Song& song, int voice, VoiceState& vs, bool silent, ImageWriter& w) {
    if (vs.pos + 3 > vs.stream.size()) {
        vs.active = false;
        return;
    }
    JoinedNote note = JoinNote(vs.stream, vs.pos);
    vs.pos += 3 * size_t(note.codes - 1);
    vs.remaining = NoteTicks(note.sixteenths, song.DurationScale);
    vs.key = note.key;
    int velocity = note.rest || silent ? 0 : (song.VoiceVelocity[voice] & 0xFF);
    w.Event({0x90 + voice - 1, note.key, velocity});
}

}  // namespace

JoinedNote JoinNote(const std::string& stream, size_t pos) {
    auto hasCodeAt = [&](size_t at) { return at + 3 <= stream.size(); };
    ParsedNote first = ParseNoteCode(stream.substr(pos, 3));
    JoinedNote note{first.rest, first.key, first.length, 1};
    bool tie = first.tie && !first.rest;
    for (int joined = 0; tie && joined < 2 && hasCodeAt(pos + 3 * note.codes); ++joined) {
        ParsedNote next = ParseNoteCode(stream.substr(pos + 3 * note.codes, 3));
        if (next.key != first.key) break;
        note.sixteenths += next.length;
        ++note.codes;
        tie = next.tie;
    }
    return note;
}

std::vector<int> PlayingOrder(const Song& song) {
    std::vector<int> order;
    auto add = [&](int from, int to) {
        for (int m = std::max(from, 1); m <= std::min(to, kMeasures); ++m) order.push_back(m);
    };
    if (song.SequenceCount > 0) {
        for (int s = 1; s <= std::min(song.SequenceCount, 12); ++s) add(song.SequenceFrom[s], song.SequenceTo[s]);
    } else {
        add(1, song.MeasureCount);
    }
    return order;
}

std::vector<int> PlayingOrderFrom(const Song& song, int from) {
    std::vector<int> order = PlayingOrder(song);
    order.erase(order.begin(), order.begin() + std::clamp<ptrdiff_t>(from, 0, ptrdiff_t(order.size())));
    return order;
}

std::string VoiceStream(const Song& song, int voice, int from) {
    return VoiceStream(song, voice, PlayingOrderFrom(song, from));
}

std::string VoiceStream(const Song& song, int voice, const std::vector<int>& measures) {
    std::string stream;
    for (int m : measures)
        if (m >= 1 && m <= kMeasures) stream += StripMeasure(song.MeasureNotes[voice][m]);
    return stream;
}

std::vector<MeasureStart> MeasureStarts(const Song& song, int from) {
    return MeasureStarts(song, PlayingOrderFrom(song, from));
}

// Voice 1 keeps the time: every voice's measures are complete, so they start
// together unless a measure is over-full. A note tied over a bar line puts
// the bar where its codes before it end.
std::vector<MeasureStart> MeasureStarts(const Song& song, const std::vector<int>& order) {
    std::vector<int> measures;
    std::vector<size_t> offsets;  // where each measure's codes begin in the stream
    std::string stream;
    for (int m : order) {
        if (m < 1 || m > kMeasures) continue;
        measures.push_back(m);
        offsets.push_back(stream.size());
        stream += StripMeasure(song.MeasureNotes[1][m]);
    }
    std::vector<MeasureStart> starts;
    int64_t tick = 0;
    for (size_t pos = 0; pos + 3 <= stream.size();) {
        JoinedNote note = JoinNote(stream, pos);
        int before = 0;  // sixteenths of the note's codes already passed
        for (int c = 0; c < note.codes; ++c) {
            size_t at = pos + 3 * size_t(c);
            while (starts.size() < offsets.size() && offsets[starts.size()] <= at)
                starts.push_back({tick + NoteTicks(before, song.DurationScale), measures[starts.size()]});
            before += ParseNoteCode(stream.substr(at, 3)).length;
        }
        tick += NoteTicks(note.sixteenths, song.DurationScale);
        pos += 3 * size_t(note.codes);
    }
    while (starts.size() < offsets.size()) starts.push_back({tick, measures[starts.size()]});
    return starts;
}

namespace {

// The header, each voice's instrument, and a blank record before the music.
void WriteHeader(const Song& song, int voices, ImageWriter& w) {
    CmfHeader h;
    h.instrumentOffset = kCmfHeaderSize;
    h.musicOffset = uint16_t(kCmfHeaderSize + 16 * (voices + 1));
    // Ticks per quarter note: what a quarter lasts at the song's tempo, so
    // that a reader of the file finds its beat (48 at the default tempo).
    h.ticksPerQuarter = uint16_t(NoteTicks(4, song.DurationScale));
    h.ticksPerSecond = kCmfDefaultTicksPerSecond;
    for (int c = 0; c < voices; ++c) h.channelInUse[c] = 1;
    h.instrumentCount = uint16_t(voices);
    h.tempo = uint16_t(song.Tempo);
    std::vector<CmfInstrument> records;
    for (int v = 1; v <= voices; ++v) {
        const int slot = std::clamp(song.VoiceInstrument[v], 1, 16);
        std::copy_n(song.InstrumentCache[slot], 16, records.emplace_back().begin());
    }
    for (uint8_t b : CmfHeadBytes(h, records)) w.Byte(b);
}

// The voices' notes of the measures, merged into one stream of events in
// time order; it ends with every note ended.
void WriteNotes(const Song& song, int voices, const std::vector<int>& measures, const bool* silent,
                ImageWriter& w) {
    VoiceState vs[kVoices + 1];
    for (int v = 1; v <= voices; ++v) {
        vs[v].stream = VoiceStream(song, v, measures);
        vs[v].active = !vs[v].stream.empty();
    }
    for (int v = 1; v <= voices; ++v) NextNote(song, v, vs[v], silent[v], w);

    for (;;) {
        if (w.full) return;
        int d = -1;
        for (int v = 1; v <= voices; ++v)
            if (vs[v].active && (d < 0 || vs[v].remaining < d)) d = vs[v].remaining;
        if (d < 0) break;
        bool ending[kVoices + 1] = {};
        for (int v = 1; v <= voices; ++v) {
            if (!vs[v].active) continue;
            if (vs[v].remaining == d)
                ending[v] = true;
            else
                vs[v].remaining -= d;
        }
        w.pendingDelta += d;
        for (int v = 1; v <= voices; ++v)
            if (ending[v]) w.Event({0x90 + v - 1, vs[v].key, 0});
        for (int v = 1; v <= voices; ++v) {
            if (!ending[v]) continue;
            vs[v].pos += 3;
            NextNote(song, v, vs[v], silent[v], w);
        }
    }
}

// A loop's notes start afresh: a tie at the end of the measures before it
// does not reach into it, nor its own last tie into its first note.
void WriteMusic(const Song& song, int voices, const ImageMusic& music, ImageWriter& w, CmfBuildResult& r) {
    w.Event({0xB0, 0x67, 0x00});
    for (int c = 0; c < voices; ++c) w.Event({0xC0 + c, c});
    WriteNotes(song, voices, music.measures, music.silent, w);
    if (!music.loop.empty()) {
        r.loopOffset = int32_t(w.pos);
        r.loopTick = w.ticks + w.pendingDelta;
        WriteNotes(song, voices, music.loop, music.silent, w);
        r.loopTicks = w.ticks + w.pendingDelta - r.loopTick;
    }
    w.Event({0xFF, 0x2F});
}

// The title without its four-character extension (a title shorter than that
// is taken whole).
std::string TitleBase(const std::string& title) {
    return title.size() >= 4 ? title.substr(0, title.size() - 4) : title;
}

void ShowIncompleteMeasure(Program& p, int voice, int measure) {
    FillRegion(p, 10, 20, 16, 60, 79);
    DrawBox(p, 10, 20, 16, 60, 2, 79);
    PrintAt(p, "Press Any Key to Continue", 16, 27, 79);
    PrintAt(p, "Checksum Error in Voice # " + NumberText(voice), 12, 28, 78);
    PrintAt(p, "At Measure # " + NumberText(measure), 14, 28, 78);
    while (PollKey(p).empty()) {
    }
}

void ShowTooLarge(Program& p) {
    RestoreWholeScreen(p);
    PrintAt(p, "Song too Long to Convert", 13, 28, 15);
    WaitKeyOrTimeout(p, 3);
}

// Play Voice silenced the other voices only for this image.
void PutPlayVoiceVelocitiesBack(Program& p) {
    if (!p.PlayVoiceActive) return;
    for (int v = 1; v <= kVoices; ++v) p.song.VoiceVelocity[v] = p.SavedVelocities[v];
}

}  // namespace

int NoteTicks(int sixteenths, int durationScale) {
    return RoundHalfEven(sixteenths * durationScale / 10.0);
}

std::string StripMeasure(const std::string& measureText) {
    std::string codes;
    for (size_t i = 0; i < measureText.size(); ++i) {
        char c = measureText[i];
        if (c == ' ' || c == '#' || c == 'b' || c == '%') continue;
        bool tie = c == 'T' || c == 'X' || c == 'Y' || c == 'Z';
        if ((tie || c == 'R') && i + 1 < measureText.size()) {
            char next = measureText[++i];
            if (c == 'R')
                next = '0';
            else if (next >= '1' && next <= '7')
                next = char('A' + (next - '1'));
            codes += next;
            continue;
        }
        if (tie || c == 'R') continue;
        codes += c;
    }
    return codes;
}

ParsedNote ParseNoteCode(const std::string& code) {
    ParsedNote n;
    if (code.size() < 3) return n;
    char first = code[0];
    int octave = 0;
    if (first >= '1' && first <= '7') {
        octave = first - '0';
    } else if (first >= 'A' && first <= 'G') {
        octave = first - 'A' + 1;
        n.tie = true;
    } else {
        n.rest = true;
    }
    int index = 0;
    if (std::isdigit((unsigned char)code[1]) && std::isdigit((unsigned char)code[2]))
        index = (code[1] - '0') * 10 + (code[2] - '0');
    if (index < 1 || index > 96) {
        // A code the editor never writes: it takes no time and sounds nothing.
        n.rest = true;
        n.tie = false;
        return n;
    }
    n.length = NoteDuration(index);
    n.key = n.rest ? (index - 1) % 12 : NoteMidiKey(octave, index);
    return n;
}

CmfBuildResult BuildCmfImage(const Song& song, std::vector<uint8_t>& image, int from) {
    ImageMusic music;
    music.measures = PlayingOrderFrom(song, from);
    return BuildCmfImage(song, image, music);
}

CmfBuildResult BuildCmfImage(const Song& song, std::vector<uint8_t>& image, const ImageMusic& music) {
    std::fill(image.begin(), image.end(), 0);
    CmfBuildResult r;
    const int voices = std::clamp(song.VoicesUsed, 1, kVoices);
    const int measures = std::clamp(song.MeasureCount, 0, kMeasures);
    for (int v = 1; v <= voices; ++v) {
        for (int m = 1; m <= measures; ++m) {
            if (song.MeasureFill[v][m] < song.MeasureLength) {
                r.status = CmfBuildStatus::IncompleteMeasure;
                r.voice = v;
                r.measure = m;
                return r;
            }
        }
    }
    ImageWriter w{image};
    WriteHeader(song, voices, w);
    WriteMusic(song, voices, music, w, r);
    if (w.full) {
        std::fill(image.begin(), image.end(), 0);
        CmfBuildResult tooLarge;
        tooLarge.status = CmfBuildStatus::TooLarge;
        return tooLarge;
    }
    r.length = int32_t(w.pos);
    return r;
}

std::vector<uint8_t> SongConversion(const Song& song) {
    std::vector<uint8_t> image(kCmfImageSize);
    CmfBuildResult r = BuildCmfImage(song, image);
    if (r.status != CmfBuildStatus::Ok) return {0, uint8_t(r.status), uint8_t(r.voice), uint8_t(r.measure)};
    image.resize(size_t(r.length));
    return image;
}

bool SongChangedSinceImage(const Program& p) {
    return p.CmfImageFrom == ImageFrom::Nothing || SongConversion(p.song) != p.ImageSong;
}

CmfBuildStatus ConvertSong(Program& p) {
    if (p.song.MeasureCount == 0) {
        PutPlayVoiceVelocitiesBack(p);
        return CmfBuildStatus::Ok;
    }
    if (MusicStatus(p) != 0) StopMusic(p);
    RecreateCmfImage(p);

    SaveWholeScreen(p);
    FillRegion(p, 10, 20, 16, 60, 31);
    DrawBox(p, 10, 20, 16, 60, 2, 31);
    p.SongTitle = UpperCase(p.SongTitle);
    std::string shown = EndsWith(p.SongTitle, ".SVT") ? p.SongTitle : TitleBase(p.SongTitle) + ".SVT";
    // Names are cut before the box's right frame (column 60).
    PrintAt(p, "Converting " + ShownName(shown, 21), 12, 28, 31);
    PrintAt(p, "To", 13, 39, 31);
    PrintAt(p, ShownName(TitleBase(shown) + ".CMF", 25), 14, 35, 31);
    Flush(p);

    CmfBuildResult r = BuildCmfImage(p.song, p.CmfImage);
    // Back before any message waits: the song keeps its own velocities
    // whenever the program waits.
    PutPlayVoiceVelocitiesBack(p);
    if (r.status == CmfBuildStatus::IncompleteMeasure) ShowIncompleteMeasure(p, r.voice, r.measure);
    if (r.status == CmfBuildStatus::TooLarge) ShowTooLarge(p);
    if (r.status == CmfBuildStatus::Ok) p.CmfLength = r.length;
    RestoreWholeScreen(p);

    if (r.status == CmfBuildStatus::IncompleteMeasure) {
        GoToMeasure(p, r.voice, r.measure);
    } else {
        p.CursorRow = 7;
        p.CursorColumn = 7;
    }
    if (r.status == CmfBuildStatus::Ok) {
        // Made with Play Voice's velocities, the image is still the song's.
        p.CmfImageFrom = ImageFrom::Song;
        p.ImageSong = SongConversion(p.song);
        p.ImageMeasures = MeasureStarts(p.song);
    }
    if (p.PlayVoiceActive && r.status == CmfBuildStatus::Ok) PlayCmfImage(p);
    return r.status;
}
