// Scores from notation programs (MusicXML: .musicxml, .xml, and the
// compressed .mxl) read as the same list of notes as a MIDI file's, with
// what a score writes beside: each note's spelling and tie, its rests.
#pragma once

#include <string>
#include <vector>

#include "import/music_events.h"

// The score's parts, each of its voices on each staff a part of its own;
// grace and cue notes, and the pickup measure's missing time, said in report.
MusicRead ReadScoreMusic(const std::string& bytes, bool compressed, std::vector<std::string>& report);

// The General MIDI program (1-128) an instrument's name or sound suggests
// ("Alto Sax", "wind.flutes.flute"); 0 for none.
int ProgramOfInstrumentName(const std::string& name);
