// Compressed MusicXML (.mxl): a zip archive whose META-INF/container.xml
// names the score inside it. Bytes in and out; errors are values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The archive of one score: "mimetype" first and stored, then
// META-INF/container.xml and the score as score.musicxml, compressed.
// Empty, with error set, when the archive cannot be made.
std::vector<uint8_t> MxlFileBytes(const std::string& scoreText, std::string& error);

struct MxlRead {
    bool ok = false;
    std::string reason;  // one line, when refused
    std::string scoreText;
};

// The score the container names first. An archive that is no zip, one
// without META-INF/container.xml, one whose container names no score or a
// score it lacks, and a score larger than 64 MB are refused.
MxlRead ReadMxlFile(const std::string& bytes);
