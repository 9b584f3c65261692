/*
 * Holds the sixteen built-in instruments and moves whole sets of sounds between the song's cache
 * and stored bytes. A cache that matches the built-in bank is stored as an empty string; any other
 * goes out as IBK bytes with the origins added. On the way back the bytes are read into local
 * arrays first, and the song changes only once they prove readable. Slots and voices count from 1,
 * the built-in table from 0.
 */
#include "sound/instrument_bank.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "formats/ibk_file.h"
#include "program.h"

namespace {

struct BuiltIn {
    const char* name;
    uint8_t bytes[11];  // bytes 11-15 of every record are 0
};

// The position is the slot: entry 0 fills slot 1. A song stored with empty sounds takes whatever
// stands here, so a changed byte, name or order changes how it plays.
const BuiltIn kResidentBank[16] = {
    {"PIANOJ", {0x01, 0x31, 0x4E, 0x00, 0xF2, 0xF2, 0x64, 0x74, 0x00, 0x00, 0x08}},
    {"ORGANJ", {0x43, 0x51, 0x58, 0x03, 0x61, 0x61, 0x30, 0x58, 0x00, 0x00, 0x04}},
    {"ELORGANJ", {0x72, 0x71, 0x4D, 0x80, 0x71, 0x71, 0x2A, 0x2A, 0x00, 0x00, 0x09}},
    {"BANJO", {0x31, 0x16, 0x87, 0x80, 0xA1, 0x7D, 0x11, 0x43, 0x00, 0x00, 0x08}},
    {"CLARINET", {0x32, 0xA1, 0x1C, 0x80, 0x51, 0x82, 0x15, 0x45, 0x00, 0x00, 0x0C}},
    {"TROMBONJ", {0x60, 0x60, 0xC7, 0x00, 0x41, 0x71, 0xB2, 0xA5, 0x00, 0x00, 0x0A}},
    {"STELGTRJ", {0x72, 0x61, 0xC6, 0x00, 0x93, 0x93, 0xB3, 0xB3, 0x21, 0x21, 0x00}},
    {"FLUTEJ", {0xE1, 0x61, 0x1D, 0x80, 0x53, 0x53, 0x85, 0x55, 0x00, 0x00, 0x05}},
    {"STRINGS1", {0x71, 0xA1, 0x8B, 0x40, 0x71, 0x42, 0x11, 0x15, 0x00, 0x00, 0x06}},
    {"TRUMPETJ", {0xB1, 0x61, 0x1C, 0x00, 0x41, 0x62, 0x4B, 0x3B, 0x00, 0x21, 0x0C}},
    {"GUITAR1", {0x01, 0x01, 0x11, 0x00, 0xF2, 0xF5, 0x1F, 0x88, 0x00, 0x00, 0x0A}},
    {"SAXJ", {0x40, 0x91, 0x50, 0x08, 0x71, 0x52, 0x65, 0x85, 0x21, 0x00, 0x0E}},
    {"TUBA1", {0x00, 0x01, 0x1D, 0x00, 0x62, 0x73, 0x64, 0x75, 0x00, 0x00, 0x0E}},
    {"BDRUM1", {0x00, 0x00, 0x0B, 0x00, 0xA8, 0xD6, 0x4C, 0x4F, 0x00, 0x00, 0x00}},
    {"CYMBAL1", {0x01, 0x00, 0x00, 0x00, 0xF5, 0xD6, 0xB5, 0x4F, 0x00, 0x00, 0x00}},
    {"SYNSNR2", {0x06, 0x00, 0x00, 0x00, 0xF0, 0xF6, 0xF0, 0xB4, 0x00, 0x00, 0x0E}},
};

}  // namespace

// The match is exact: a name in another case or with trailing spaces does not count.
bool IsResidentName(const std::string& name) {
    return std::any_of(std::begin(kResidentBank), std::end(kResidentBank),
                       [&](const BuiltIn& b) { return name == b.name; });
}

// Call this before the new name is stored, since it reads the slot's old one. PIANOJ renamed to
// SOFT gives PIANOJ; SOFT renamed to SOFTER still gives PIANOJ, from the origin; renamed to BANJO
// it gives none.
std::string RenamedOrigin(const Program& p, int slot, const std::string& name) {
    if (IsResidentName(name)) return "";
    const std::string& origin = p.song.InstrumentOrigins[slot];
    if (!origin.empty()) return origin;
    return IsResidentName(p.song.InstrumentNames[slot]) ? p.song.InstrumentNames[slot] : "";
}

void LoadResidentRecords(Program& p) {
    for (int k = 1; k <= 16; ++k) {
        ResidentRecord(k, p.song.InstrumentCache[k], p.song.InstrumentNames[k]);
        p.song.InstrumentOrigins[k].clear();
    }
}

void ResidentRecord(int slot, uint8_t* record, std::string& name) {
    // Cleared first, because the table supplies only 11 of the 16 bytes and CacheIsResident
    // compares them all.
    std::memset(record, 0, 16);
    std::memcpy(record, kResidentBank[slot - 1].bytes, 11);
    name = kResidentBank[slot - 1].name;
}

bool CacheIsResident(const Program& p) {
    for (int k = 1; k <= 16; ++k) {
        uint8_t record[16];
        std::string name;
        ResidentRecord(k, record, name);
        // One differing slot is enough to have the whole bank stored. Origins take no part in the
        // comparison.
        if (std::memcmp(record, p.song.InstrumentCache[k], 16) != 0 || name != p.song.InstrumentNames[k]) return false;
    }
    return true;
}

std::string SongSoundsBytes(const Program& p) {
    if (CacheIsResident(p)) return "";
    std::vector<uint8_t> bank = IbkFileBytes(p.song.InstrumentCache, p.song.InstrumentNames);
    AddIbkOrigins(bank, p.song.InstrumentOrigins);
    return std::string(bank.begin(), bank.end());
}

bool SongSoundsReadable(const std::string& bytes) {
    // The arrays only give the reader somewhere to write; the error code is the answer.
    uint8_t records[17][16];
    std::string names[17];
    return bytes.empty() ||
           ReadIbkSlots(std::vector<uint8_t>(bytes.begin(), bytes.end()), records, names) == InstrumentFileError::None;
}

bool TakeSongSounds(Program& p, const std::string& bytes) {
    if (bytes.empty()) {
        LoadResidentRecords(p);
    } else {
        // Local copies, so that a failed read returns with the cache untouched.
        uint8_t records[17][16] = {};
        std::string names[17];
        if (ReadIbkSlots(std::vector<uint8_t>(bytes.begin(), bytes.end()), records, names) != InstrumentFileError::None)
            return false;
        std::memcpy(p.song.InstrumentCache, records, sizeof records);
        std::copy(std::begin(names), std::end(names), p.song.InstrumentNames);
        // An origin that is no built-in name says nothing: its own name decides.
        ReadIbkOrigins(std::vector<uint8_t>(bytes.begin(), bytes.end()), p.song.InstrumentOrigins);
        for (int k = 1; k <= 16; ++k)
            if (!IsResidentName(p.song.InstrumentOrigins[k])) p.song.InstrumentOrigins[k].clear();
    }
    // The voices keep their slot numbers and only the copied names are renewed, so this must
    // follow the loading of the names.
    for (int v = 1; v <= kVoices; ++v) p.song.VoiceInstrumentName[v] = p.song.InstrumentNames[p.song.VoiceInstrument[v]];
    return true;
}

void LoadResidentBank(Program& p) {
    LoadResidentRecords(p);
    for (int v = 1; v <= kVoices; ++v) {
        // Slot 1 and the name below belong together: PIANOJ is the table's first entry.
        p.song.VoiceInstrument[v] = 1;
        p.song.VoiceInstrumentName[v] = "PIANOJ";
    }
}
