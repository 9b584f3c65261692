#include "sound/playback.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cmf/conversion.h"
#include "program.h"
#include "score/song_model.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"
#include "sound/listening.h"
#include "sound/sound_driver.h"

namespace {

constexpr int kBasePort = 0x220;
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
// A muted voice's notes are not heard as they are written either.
void SoundPreview(Program& p, int octave, int noteIndex, void (*wait)(Program&, double)) {
    double seconds = PreviewSeconds(NoteDuration(noteIndex));
    if (seconds == 0 || !VoiceHeard(p, p.CurrentVoice)) return;  // not a note code, or not heard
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

// Space and L: the song converted first when it has changed, the cursor left
// where the user had it (unless it went to a short measure the conversion
// refused).
bool SongReadyHere(Program& p) {
    PreviewOff(p);
    if (!CheckSoundHardware(p)) return false;
    const int row = p.CursorRow, column = p.CursorColumn;
    bool atFault = false;
    const bool ready = ImageOfSongNow(p, atFault);
    if (!atFault) p.CursorRow = row, p.CursorColumn = column;
    return ready;
}

// Music of the song that will not convert: the conversion says why (when the
// image is a loaded CMF file, nothing has said it yet).
void StartOrSayWhy(Program& p, const Listening& l) {
    if (!StartListening(p, l)) ConvertSong(p);
}

}  // namespace

void ShowNotice(Program& p, const std::string& text) {
    SaveWholeScreen(p);
    PrintAt(p, text, 13, 25, 15);
    WaitKeyOrTimeout(p, 3);
    RestoreWholeScreen(p);
}

bool CheckSoundHardware(Program& p) {
    SetBasePort(p, kBasePort);
    if (DetectCard(p) < 5) {
        ShowNotice(p, "Can Not Find SOUND BLASTER CARD");
        return false;
    }
    if (FindDriver(p) == 0) {
        ShowNotice(p, "SBFMDRV driver not installed");
        return false;
    }
    return true;
}

// With voices muted the song's image is not what is heard: the music heard
// is converted from the song (a loaded CMF file plays as it is).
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
    const bool fromSong = p.CmfImageFrom == ImageFrom::Song;
    if (fromSong && !EveryVoiceHeard(p)) return StartOrSayWhy(p, Listening{PlayingOrder(p.song), {}, 0});
    PlayCmfImage(p);
    // Measured on the song as it is now: another sequence may give the same
    // music, and so the same image, from other measures.
    ShowMusic(p, fromSong, MapOf(fromSong ? MeasureStarts(p.song) : std::vector<MeasureStart>{}));
}

void PlayFromHere(Program& p, int measure) {
    if (MusicStatus(p) != 0) {
        StopMusic(p);
        p.PlayVoiceActive = false;
        return;
    }
    if (!SongReadyHere(p)) return;
    std::vector<int> order = PlayingOrder(p.song);
    auto place = std::find(order.begin(), order.end(), measure);
    if (place == order.end()) return Beep(p);  // a measure the song does not play
    StartOrSayWhy(p, Listening{std::vector<int>(place, order.end()), {}, 0});
}

bool Looping(Program& p) { return MusicStatus(p) != 0 && p.Music.on && p.Music.loopFirst > 0; }

void LoopOrStop(Program& p, int first, int last) {
    if (Looping(p)) {
        StopMusic(p);
        p.PlayVoiceActive = false;
        return;
    }
    if (!SongReadyHere(p)) return;
    last = std::min(last, p.song.MeasureCount);
    if (first < 1 || first > last) return Beep(p);
    Listening l;
    for (int m = first; m <= last; ++m) l.loop.push_back(m);
    StartOrSayWhy(p, l);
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
    if (!end.started) return;
    // The image is the voice alone; muted, it is not heard at all.
    if (!VoiceHeard(p, p.CurrentVoice)) {
        StartListening(p, Listening{PlayingOrder(p.song), {}, p.CurrentVoice});
        return;
    }
    ShowMusic(p, true, MapOf(p.ImageMeasures));
    p.Music.voiceAlone = p.CurrentVoice;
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
