#include "files/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "disk/dos_files.h"
#include "host/files/posix_files.h"
#include "program.h"
#include "screen/dialogs.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"

namespace {

constexpr const char* kSettingsFile = "stavit.set";
constexpr int kFieldWidth = 41;
// The field's cells inside the frame, columns 36-77.
constexpr int kFieldRoom = 42;

struct Location {
    std::string Program::*value;
    Program::RealLocation Program::*real;
    const char* marker;
    const char* prompt;
};

const Location kLocations[3] = {
    {&Program::SongPath, &Program::SongPathName, "*.SVT", "Input Drive/Path for SVT Files "},
    {&Program::CmfPath, &Program::CmfPathName, "*.CMF", "Input Drive/Path for CMF Files "},
    {&Program::SbiPath, &Program::SbiPathName, "*.SBI", "Input Drive/Path for SBI Files "},
};

const Location& LocationOf(const std::string Program::*value) {
    for (const Location& l : kLocations)
        if (l.value == value) return l;
    return kLocations[0];
}

// The location with its own system name, while it is the text that name was
// given for.
FileName LocationName(const Program& p, const Location& l) {
    const Program::RealLocation& real = p.*l.real;
    return {p.*l.value, real.shown == p.*l.value ? real.system : ""};
}

bool IsMarker(const std::string& value, const std::string& marker) {
    return value.empty() || std::equal(value.begin(), value.end(), marker.begin(), marker.end(),
                                       [](char a, char b) { return std::toupper((unsigned char)a) == b; });
}

// A location ends in a separator: the one it was written with, "/" when it
// has none.
std::string WithSeparator(const std::string& value, const std::string& marker) {
    if (IsMarker(value, marker) || value.back() == '\\' || value.back() == '/') return value;
    const size_t last = value.find_last_of("/\\");
    return value + (last == std::string::npos ? '/' : value[last]);
}

void UseMarkers(Program& p) {
    for (const Location& l : kLocations) {
        p.*l.value = l.marker;
        p.*l.real = {};
    }
}

// The three lines of the file, or false when it has fewer or holds bytes no
// location can (a file not written by this program).
bool ReadSettingsLines(Program& p, std::vector<std::string>& values) {
    // Three locations of the longest the system takes.
    const std::string text = ReadFileText(p, kSettingsFile, 3 * long(host::LongestPath() + 2));
    if (text.empty()) return false;
    size_t pos = 0;
    while (values.size() < 3 && pos < text.size()) {
        size_t end = std::min(text.find('\n', pos), text.size());
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = line.substr(0, line.find(','));
        line.erase(0, std::min(line.find_first_not_of(' '), line.size()));
        if (std::any_of(line.begin(), line.end(), [](char c) { return (unsigned char)c < 32 || c == 127; }))
            return false;
        values.push_back(line);
    }
    return values.size() == 3;
}

// The file holds locations as the system names them (UTF-8).
void WriteSettings(Program& p) {
    std::string text;
    for (const Location& l : kLocations) {
        const FileName location = LocationName(p, l);
        text += (location.system.empty() ? host::SystemText(location.text) : location.system) + "\r\n";
    }
    WriteFileBlock(p, kSettingsFile, reinterpret_cast<const uint8_t*>(text.data()), 1, int(text.size()));
    if (DosErrorPending(p)) throw RunTimeError{DosErrorNumber(p)};
}

}  // namespace

std::string LocatedName(const std::string& location, const std::string& marker,
                        const std::string& name) {
    return IsMarker(location, marker) ? name : location + name;
}

std::string LocatedMask(const std::string& location, const std::string& marker) {
    return IsMarker(location, marker) ? marker : location + marker;
}

FileName LocatedFile(const Program& p, const std::string Program::*location, const std::string& name) {
    const Location& l = LocationOf(location);
    return IsMarker(p.*location, l.marker) ? FileName{name} : Within(LocationName(p, l), name);
}

FileName LocatedFiles(const Program& p, const std::string Program::*location) {
    return LocatedFile(p, location, LocationOf(location).marker);
}

void PlaceLocation(Program& p, const std::string Program::*location, const std::string& shown,
                   const std::string& system) {
    const Location& l = LocationOf(location);
    p.*l.value = shown;
    // A location the system spells as its text keeps the separators it was
    // written with.
    p.*l.real = host::SystemName(shown) == system ? Program::RealLocation{} : Program::RealLocation{shown, system};
}

void ReadSettings(Program& p) {
    UseMarkers(p);
    if (!FileExists(p, kSettingsFile)) return;
    // A settings file that cannot be read as three locations leaves the
    // current directory for all three: the program starts all the same.
    std::vector<std::string> values;
    if (!ReadSettingsLines(p, values)) return;
    for (int i = 0; i < 3; ++i) {
        const Location& l = kLocations[i];
        if (values[i].empty()) {
            p.*l.value = l.marker;
            continue;
        }
        // Shown in the code page; a location the code page cannot spell
        // keeps its own name for the system, and is shown as the system
        // names it: that is what Set Paths writes back, so it reads the same.
        const std::string system = host::SystemPath(WithSeparator(values[i], l.marker));
        const std::string shown = WithSeparator(host::ShownText(values[i]), l.marker);
        PlaceLocation(p, l.value, host::SystemName(shown) == system ? shown : host::ShownText(system), system);
    }
}

namespace {

// One location's line of the Set Paths frame; false when left with Esc.
bool EditLocation(Program& p, const Location& l) {
    PrintAt(p, l.prompt, 13, 4, 15);
    std::string& value = p.*l.value;
    int result = kFieldAccepted;
    std::string text;
    do {
        PlaceCursor(p, 13, 36);
        text = value;
        if (text.size() < size_t(kFieldWidth)) text.resize(kFieldWidth, ' ');
        InputField(p, text, result, 15, kFieldRoom, host::LongestPath());
        text = Trim(text);
    } while (result == kFieldAccepted && text.empty());
    if (result == kFieldCancelled) return false;
    value = WithSeparator(text, l.marker);
    return true;
}

void DrawSetPathsFrame(Program& p) {
    int bottom = 15;
    DialogFrame(p, 11, 2, bottom, 78, 15, 10, "Set Paths", "ESC to EXIT");
}

}  // namespace

void SetPaths(Program& p) {
    DrawSetPathsFrame(p);
    for (const Location& l : kLocations)
        if (!EditLocation(p, l)) break;
    WriteSettings(p);
}

bool AskLocation(Program& p, const std::string Program::*location) {
    DrawSetPathsFrame(p);
    return EditLocation(p, LocationOf(location));
}
