#include "sound/playback.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cmf/conversion.h"
#include "program.h"
#include "score/song_model.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"
#include "sound/sound_driver.h"

namespace {

constexpr int kBasePort = 0x220;
void HardwareNotice(Program& p, const std::string& text) {
    SaveWholeScreen(p);
    PrintAt(p, text, 13, 25, 15);
    WaitKeyOrTimeout(p, 3);
    RestoreWholeScreen(p);
}

void PreviewOff(Program& p) {
    if (!p.SoundOn) return;
    p.SoundOn = false;
    FmReset(p);
}

// Seconds a previewed note sounds, by its length in sixteenths; the shortest
// two are held a little longer than their share so that they are heard.
double PreviewSeconds(int sixteenths) {
    switch (sixteenths) {
        case 16: return 2.0;
        case 12: return 1.5;
        case 8: return 1.0;
        case 6: return 0.75;
        case 4: return 0.5;
        case 3: return 0.4;
        case 2: return 0.25;
        case 1: return 0.15;
        default: return 0;
    }
}

// The note on channel 0 in the current voice's instrument, held by the wait.
void SoundPreview(Program& p, int octave, int noteIndex, void (*wait)(Program&, double)) {
    double seconds = PreviewSeconds(NoteDuration(noteIndex));
    if (seconds == 0) return;  // not a note code
    int key = NoteMidiKey(octave, noteIndex);
    int program = p.song.VoiceInstrument[p.CurrentVoice] - 1;
    FmSetInstrumentTable(p);
    FmProgramChange(p, 0, program > 0 ? program : 0);
    FmNoteOn(p, 0, key, 100);
    wait(p, seconds);
    FmNoteOff(p, 0, key, 100);
}

// Play Voice puts the velocities back however it ends, a thrown error
// included; it stays active only when its own image started. (Music still
// playing from an earlier Play does not count: a later Convert would bring
// back velocities set aside long before.)
struct PlayVoiceEnd {
    Program& p;
    bool started = false;
    ~PlayVoiceEnd() {
        for (int v = 1; v <= kVoices; ++v) p.song.VoiceVelocity[v] = p.SavedVelocities[v];
        if (!started) p.PlayVoiceActive = false;
    }
};

// The main loop shows where music that has just started is, and turns the
// pages with it.
void ShowMusic(Program& p, bool fromSong, const std::vector<MeasureStart>& measures) {
    p.Music = MusicPlaying{};
    p.Music.on = MusicStatus(p) != 0;
    p.Music.fromSong = fromSong;
    p.Music.measures = measures;
    p.Music.measureCount = p.song.MeasureCount;
    p.Music.follow = true;
}

// The image is what the song gives now, converted first (with the Converting
// box) when the song changed since it was made, or since a CMF file was
// loaded. False when nothing can play: a song the conversion refused with its
// message (atFault: for a short measure, which the cursor is now on), or one
// whose measures are all gone since its image was made. An image made from
// neither (all zero) plays as it is while the song is empty.
bool ImageOfSongNow(Program& p, bool& atFault) {
    atFault = false;
    if (!SongChangedSinceImage(p)) return true;
    if (p.song.MeasureCount == 0) return p.CmfImageFrom == ImageFrom::Nothing;
    atFault = ConvertSong(p) == CmfBuildStatus::IncompleteMeasure;
    return p.CmfImageFrom == ImageFrom::Song;
}

}  // namespace

bool CheckSoundHardware(Program& p) {
    SetBasePort(p, kBasePort);
    if (DetectCard(p) < 5) {
        HardwareNotice(p, "Can Not Find SOUND BLASTER CARD");
        return false;
    }
    if (FindDriver(p) == 0) {
        HardwareNotice(p, "SBFMDRV driver not installed");
        return false;
    }
    return true;
}

void Play(Program& p) {
    PreviewOff(p);
    bool atFault = false;
    const bool ready = CheckSoundHardware(p) && ImageOfSongNow(p, atFault);
    // Back to row 7, column 7 as after other menu items, unless the cursor
    // went to a short measure.
    if (!atFault) {
        p.CursorRow = 7;
        p.CursorColumn = 7;
    }
    if (!ready) return;
    PlayCmfImage(p);
    // Measured on the song as it is now: another sequence may give the same
    // music, and so the same image, from other measures.
    const bool fromSong = p.CmfImageFrom == ImageFrom::Song;
    ShowMusic(p, fromSong, fromSong ? MeasureStarts(p.song) : std::vector<MeasureStart>{});
}

void PlayFromHere(Program& p, int measure) {
    if (MusicStatus(p) != 0) {
        StopMusic(p);
        p.PlayVoiceActive = false;
        return;
    }
    PreviewOff(p);
    if (!CheckSoundHardware(p)) return;
    // A conversion on the way leaves the cursor where the user had it.
    const int row = p.CursorRow, column = p.CursorColumn;
    bool atFault = false;
    const bool ready = ImageOfSongNow(p, atFault);
    if (!atFault) p.CursorRow = row, p.CursorColumn = column;
    if (!ready) return;
    std::vector<int> order = PlayingOrder(p.song);
    auto place = std::find(order.begin(), order.end(), measure);
    if (place == order.end()) return Beep(p);  // a measure the song does not play
    const int from = int(place - order.begin());
    std::vector<uint8_t> image(kCmfImageSize);
    if (BuildCmfImage(p.song, image, from).status != CmfBuildStatus::Ok) {
        // The image is a loaded CMF file and the song cannot be converted:
        // the conversion says why.
        ConvertSong(p);
        return;
    }
    PlayCmfImage(p, image);
    ShowMusic(p, true, MeasureStarts(p.song, from));
}

void PlayVoice(Program& p) {
    // The card is looked for before the velocities are set aside: while the
    // notice waits, the song (and its recovery copy) keeps its own.
    PreviewOff(p);
    if (!CheckSoundHardware(p)) {
        p.PlayVoiceActive = false;
        return;
    }
    p.PlayVoiceActive = true;
    for (int v = 1; v <= kVoices; ++v) {
        p.SavedVelocities[v] = p.song.VoiceVelocity[v];
        if (v != p.CurrentVoice) p.song.VoiceVelocity[v] = 0;
    }
    PlayVoiceEnd end{p};
    ConvertSong(p);  // which starts the music at its end
    // A conversion that ran and was refused leaves the image all zero; with no
    // measures it does not run at all.
    end.started = p.song.MeasureCount > 0 && p.CmfImage[0] == 'C' && MusicStatus(p) != 0;
    if (end.started) ShowMusic(p, true, p.ImageMeasures);
}

void PausePlay(Program& p) {
    if (MusicStatus(p) == 0) return;
    PauseMusic(p);
    p.Music.paused = true;
}

void ResumePlay(Program& p) {
    if (MusicStatus(p) == 0) return;
    ResumeMusic(p);
    p.Music.paused = false;
}

void ChangeVelocity(Program& p, int voice, int velocity) {
    p.song.VoiceVelocity[voice] = velocity;
    if (p.PlayVoiceActive) p.SavedVelocities[voice] = velocity;
}

void QuitPlay(Program& p) {
    if (MusicStatus(p) != 0) StopMusic(p);
    p.PlayVoiceActive = false;
    p.CursorRow = 7;
    p.CursorColumn = 7;
}

void ToggleSound(Program& p) {
    if (p.SoundOn) return PreviewOff(p);
    if (MusicStatus(p) != 0) StopMusic(p);
    if (!CheckSoundHardware(p)) return;
    FmInit(p);
    p.SoundOn = true;
}

void PollMusicStatus(Program& p) {
    if (MusicStatus(p) != 0) return;
    p.PlayVoiceActive = false;
    p.Music.on = false;
}

void PreviewNote(Program& p, int octave, int noteIndex) { SoundPreview(p, octave, noteIndex, Pause); }

void PreviewTypedNote(Program& p, int octave, int noteIndex) {
    SoundPreview(p, octave, noteIndex, PauseUntilKey);
}
