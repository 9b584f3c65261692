/*
 * File services that take a program's file name, turn it into the host's name and call the host
 * layer, leaving the outcome in p.DosError. HostName does the turning: it looks among the
 * remembered real names first and otherwise uses the name's system spelling or its converted text.
 * Begin clears the record and refuses an empty name, and Record maps a host failure to a DOS error
 * number. Replacing a file runs through BeginFileWrite, WriteFilePiece and EndFileWrite in that
 * order, and WriteFileBlock is the three in one.
 */
#include "disk/dos_files.h"

#include <algorithm>
#include <cctype>

#include "host/files/posix_files.h"
#include "program.h"

namespace {

// Error number of each DOS error code 0-33 (codes above 33 count as 33).
const int kErrorNumbers[34] = {0,   127, 53, 76, 78, 75, 52, 127, 127, 127, 127, 127,
                               127, 127, 127, 77, 75, 74, 53, 64, 58, 61, 67, 62,
                               80,  81,  82, 83, 84, 73, 85, 86, 87, 127};
// Error number of each critical-error code 0-12 (codes above 12 give 127).
const int kCriticalNumbers[13] = {70, 68, 71, 57, 57, 57, 57, 72, 57, 27, 25, 57, 57};

// These are DOS codes, indexes into kErrorNumbers, and not the numbers that reach p.DosError:
// kNotFound, 2, is recorded as 53 and kReadOnly, 32, as 87.
constexpr int kNotFound = 2, kNoMoreFiles = 18, kBadName = 19, kAccessDenied = 5,
              kNoSuchFile = 22, kShortRead = 23, kBadRequest = 27, kReadOnly = 32;

int ErrorNumber(const host::FileFailure& f) {
    switch (f.kind) {
        case host::FileFailure::DosCode: return kErrorNumbers[std::clamp(f.code, 0, 33)];
        case host::FileFailure::CriticalCode: return f.code >= 0 && f.code <= 12 ? kCriticalNumbers[f.code] : 127;
        case host::FileFailure::None: break;
    }
    return 0;
}

void RecordCode(Program& p, int code) { p.DosError = kErrorNumbers[code]; }
// No failure maps to 0, so recording a successful call clears the record.
void Record(Program& p, const host::FileFailure& f) { p.DosError = ErrorNumber(f); }

// Every service starts with a clean record; the system says which names are
// too long.
bool Begin(Program& p, const FileName& name) {
    p.DosError = 0;
    if (name.text.empty()) {
        RecordCode(p, kBadName);
        return false;
    }
    return true;
}

bool HasWildcards(const FileName& name) { return name.text.find_first_of("*?") != std::string::npos; }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal reads b for as long as a lasts. The casts
    // keep bytes above 127 from reaching toupper as negative values, which it does not allow.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper((unsigned char)x) == std::toupper((unsigned char)y);
           });
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The directory part of a mask or name, with its final separator.
std::string DirectoryPart(const std::string& name) {
    size_t i = name.size();
    while (i > 0 && !IsSeparator(name[i - 1])) --i;
    return name.substr(0, i);
}

// The name the program gives the system when it remembers none.
std::string FormedName(const FileName& name) { return name.system.empty() ? host::SystemName(name.text) : name.system; }

// Formed names of one file: the same directory, the name ignoring case.
bool SameFile(const std::string& a, const std::string& b) {
    // Case counts in the directory but not in the name: /a/X.CMF and /a/x.cmf are one file,
    // /A/x.cmf is another.
    return DirectoryPart(a) == DirectoryPart(b) && SameIgnoringCase(a, b);
}

FileName DirectoryOf(const FileName& name) {
    return {DirectoryPart(name.text), name.system.empty() ? "" : DirectoryPart(name.system)};
}

}  // namespace

std::string HostName(const Program& p, const FileName& name) {
    const std::string formed = FormedName(name);
    for (const Program::RealName& r : p.RealNames)
        if (SameFile(r.formed, formed)) return r.system;
    return formed;
}

void RememberRealName(Program& p, const FileName& name, const std::string& system) {
    const std::string formed = FormedName(name);
    // HostName takes the first match, so an older entry for the same file has to go before the new
    // one is added.
    std::erase_if(p.RealNames, [&](const Program::RealName& r) { return SameFile(r.formed, formed); });
    // Kept even when the system spells it the same: the program writes its
    // name in upper case later, and another file whose name differs only in
    // case must not take its place then.
    p.RealNames.push_back({formed, system});
}

void RememberListedName(Program& p, const FileName& mask, const std::string& shown,
                        const std::string& system) {
    RememberRealName(p, Within(DirectoryOf(mask), shown), DirectoryPart(FormedName(mask)) + system);
}

FileName Within(const FileName& location, const std::string& name) {
    if (location.system.empty()) return {location.text + name};
    return {location.text + name, location.system + host::SystemPath(host::SystemText(name), false)};
}

FileName SystemFileName(const std::string& system) { return {host::ShownText(system), system}; }

int FileCount(Program& p, const FileName& mask) {
    if (!Begin(p, mask)) return 0;
    std::vector<std::string> names;
    host::FileFailure f = host::ListFiles(HostName(p, mask), names);
    // A mask that matches nothing is a count of 0 and no error; ReadEntries records the same case
    // as one.
    if (f && !(f.kind == host::FileFailure::DosCode && (f.code == kNotFound || f.code == kNoMoreFiles)))
        Record(p, f);
    return int(names.size());
}

namespace {

// ReadDirectory of a mask that may have its system name.
void ReadEntries(Program& p, const FileName& mask, std::vector<std::string>& list,
                 std::vector<std::string>* systemNames) {
    // An empty list returns before Begin, so the record keeps what it held.
    if (list.empty() || !Begin(p, mask)) return;
    // The entries are all measured before the directory is read, so a refused call leaves the list
    // as it was.
    for (size_t i = 1; i < list.size(); ++i)
        if (list[i].size() < 12) return RecordCode(p, kBadRequest);
    std::vector<std::string> names;
    if (host::FileFailure f = host::ListFiles(HostName(p, mask), names)) return Record(p, f);
    if (names.empty()) return RecordCode(p, kNoMoreFiles);
    if (systemNames) systemNames->assign(list.size(), "");
    // A name longer than its entry is kept whole, so it can still be chosen.
    for (size_t i = 1; i < list.size() && i <= names.size(); ++i) {
        std::string entry = host::ShownText(names[i - 1]);
        // A shorter name is padded to the entry's width: A.CMF in an entry of 15 gets ten blanks.
        // Entries past the last name keep their old text.
        if (entry.size() < list[i].size()) entry.resize(list[i].size(), ' ');
        list[i] = entry;
        if (systemNames) (*systemNames)[i] = names[i - 1];
    }
}

}  // namespace

void ReadDirectory(Program& p, std::vector<std::string>& list, std::vector<std::string>* systemNames) {
    if (!list.empty()) ReadEntries(p, list[0], list, systemNames);
}

void ReadDirectory(Program& p, const FileName& mask, std::vector<std::string>& list,
                   std::vector<std::string>* systemNames) {
    ReadEntries(p, mask, list, systemNames);
}

bool FileExists(Program& p, const FileName& name) {
    if (!Begin(p, name)) return false;
    host::FileFacts facts;
    host::FileFailure f = host::StatFile(HostName(p, name), facts);
    if (!f) return true;
    if (f.kind == host::FileFailure::DosCode && f.code == kNotFound) {
        // Only a name with wildcards is worth a listing now. False alone does not mean missing: a
        // failure other than not found is recorded as well, and DosErrorPending tells the two
        // apart.
        if (!HasWildcards(name)) return false;
        std::vector<std::string> names;
        f = host::ListFiles(HostName(p, name), names);
        if (!names.empty()) return true;
        if (!f || (f.kind == host::FileFailure::DosCode && f.code == kNotFound)) return false;
    }
    Record(p, f);
    return false;
}

bool DirectoryExists(Program& p, const FileName& name) {
    if (!Begin(p, name)) return false;
    host::FileFacts facts;
    host::StatFile(HostName(p, name), facts);
    return facts.directory;
}

long FileSize(Program& p, const FileName& name) {
    if (!Begin(p, name)) return -1;
    host::FileFacts facts;
    if (host::FileFailure f = host::StatFile(HostName(p, name), facts)) {
        Record(p, f);
        return -1;
    }
    return long(facts.size);
}

void ReadFileBlock(Program& p, const FileName& name, uint8_t* memory, int elementSize,
                   int count) {
    if (!Begin(p, name)) return;
    if (elementSize <= 0 || count <= 0) return RecordCode(p, kBadRequest);
    // Widened before multiplying: 40000 elements of 60000 bytes are more than a 32-bit int holds.
    const size_t wanted = size_t(elementSize) * size_t(count);
    size_t got = 0;
    if (host::FileFailure f = host::ReadFile(HostName(p, name), memory, wanted, got)) return Record(p, f);
    if (got < wanted) RecordCode(p, kShortRead);
}

namespace {

// Refused creation says more when the file is read-only or not there at
// all; a name that is no plain file (a directory too) stays plainly refused.
host::FileFailure RefinedWriteFailure(const std::string& system, host::FileFailure f) {
    // Code 5 would be recorded as 75. Nothing there under the name makes it 22, recorded as 67,
    // and a read-only plain file makes it 32, recorded as 87.
    if (f.kind == host::FileFailure::DosCode && f.code == kAccessDenied) {
        host::FileFacts facts;
        host::StatFile(system, facts);
        if (!facts.exists && !facts.directory) f.code = kNoSuchFile;
        else if (facts.regular && facts.readOnly) f.code = kReadOnly;
    }
    return f;
}

}  // namespace

bool BeginFileWrite(Program& p, const FileName& name, host::Replacement& w) {
    if (!Begin(p, name)) return false;
    const std::string system = HostName(p, name);
    const host::FileFailure f = RefinedWriteFailure(system, host::BeginReplacement(system, w));
    Record(p, f);
    return !f;
}

WriteCheck CheckWrite(Program& p, const FileName& name, const std::vector<host::WriteTarget>& kept) {
    WriteCheck c;
    c.target = host::FindWriteTarget(HostName(p, name));
    // Being one of the kept files is tested first, for an existing plain one would otherwise come
    // out as Replaces.
    if (std::any_of(kept.begin(), kept.end(), [&](const host::WriteTarget& k) { return host::SameTarget(c.target, k); }))
        c.verdict = WriteVerdict::Kept;
    else if (c.target.exists)
        c.verdict = c.target.regular ? WriteVerdict::Replaces : WriteVerdict::NotAFile;
    return c;
}

void WriteFilesTogether(Program& p, const std::vector<FileWrite>& files, size_t& failed) {
    p.DosError = 0;
    std::vector<host::FileChange> changes;
    // failed doubles as the loop counter, so an empty name returns with its own index, before
    // anything is written.
    for (failed = 0; failed < files.size(); ++failed) {
        const FileWrite& f = files[failed];
        if (f.name.text.empty()) return RecordCode(p, kBadName);
        changes.push_back({HostName(p, f.name), f.bytes, f.remove});
    }
    const host::FileFailure f = host::ReplaceTogether(changes, failed);
    // failed is an index only after a failure, so f must be tested first. A removal is not
    // refined, because the finer codes are about creating a file.
    Record(p, f && !files[failed].remove ? RefinedWriteFailure(changes[failed].name, f) : f);
}

std::vector<FileName> NamesIgnoringCase(Program& p, const FileName& name) {
    std::vector<FileName> found;
    if (name.text.empty()) return found;
    const std::string system = HostName(p, name);
    const std::string directory = DirectoryPart(system), base = system.substr(directory.size());
    std::vector<std::string> listed;
    host::ListFiles(system, listed);
    std::sort(listed.begin(), listed.end(), [&](const std::string& a, const std::string& b) {
        // The exact name sorts first and the rest by bytes: for Song.ibk the order is Song.ibk,
        // SONG.IBK, song.ibk.
        return (a == base) > (b == base) || ((a == base) == (b == base) && a < b);
    });
    // The mask matches wildcards too: only the name itself, in any case.
    for (const std::string& n : listed)
        if (SameIgnoringCase(n, base))
            found.push_back({DirectoryPart(name.text) + host::ShownText(n), directory + n});
    return found;
}

void FinishCutWrites(Program& p, const FileName& name) {
    if (!name.text.empty()) host::FinishCutReplacements(HostName(p, name));
}

void WriteFilePiece(Program& p, host::Replacement& w, const void* memory, size_t size, long long at) {
    p.DosError = 0;
    // A negative at, the default, appends; 0 and up go back over bytes already written, such as a
    // header whose sizes are known last.
    Record(p, at < 0 ? host::WritePiece(w, memory, size) : host::WritePieceAt(w, at, memory, size));
}

void EndFileWrite(Program& p, host::Replacement& w, bool keep) {
    // A failure before this one is the one the caller reports.
    const int earlier = p.DosError;
    // The record is not cleared on entry, for an error still in it turns keep off. This call then
    // writes over the record, so the earlier error is put back after it.
    Record(p, host::EndReplacement(w, keep && earlier == 0));
    if (earlier) p.DosError = earlier;
}

void WriteFileBlock(Program& p, const FileName& name, const uint8_t* memory, int elementSize,
                    int count) {
    if (!Begin(p, name)) return;
    if (elementSize <= 0 || count <= 0) return RecordCode(p, kBadRequest);
    host::Replacement w;
    if (!BeginFileWrite(p, name, w)) return;
    WriteFilePiece(p, w, memory, size_t(elementSize) * size_t(count));
    // Called even when the piece failed, because it also ends the replacement, then without
    // keeping it.
    EndFileWrite(p, w);
}

void DeleteFile(Program& p, const FileName& name) {
    if (!Begin(p, name)) return;
    Record(p, host::DeleteNamedFile(HostName(p, name)));
}

std::string ReadFileText(Program& p, const FileName& name, long most) {
    const long size = FileSize(p, name);
    // An empty file gives an empty text too, with no error pending; a missing one leaves its
    // error.
    if (DosErrorPending(p) || size <= 0) return "";
    std::string text(std::min(size, most), '\0');
    ReadFileBlock(p, name, reinterpret_cast<uint8_t*>(text.data()), 1, int(text.size()));
    // A read that fails part way, as when the file has shrunk since FileSize, gives no text rather
    // than one padded with zeros.
    if (DosErrorPending(p)) text.clear();
    return text;
}

bool DosErrorPending(const Program& p) { return p.DosError != 0; }

int DosErrorNumber(const Program& p) { return p.DosError; }
