// The keys of the main screen, one table: each row is a key, what it does
// and its line on the F1 page. The main loop dispatches through it and the
// F1 page is drawn from it, so a new key is one row and its function.
#pragma once

#include <span>
#include <string>

struct Program;

struct MainKey {
    // The key as PollEditingKey gives it; a letter matches in either case.
    // Empty: no key, the row is a line of the F1 page only (a mouse action).
    std::string key = {};
    const char* name = nullptr;  // the key as README and the man page name it
    void (*action)(Program&) = nullptr;  // nullptr: nothing outside note input
    // What the key does in note input mode; nullptr: it is refused there
    // (a beep).
    void (*noteInput)(Program&) = nullptr;
    bool staffOnly = false;       // does nothing off the staff (rows 3-23)
    bool keepsSelection = false;  // any other key ends the selection first
    bool keepsFollowing = false;  // the page goes on following the music
    // The F1 page: the key column (at most 17 characters) and what it does
    // (at most 20). No label: the line of the row above covers this key.
    const char* label = nullptr;
    const char* help = nullptr;
};

std::span<const MainKey> MainKeys();
// The row of a key, or nullptr.
const MainKey* FindMainKey(const std::string& key);
bool KeepsSelection(const std::string& key);
// Keys that leave the page following the music (any other key of the user
// stops it).
bool KeepsFollowing(const std::string& key);
// What a key does on the main screen; an empty or unknown key does nothing
// (in note input mode an unknown key beeps).
void KeyAction(Program& p, const std::string& key);
