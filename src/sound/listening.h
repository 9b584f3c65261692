// What is heard: the song converted for listening, with the voices muted or
// soloed left silent, from a place of the playing order or as a loop of
// measures. Mute and solo are the program's, not the song's: the song file,
// undo, the CMF image and every export are as if nothing were muted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MeasureStart;
struct MusicMap;
struct MusicPlaying;
struct Program;

// Music of the song to start: `measures` in turn, then `loop` over and over.
struct Listening {
    std::vector<int> measures;
    std::vector<int> loop;
    int voiceAlone = 0;  // Play Voice's voice; 0: every voice may be heard
};

// (Whether a voice is heard, and the voice heard alone: score/song_model.h.)
bool EveryVoiceHeard(const Program& p);
// No voice of the song is heard (with voiceAlone, that voice is not).
bool NothingHeard(const Program& p, int voiceAlone = 0);
// What the title area says of it: "Solo voice 3", "Muted voices 2 4",
// "All voices muted", or "" while every voice is heard.
std::string ListeningText(const Program& p);
// Every voice heard again: a new song.
void HearEveryVoice(Program& p);

// Alt+M: the current voice muted, or heard again. Alt+S: the current voice
// alone, or, when it is heard alone already, every voice again.
void ToggleMute(Program& p);
void ToggleSolo(Program& p);
// After a change of them: music of the song playing has it from a coming
// measure (and says so when nothing is heard any more).
void ListeningChanged(Program& p);

// Converts the music for listening and starts it, shown as it plays; false,
// with nothing started, when the song cannot be converted.
bool StartListening(Program& p, const Listening& l);
// The music of the song playing converted again as it is to be heard now,
// to take over at the start of a coming measure.
void ListenAgain(Program& p);

// The main loop shows music that has just started, with its measures.
void ShowMusic(Program& p, bool fromSong, const MusicMap& map);
// The measures of music started at tick 0 that plays them in turn.
MusicMap MapOf(const std::vector<MeasureStart>& measures);
// The measure heard at a tick of the music playing; 0 before its first.
int MeasureHeard(const MusicPlaying& m, int64_t tick);
