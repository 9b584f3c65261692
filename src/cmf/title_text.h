// Song and file titles as the save dialogs and the conversion show them.
#pragma once

#include <cctype>
#include <string>

inline std::string UpperCase(std::string s) {
    for (char& c : s) c = char(std::toupper((unsigned char)c));
    return s;
}

inline bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
