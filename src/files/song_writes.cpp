#include "files/song_writes.h"

#include <vector>

#include "files/own_files.h"
#include "files/song_file.h"
#include "formats/ibk_file.h"
#include "program.h"
#include "sound/instrument_bank.h"

namespace {

constexpr long kMostBankBytes = 1 << 20;  // far more than an IBK bank

bool Unused(const BankInstrument& i) {
    for (uint8_t b : i.record)
        if (b != 0) return false;
    return i.name.empty();
}

// The first 16 names of a bank file; false when it is no IBK bank.
bool BankNames(Program& p, const FileName& name, std::vector<BankInstrument>& bank) {
    const std::string bytes = ReadFileText(p, name, kMostBankBytes);
    return !DosErrorPending(p) && ReadIbkFile({bytes.begin(), bytes.end()}, bank) == InstrumentFileError::None;
}

bool NamesAre(const std::vector<BankInstrument>& bank, const std::string* names) {
    for (int k = 1; k <= 16; ++k)
        if (bank[size_t(k - 1)].name != names[k]) return false;
    return true;
}

}  // namespace

std::string ShownFileName(const FileName& name) {
    const size_t separator = name.text.find_last_of("/\\");
    return separator == std::string::npos ? name.text : name.text.substr(separator + 1);
}

std::vector<SongFile> PlanSongSave(Program& p, const FileName& song, const std::string& text,
                                   const std::vector<host::WriteTarget>& kept) {
    std::vector<SongFile> plan{{{song, text}, CheckWrite(p, song, kept)}};
    std::vector<host::WriteTarget> notTheBank = kept;
    notTheBank.push_back(plan[0].check.target);
    const FileName bank = CompanionName(song);
    const std::vector<FileName> banks = NamesIgnoringCase(p, bank);
    const std::string bytes = SongSoundsBytes(p);
    const WriteCheck there = CheckWrite(p, bank, notTheBank);
    if (!bytes.empty()) {
        // Written over the file a load would read, named as it is on disk.
        const FileName& written = banks.empty() ? bank : banks.front();
        plan.push_back({{written, bytes}, CheckWrite(p, written, notTheBank), true});
        return plan;
    }
    // A load reads no directory as a bank; a pipe or a device it would.
    if (there.verdict == WriteVerdict::NotAFile && !there.target.directory)
        plan.push_back({{bank, "", true}, there, true});
    for (const FileName& name : banks)
        plan.push_back({{name, "", true}, CheckWrite(p, name, notTheBank), true});
    return plan;
}

std::string SongFileRefusal(const SongFile& f, const std::vector<SongFile>& plan) {
    if (f.bank && host::SameTarget(f.check.target, plan[0].check.target)) return "is the song file itself";
    switch (f.check.verdict) {
        case WriteVerdict::Kept: return "is the input file";
        case WriteVerdict::NotAFile: return "is not a regular file";
        case WriteVerdict::New:
        case WriteVerdict::Replaces: break;
    }
    return "";
}

std::string ForeignBank(Program& p, const SongFile& f, const std::vector<SongFile>& plan) {
    if (!f.bank || f.check.verdict != WriteVerdict::Replaces) return "";
    std::vector<BankInstrument> bank;
    if (!BankNames(p, f.write.name, bank)) return "not an IBK bank";
    int used = 0;
    bool beyond = false;
    for (size_t k = 0; k < bank.size(); ++k)
        if (!Unused(bank[k])) {
            ++used;
            beyond = beyond || k >= 16;
        }
    if (beyond) return std::to_string(used) + " instruments";
    if (NamesAre(bank, p.song.InstrumentNames)) return "";
    // The names of the song's own bank as this program read or wrote it (a
    // copy of it under the name in another case is the song's too).
    for (const SongFile& own : plan) {
        std::vector<BankInstrument> ownBank;
        if (!own.bank || own.check.verdict != WriteVerdict::Replaces ||
            OwnState(p, own.write.name, own.check) != OwnFileState::Unchanged || !BankNames(p, own.write.name, ownBank))
            continue;
        bool same = true;
        for (int k = 0; k < 16; ++k) same = same && ownBank[size_t(k)].name == bank[size_t(k)].name;
        if (same) return "";
    }
    return "other instrument names";
}

void KeepOwnFiles(Program& p, const std::vector<SongFile>& plan) {
    for (const SongFile& f : plan)
        if (!f.write.remove) KeepOwnFile(p, f.write.name);
}

bool WriteSongFiles(Program& p, const std::vector<SongFile>& plan, size_t& failed) {
    // The banks first and the song last, so that even a reader that does
    // not complete a cut save finds the new song only beside its new bank.
    std::vector<FileWrite> files;
    std::vector<size_t> entry;
    for (size_t i = 1; i <= plan.size(); ++i) {
        const size_t at = i % plan.size();
        files.push_back(plan[at].write);
        entry.push_back(at);
    }
    size_t which = 0;
    WriteFilesTogether(p, files, which);
    failed = which < entry.size() ? entry[which] : 0;
    return !DosErrorPending(p);
}
