// Conversion and rendering from the command line: the input is loaded as the
// File menu loads it, converted as Convert File converts it, and written as
// Save CMF File writes it, rendered as Play plays it (its sound, or the
// chip's register writes as a VGM file), or written as a Standard MIDI File.
// Written as a MusicXML score (plain or compressed) of the song.
// A MIDI or MusicXML input (and a CMF input with import) is made a song
// first, as the editor imports it; a .svt output is the song file of an
// imported input.
// Nothing is drawn; messages, and what an import changed, go to stderr.
#pragma once

#include <string>
#include <vector>

struct Program;
namespace host {
class BatchHost;
}

constexpr double kDefaultMaxSeconds = 600;

struct ExportRequest {
    std::string input;                 // a .SVT song, a .CMF, .MID, .MUSICXML, .XML or .MXL file
    std::vector<std::string> outputs;  // .cmf, .wav, .mid, .vgm, .musicxml, .xml, .mxl or .svt, by their extensions
    bool import = false;               // a .CMF input is made a song for every output
    double maxSeconds = kDefaultMaxSeconds;  // of a WAV or VGM rendering
};

enum class ExportKind { None, Song, Cmf, Wav, Midi, Vgm, MusicXml, Mxl };
// The kind a file name's extension names, in any case.
ExportKind KindOfName(const std::string& name);

// Runs every export of the request over a program on the batch host.
// Returns the exit status: 0, or 1 after a message on stderr.
int RunExports(Program& p, host::BatchHost& batch, const ExportRequest& request);
