// Files brought in as songs: Standard MIDI Files, CMF files and MusicXML
// scores, read as the same events and made into the song through the
// model's own operations.
#pragma once

#include <string>
#include <vector>

#include "disk/dos_files.h"

struct Program;

enum class ImportKind { None, Midi, Cmf, MusicXml, Mxl };
// .mid or .midi: MIDI; .cmf: CMF; .musicxml or .xml: MusicXML; .mxl: compressed
// MusicXML; by the extension in any case.
ImportKind ImportKindOfName(const std::string& name);
// Files that only ever come in as a new song (MIDI and MusicXML); a CMF file
// is loaded to play unless it is asked to be imported.
bool ImportedAlways(ImportKind kind);

struct ImportResult {
    int dosError = 0;     // the file could not be read: its DOS error number
    std::string refusal;  // the file holds no music the program reads: why, in one line
    std::vector<std::string> report;  // what was made, then every change to fit the model
    bool Ok() const { return dosError == 0 && refusal.empty(); }
};

// Reads the file and makes its music the song in memory. A file that fails
// leaves the song as it was.
ImportResult ImportFile(Program& p, const FileName& name, ImportKind kind);

// The title of a song made from a file: its name without the extension, in
// upper case, with ".SVT".
std::string ImportedTitle(const std::string& fileName);

// In the editor: the file's music as a new, unsaved song titled after the
// file, then the report in a message box that any key closes; a file that
// fails shows the load error box, changes nothing and gives false.
bool ImportInEditor(Program& p, const FileName& name, ImportKind kind);
// The report box.
void ShowImportReport(Program& p, const std::vector<std::string>& report);
