// The song as a MusicXML score for notation programs: one part per voice,
// its notes as the editor writes them, measures 1 to MeasureCount as they
// stand (the sequence is not played out).
#pragma once

#include <string>

struct Program;
struct Score;

// The song's score: every measure complete, a short one filled with rests.
Score SongScore(const Program& p);
// Its MusicXML 4.0 text.
std::string SongMusicXml(const Program& p);
