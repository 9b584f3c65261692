#pragma once

#include <string>

#include "disk/dos_files.h"

struct Program;

// Start-up reading of "stavit.set" (markers when it does not exist).
void ReadSettings(Program& p);
void SetPaths(Program& p);
// The one location's line of Set Paths, for this run only (the settings file
// stays as it is); false when left with Esc.
bool AskLocation(Program& p, const std::string Program::*location);
// A file name with a location: the name alone for the marker, else value + name.
std::string LocatedName(const std::string& location, const std::string& marker,
                        const std::string& name);
// A picker mask: the marker itself, or value + marker.
std::string LocatedMask(const std::string& location, const std::string& marker);
// A file in one of the program's locations (&Program::SongPath, CmfPath or
// SbiPath), and the mask of the location's files, for the file services:
// named on the system under that location's own system name.
FileName LocatedFile(const Program& p, const std::string Program::*location, const std::string& name);
FileName LocatedFiles(const Program& p, const std::string Program::*location);
// The location becomes the shown text, which stands for this name on the
// system.
void PlaceLocation(Program& p, const std::string Program::*location, const std::string& shown,
                   const std::string& system);
