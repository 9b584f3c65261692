// The song-file reader: any bytes as a song file, loaded with File > Load.
// A song that loads must be one the model can hold, must come back the same
// after a save and a load, and must convert or be refused for a reason.
#include <cstring>
#include <string>
#include <vector>

#include "cmf/conversion.h"
#include "files/song_file.h"
#include "fuzz_fixture.h"
#include "score/song_model.h"
#include "screen/keyboard_mouse.h"
#include "shell/startup.h"

namespace {

constexpr int kLongestMeasure = 16;  // 4/4; no signature has more sixteenths

// Both ends count as inside, and a low above high accepts nothing.
bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// Sixteenths of a measure text, or -1 when a slot holds no note code.
int Sixteenths(const std::string& text) {
    int sum = 0;
    // The text is read in slots of four characters, and a tail shorter than four would be passed
    // over; CheckSong therefore checks the text's length before it calls this.
    for (size_t at = 0; at + 4 <= text.size(); at += 4) {
        const char* code = text.c_str() + at;
        if (std::memcmp(code, "    ", 4) == 0) continue;
        if (!std::strchr(" #b%TZYXR", code[0]) || !InRange(code[1], '1', '7')) return -1;
        if (!InRange(code[2], '0', '9') || !InRange(code[3], '0', '9')) return -1;
        // The last two digits are one decimal index: " 452" has 4 as its second character and
        // gives 5 * 10 + 2 = 52.
        const int duration = NoteDuration((code[2] - '0') * 10 + (code[3] - '0'));
        // An index without a duration makes the whole text invalid. The -1 cannot slip through
        // CheckSong, which wants the sum equal to the fill and the fill at least 0.
        if (duration == 0) return -1;
        sum += duration;
    }
    return sum;
}

// The rules here are looser than for an imported song: a loaded one may have no measures, silent
// voices and measures that are not full. A broken rule aborts at once, so each range check also
// guards the lookups after it that use the value as an index.
void CheckSong(const Program& p) {
    FUZZ_CHECK(InRange(p.song.VoicesUsed, 1, kVoices));
    FUZZ_CHECK(InRange(p.song.MeasureCount, 0, kMeasures));
    FUZZ_CHECK(InRange(p.LastPage, 1, 20));
    FUZZ_CHECK(InRange(p.CurrentOctave, 1, 7));
    FUZZ_CHECK(InRange(p.song.SignatureIndex, 1, 4));
    static const int kLengths[] = {16, 12, 12, 8};
    FUZZ_CHECK(p.song.MeasureLength == kLengths[p.song.SignatureIndex - 1]);
    FUZZ_CHECK(InRange(p.song.Tempo, 10, 230));
    FUZZ_CHECK(InRange(p.song.DurationScale, 10, 230));
    FUZZ_CHECK(InRange(p.song.SequenceCount, 0, 12));
    for (int s = 1; s <= 12; ++s) {
        // Entries past the count must be 0 at both ends: with a count of 3, entries 4 to 12 hold
        // nothing. Entries in use may hold 0 as well.
        const int high = s <= p.song.SequenceCount ? kMeasures : 0;
        FUZZ_CHECK(InRange(p.song.SequenceFrom[s], 0, high));
        FUZZ_CHECK(InRange(p.song.SequenceTo[s], 0, high));
    }
    for (int v = 1; v <= kVoices; ++v) {
        FUZZ_CHECK(InRange(p.song.VoiceVelocity[v], 0, 127));
        FUZZ_CHECK(InRange(p.song.VoiceInstrument[v], 1, 16));
        FUZZ_CHECK(p.song.VoiceInstrumentName[v] == p.song.InstrumentNames[p.song.VoiceInstrument[v]]);
        for (int m = 1; m <= kMeasures; ++m) {
            const std::string& text = p.song.MeasureNotes[v][m];
            const int fill = p.song.MeasureFill[v][m];
            // Cells outside the song's voices and measures must be blank, so nothing from an
            // earlier song stays behind in them.
            if (v > p.song.VoicesUsed || m > p.song.MeasureCount) {
                FUZZ_CHECK(text.empty() && fill == 0);
                continue;
            }
            FUZZ_CHECK(text.size() == size_t(kMeasureTextLength));
            FUZZ_CHECK(Sixteenths(text) == fill);
            FUZZ_CHECK(InRange(fill, 0, kLongestMeasure));
        }
    }
    FUZZ_CHECK(p.CurrentVoice == 1 && p.CurrentMeasure == 1 && p.CurrentPage == 1);
    FUZZ_CHECK(p.SongSaved);
}

// Everything the song file holds is the same in both programs.
void CheckSameSong(const Program& p, const Program& q) {
    FUZZ_CHECK(p.song.VoicesUsed == q.song.VoicesUsed && p.song.MeasureCount == q.song.MeasureCount);
    FUZZ_CHECK(p.LastPage == q.LastPage && p.CurrentOctave == q.CurrentOctave);
    FUZZ_CHECK(p.song.SignatureIndex == q.song.SignatureIndex);
    FUZZ_CHECK(p.song.Tempo == q.song.Tempo && p.song.DurationScale == q.song.DurationScale);
    FUZZ_CHECK(p.song.SequenceCount == q.song.SequenceCount);
    for (int s = 1; s <= 12; ++s)
        FUZZ_CHECK(p.song.SequenceFrom[s] == q.song.SequenceFrom[s] && p.song.SequenceTo[s] == q.song.SequenceTo[s]);
    for (int v = 1; v <= kVoices; ++v) {
        FUZZ_CHECK(p.song.VoiceInstrument[v] == q.song.VoiceInstrument[v]);
        // Velocity is compared just for the voices in use, while the instrument above must match
        // for every voice.
        if (v <= p.song.VoicesUsed) FUZZ_CHECK(p.song.VoiceVelocity[v] == q.song.VoiceVelocity[v]);
        for (int m = 1; m <= kMeasures; ++m)
            FUZZ_CHECK(p.song.MeasureNotes[v][m] == q.song.MeasureNotes[v][m] && p.song.MeasureFill[v][m] == q.song.MeasureFill[v][m]);
    }
    for (int k = 0; k < 7; ++k) FUZZ_CHECK(p.song.KeySharp[k] == q.song.KeySharp[k] && p.song.KeyFlat[k] == q.song.KeyFlat[k]);
}

void CheckConversion(const Program& p) {
    std::vector<uint8_t> image(kCmfImageSize);
    const CmfBuildResult r = BuildCmfImage(p.song, image);
    // This refusal must name a real cell, and its range is checked before it indexes the fills. A
    // fill of 12 in a measure of 16 justifies it; a full measure does not.
    if (r.status == CmfBuildStatus::IncompleteMeasure) {
        FUZZ_CHECK(InRange(r.voice, 1, p.song.VoicesUsed) && InRange(r.measure, 1, p.song.MeasureCount));
        FUZZ_CHECK(p.song.MeasureFill[r.voice][r.measure] < p.song.MeasureLength);
    }
    if (r.status == CmfBuildStatus::Ok) {
        FUZZ_CHECK(InRange(r.length, 0x30, kCmfImageSize));
        FUZZ_CHECK(std::memcmp(image.data(), "CTMF", 4) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartedWithFile run("FUZZ.SVT", data, size);
    host::ScriptHost& h = run.h;
    Program& p = run.p;
    if (!fuzz::LoadOnlySongFile(p, h, "FUZZ.SVT")) return 0;
    CheckSong(p);

    // File > Save as ROUND, then the saved file alone is loaded afresh.
    FUZZ_CHECK(fuzz::SaveSongAs(p, h, "ROUND"));
    // LoadOnlySongFile presses Enter once in the picker, so ROUND.SVT has to be the only song file
    // left.
    std::remove("FUZZ.SVT");
    // A second program starts with none of the first one's memory, so a value the save left out
    // shows up as a difference.
    host::ScriptHost h2;
    Program q{h2};
    Startup(q);
    FUZZ_CHECK(fuzz::LoadOnlySongFile(q, h2, "ROUND.SVT"));
    CheckSameSong(p, q);

    CheckConversion(p);
    return 0;
}
