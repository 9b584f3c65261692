#pragma once

#include <cstdint>
#include <string>

struct Program;

void LoadResidentBank(Program& p);
// The built-in records and names in every slot; the voices keep theirs.
void LoadResidentRecords(Program& p);
void ResidentRecord(int slot, uint8_t* record, std::string& name);
// Every slot holds its built-in record under its built-in name.
bool CacheIsResident(const Program& p);
// One of the sixteen built-in names, the names the General MIDI table knows.
bool IsResidentName(const std::string& name);
// The origin a slot has once renamed: none for a built-in name (it has its
// own program); else the built-in instrument it was edited from, as far
// back as it goes.
std::string RenamedOrigin(const Program& p, int slot, const std::string& name);
// The song's sounds as kept beside it: an IBK bank of the cache, "" while the
// cache holds the built-in bank.
std::string SongSoundsBytes(const Program& p);
// A bank of SongSoundsBytes (or any IBK bank) into the cache, "" the built-in
// bank; the voices' names follow their slots. False, with the cache
// unchanged, for bytes that are no IBK bank.
bool TakeSongSounds(Program& p, const std::string& bytes);
bool SongSoundsReadable(const std::string& bytes);
void ImportSbi(Program& p, int slot);
void InstrumentCacheDialog(Program& p);
