// The import: any bytes as a MIDI file, a CMF file and a MusicXML score,
// plain and compressed. Refused, the song
// in memory is as it was; imported, it is a song the model holds: voices and
// measures within their limits, every measure complete, its song file
// read back as the same song, and it converts to CMF unless it is too large.
#include <string>
#include <vector>

#include "cmf/conversion.h"
#include "files/song_file.h"
#include "fuzz_fixture.h"
#include "import/import.h"
#include "score/song_model.h"

namespace {

void CheckSong(Program& p) {
    FUZZ_CHECK(p.song.VoicesUsed >= 1 && p.song.VoicesUsed <= kVoices);
    FUZZ_CHECK(p.song.MeasureCount >= 1 && p.song.MeasureCount <= kMeasures);
    FUZZ_CHECK(p.song.Tempo >= 10 && p.song.Tempo <= 230 && p.song.DurationScale == 240 - p.song.Tempo);
    static const int kLengths[] = {16, 12, 12, 8};  // 4/4, 3/4, 6/8, 2/4
    FUZZ_CHECK(p.song.SignatureIndex >= 1 && p.song.SignatureIndex <= 4);
    FUZZ_CHECK(p.song.MeasureLength == kLengths[p.song.SignatureIndex - 1]);
    // One key signature: no letter both sharp and flat.
    for (int k = 0; k < 7; ++k) FUZZ_CHECK(!(p.song.KeySharp[k] && p.song.KeyFlat[k]));
    for (int v = 1; v <= kVoices; ++v)
        for (int m = 1; m <= kMeasures; ++m)
            if (v > p.song.VoicesUsed || m > p.song.MeasureCount)
                FUZZ_CHECK(p.song.MeasureNotes[v][m].empty() && p.song.MeasureFill[v][m] == 0);
    for (int v = 1; v <= p.song.VoicesUsed; ++v) {
        FUZZ_CHECK(p.song.VoiceInstrument[v] >= 1 && p.song.VoiceInstrument[v] <= 16);
        FUZZ_CHECK(p.song.VoiceVelocity[v] >= 1 && p.song.VoiceVelocity[v] <= 127);
        for (int m = 1; m <= p.song.MeasureCount; ++m) {
            const std::string& text = p.song.MeasureNotes[v][m];
            FUZZ_CHECK(text.size() == size_t(kMeasureTextLength));
            int sum = 0;
            for (int slot = 1; slot <= kSlots; ++slot) {
                const std::string code = SlotCode(text, slot);
                if (code != "    ") sum += NoteDuration(CodeIndex(code));
            }
            FUZZ_CHECK(sum == p.song.MeasureFill[v][m] && sum == p.song.MeasureLength);
        }
    }
    const std::string bytes = SongFileBytes(p);
    FUZZ_CHECK(ReadSongText(p, bytes));
    FUZZ_CHECK(SongFileBytes(p) == bytes);
    // Complete measures convert: only a song too large for the image may not.
    std::vector<uint8_t> image(kCmfImageSize);
    FUZZ_CHECK(BuildCmfImage(p.song, image).status != CmfBuildStatus::IncompleteMeasure);
}

void ImportAs(Program& p, ImportKind kind) {
    const std::string before = SongFileBytes(p);
    ImportResult r;
    FUZZ_CHECK(fuzz::Completes([&] { r = ImportFile(p, FileName("FUZZ.MID"), kind); }));
    if (r.Ok()) {
        FUZZ_CHECK(!r.report.empty());
        CheckSong(p);
    } else {
        FUZZ_CHECK(r.report.empty());
        FUZZ_CHECK(SongFileBytes(p) == before);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartedWithFile run("FUZZ.MID", data, size);
    ImportAs(run.p, ImportKind::Midi);
    ImportAs(run.p, ImportKind::Cmf);
    ImportAs(run.p, ImportKind::MusicXml);
    ImportAs(run.p, ImportKind::Mxl);
    return 0;
}
