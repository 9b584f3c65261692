#include "files/own_files.h"

#include <algorithm>
#include <sstream>

#include "host/files/posix_files.h"
#include "program.h"
#include "screen/message_boxes.h"
#include "screen/screen_primitives.h"

namespace {

Program::OwnFile MarkOf(const std::string& system, const host::FileFacts& facts) {
    return {system, facts.device, facts.inode, facts.size, facts.modified};
}

void Keep(Program& p, const Program::OwnFile& mark) {
    std::erase_if(p.OwnFiles, [&](const Program::OwnFile& o) {
        return o.system == mark.system || (o.device == mark.device && o.inode == mark.inode);
    });
    p.OwnFiles.push_back(mark);
}

}  // namespace

void KeepOwnFile(Program& p, const FileName& name) {
    const std::string system = HostName(p, name);
    host::FileFacts facts;
    if (!host::StatFile(system, facts) && facts.regular) Keep(p, MarkOf(system, facts));
}

void ForgetOwnFiles(Program& p) { p.OwnFiles.clear(); }

OwnFileState OwnState(const Program& p, const FileName& name, const WriteCheck& check) {
    const std::string system = HostName(p, name);
    const host::FileFacts& facts = check.target.facts;
    const auto& own = p.OwnFiles;
    const auto same = std::find_if(own.begin(), own.end(), [&](const Program::OwnFile& o) {
        return check.target.exists && o.device == facts.device && o.inode == facts.inode;
    });
    if (same != own.end() && same->size == facts.size && same->modified == facts.modified)
        return OwnFileState::Unchanged;
    // Its own under that name, since replaced by another file (another
    // editor's save), or changed where it lies.
    const bool ours = same != own.end() ||
                      std::any_of(own.begin(), own.end(), [&](const Program::OwnFile& o) { return o.system == system; });
    return ours ? OwnFileState::Changed : OwnFileState::NotOwn;
}

bool AskOverwrite(Program& p, const std::string& question) {
    ScreenBuffer saved;
    SaveScreen(p, 1, 1, 25, 80, &saved[1]);
    const char answer = YesNoQuestion(p, question);
    RestoreScreen(p, 1, 1, 25, 80, &saved[1]);
    return answer == 'Y';
}

std::string OverwriteQuestion(const Program& p, const FileName& name, const WriteCheck& check) {
    if (check.verdict != WriteVerdict::Replaces) return "";
    switch (OwnState(p, name, check)) {
        case OwnFileState::Unchanged: return "";
        case OwnFileState::Changed: return "File Changed On Disk! Overwrite (Y/N) ";
        case OwnFileState::NotOwn: break;
    }
    return "File Exists! Overwrite (Y/N) ";
}

bool ConfirmOverwrite(Program& p, const FileName& name) {
    const std::string question = OverwriteQuestion(p, name, CheckWrite(p, name));
    return question.empty() || AskOverwrite(p, question);
}

std::string OwnFileMark(const Program& p, const std::string& system) {
    for (const Program::OwnFile& o : p.OwnFiles)
        if (o.system == system)
            return std::to_string(o.device) + " " + std::to_string(o.inode) + " " + std::to_string(o.size) + " " +
                   std::to_string(o.modified);
    return "";
}

void KeepOwnFileMark(Program& p, const std::string& system, const std::string& mark) {
    Program::OwnFile o{system};
    std::istringstream in(mark);
    if (in >> o.device >> o.inode >> o.size >> o.modified) Keep(p, o);
}
