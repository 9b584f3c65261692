#pragma once

#include <string>

struct Program;

// Start-up reading of "stavit.set" (markers when it does not exist).
void ReadSettings(Program& p);
void SetPaths(Program& p);
// A file name with a location: the name alone for the marker, else value + name.
std::string LocatedName(const std::string& location, const std::string& marker,
                        const std::string& name);
// A picker mask: the marker itself, or value + marker.
std::string LocatedMask(const std::string& location, const std::string& marker);
