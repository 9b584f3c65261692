#include "export/export.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "cmf/cmf_file.h"
#include "cmf/conversion.h"
#include "cmf/title_text.h"
#include "disk/dos_files.h"
#include "export/midi_export.h"
#include "export/score_export.h"
#include "files/song_file.h"
#include "files/song_writes.h"
#include "formats/cmf_events.h"
#include "formats/mxl_file.h"
#include "formats/vgm_file.h"
#include "formats/wav_file.h"
#include "host/batch/batch_host.h"
#include "host/code_page_437.h"
#include "host/files/posix_files.h"
#include "import/import.h"
#include "program.h"
#include "sound/instrument_bank.h"
#include "sound/playback.h"
#include "sound/sound_driver.h"

namespace {

// Why a file service failed, by the error number it reported.
std::string Reason(int number) {
    switch (number) {
        case 53: return "file not found";
        case 76: return "path not found";
        case 75: return "access denied";
        case 67: return "the directory does not take a new file";  // refused creation
        case 87: return "the file is read-only";
        case 70: return "write-protected";
        case 61: return "disk full";
        case 64: return "bad file name";
        case 57: return "device I/O error";
        case 71: return "not ready";
        case 62: return "the file ends early";
        case 6: return "a value too large";
        case 83: return "the file is empty";  // a read of nothing
        default: return "DOS error " + std::to_string(number);
    }
}

// Files are named in messages as they were given.
void Say(const std::string& file, const std::string& message) {
    std::fprintf(stderr, "stavit: %s: %s\n", file.c_str(), message.c_str());
}

// A file named in a message of its own: "'x.cmf' is a directory".
void SayOf(const std::string& file, const std::string& message) {
    std::fprintf(stderr, "stavit: '%s' %s\n", file.c_str(), message.c_str());
}

// The smallest CMF file has its version word, bytes 4 and 5.
constexpr long long kShortestCmf = 6;

// The input, asked about before it is read: a directory, a device or a pipe
// is no file to load, and a CMF file must hold its header's first words.
// What does not exist is left to the load, which says so.
bool InputReadable(const std::string& in, ExportKind kind, host::FileFacts& facts) {
    host::StatFile(in, facts);
    if (facts.directory) SayOf(in, "is a directory");
    else if (facts.exists && !facts.regular) SayOf(in, "is not a regular file");
    else if (kind == ExportKind::Cmf && facts.exists && facts.size > 0 && facts.size < kShortestCmf)
        SayOf(in, "is too short to be a CMF file");
    else return true;
    return false;
}

// A file named as it was given (a bank, as its song's name gives it).
std::string GivenName(const FileName& name) { return name.system.empty() ? name.text : name.system; }

// The files the conversion reads, which no output may be however it is
// named: the input, and the bank beside a song.
std::vector<host::WriteTarget> InputFiles(Program& p, const std::string& in, ExportKind kind) {
    std::vector<host::WriteTarget> files{CheckWrite(p, SystemFileName(in)).target};
    if (kind == ExportKind::Song)
        if (const WriteCheck bank = CheckWrite(p, CompanionName(SystemFileName(in))); bank.target.exists)
            files.push_back(bank.target);
    return files;
}

// An output is written only over a plain file that is not an input: the
// same file by another name (a link, a case twin, a hard link, another
// mount of its directory) would be read no more.
bool OutputWritable(Program& p, const std::string& out, const std::vector<host::WriteTarget>& inputs) {
    switch (CheckWrite(p, SystemFileName(out), inputs).verdict) {
        case WriteVerdict::Kept: SayOf(out, "is the input file"); return false;
        case WriteVerdict::NotAFile: SayOf(out, "is not a regular file"); return false;
        case WriteVerdict::New:
        case WriteVerdict::Replaces: break;
    }
    return true;
}

// The song file's bank, written over or removed by a .svt output: refused,
// naming it, when it is an input, the song file itself or another output,
// no plain file, or (once the song is made, for it is asked of its names) a
// bank of the user's: the command line asks nothing.
bool SongBankWritable(Program& p, const ExportRequest& request, const std::string& out,
                      const std::vector<SongFile>& plan, bool songMade) {
    for (const SongFile& f : plan) {
        if (!f.bank) continue;
        const std::string bank = GivenName(f.write.name);
        if (const std::string refusal = SongFileRefusal(f, plan); !refusal.empty()) {
            SayOf(bank, refusal);
            return false;
        }
        for (const std::string& other : request.outputs)
            if (other != out && host::SameTarget(f.check.target, CheckWrite(p, SystemFileName(other)).target)) {
                SayOf(bank, "is also the output '" + other + "'");
                return false;
            }
        if (const std::string foreign = songMade ? ForeignBank(p, f, plan) : ""; !foreign.empty()) {
            SayOf(bank, "is not the song's bank (" + foreign + "): left as it is");
            return false;
        }
    }
    return true;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool LoadSong(Program& p, const std::string& name) {
    try {
        if (!ReadSongFile(p, SystemFileName(name))) {
            // Either the song or the sounds kept beside it.
            const FileName sounds = CompanionName(SystemFileName(name));
            const std::string bank = FileExists(p, sounds) ? ReadFileText(p, sounds, 1 << 20) : "";
            if (FileExists(p, sounds) && (bank.empty() || !SongSoundsReadable(bank)))
                Say(name, "FILE LOAD ERROR ! ! (its instruments, " + HostName(p, sounds) + ", are no IBK bank)");
            else
                Say(name, "FILE LOAD ERROR ! ! (not a song file)");
            return false;
        }
    } catch (const RunTimeError& e) {
        Say(name, "FILE LOAD ERROR ! ! (" + Reason(e.number) + ")");
        return false;
    }
    return true;
}

// The music of a MIDI, CMF or MusicXML file as the song, its report said
// line by line.
bool ImportSong(Program& p, const std::string& name) {
    const ImportResult r = ImportFile(p, SystemFileName(name), ImportKindOfName(name));
    if (r.dosError) Say(name, "FILE LOAD ERROR ! ! (" + Reason(r.dosError) + ")");
    if (!r.refusal.empty()) Say(name, "FILE LOAD ERROR ! ! (" + r.refusal + ")");
    if (!r.Ok()) return false;
    for (const std::string& line : r.report) Say(name, line);
    return true;
}

// As Convert File: the song must have measures, all of them complete, and fit the image.
bool ConvertLoadedSong(Program& p, const std::string& name) {
    p.SongTitle = UpperCase(BaseName(SystemFileName(name).text));
    if (p.song.MeasureCount == 0) {
        Say(name, "Stavit File not Converted (the song has no measures)");
        return false;
    }
    CmfBuildResult r = BuildCmfImage(p.song, p.CmfImage);
    switch (r.status) {
        case CmfBuildStatus::Ok: p.CmfLength = r.length; return true;
        case CmfBuildStatus::IncompleteMeasure:
            Say(name, "Checksum Error in Voice # " + std::to_string(r.voice) + " At Measure # " +
                          std::to_string(r.measure));
            return false;
        case CmfBuildStatus::TooLarge: Say(name, "Song too Long to Convert"); return false;
    }
    return false;
}

bool LoadCmf(Program& p, const std::string& name) {
    switch (ReadCmfFile(p, SystemFileName(name))) {
        case CmfRead::Ok: p.SongTitle = BaseName(SystemFileName(name).text); return true;
        case CmfRead::Missing: Say(name, "FILE LOAD ERROR ! ! (" + Reason(53) + ")"); return false;
        case CmfRead::Failed: Say(name, "FILE LOAD ERROR ! ! (" + Reason(DosErrorNumber(p)) + ")"); return false;
        case CmfRead::OldVersion: Say(name, "Old version not supported."); return false;
    }
    return false;
}

bool Write(Program& p, const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteFileBlock(p, SystemFileName(name), bytes.data(), 1, int(bytes.size()));
    if (!DosErrorPending(p)) return true;
    Say(name, "cannot write (" + Reason(DosErrorNumber(p)) + ")");
    return false;
}

bool Asked(const ExportRequest& request, ExportKind kind) {
    return std::any_of(request.outputs.begin(), request.outputs.end(),
                       [&](const std::string& out) { return KindOfName(out) == kind; });
}

// Outputs written from the song itself, not from its conversion.
bool FromSong(ExportKind kind) {
    return kind == ExportKind::Song || kind == ExportKind::MusicXml || kind == ExportKind::Mxl;
}

// The song as a score, plain or in its archive.
bool ExportScore(Program& p, const std::string& out) {
    const std::string text = SongMusicXml(p);
    if (KindOfName(out) == ExportKind::MusicXml) return Write(p, out, std::vector<uint8_t>(text.begin(), text.end()));
    std::string error;
    const std::vector<uint8_t> archive = MxlFileBytes(text, error);
    if (archive.empty()) {
        Say(out, "cannot write (" + error + ")");
        return false;
    }
    return Write(p, out, archive);
}

// The song's title as the GD3 tag holds it.
std::u16string Utf16Title(const std::string& title) {
    std::u16string text;
    for (char c : title) text += char16_t(host::Cp437Character(uint8_t(c)));
    return text;
}

// The VGM commands are written in pieces of about this size.
constexpr size_t kVgmPiece = 1 << 16;

// Play, as the Play menu plays the image, rendered offline once into every
// .wav and .vgm output at once (a second rendering would start with the chip
// as the first left it, and so differ from the first): written as it comes,
// the headers' sizes filled in at the end, each file in its place only when
// whole. Without a .wav output the chip is not heard, which is many times
// faster: a VGM file needs only its writes.
bool ExportPlay(Program& p, host::BatchHost& batch, const ExportRequest& request) {
    struct Output {
        std::string name;
        ExportKind kind;
        host::Replacement file;
    };
    std::vector<Output> outputs;
    for (const std::string& out : request.outputs) {
        const ExportKind kind = KindOfName(out);
        if (kind == ExportKind::Wav || kind == ExportKind::Vgm) outputs.push_back({out, kind, {}});
    }
    const bool wav = Asked(request, ExportKind::Wav), vgm = Asked(request, ExportKind::Vgm);
    const std::string* failed = nullptr;
    auto write = [&](ExportKind kind, const void* bytes, size_t size, long long at) {
        for (Output& o : outputs) {
            if (o.kind != kind) continue;
            WriteFilePiece(p, o.file, bytes, size, at);
            if (DosErrorPending(p)) {
                failed = &o.name;
                return false;
            }
        }
        return true;
    };
    // First at the start, then over itself with the sizes.
    auto wavHeader = [&](uint32_t frames, long long at) {
        const auto h = WavHeader(host::kExportRate, frames);
        return write(ExportKind::Wav, h.data(), h.size(), at);
    };
    VgmLog log;
    uint64_t commandBytes = 0;
    auto vgmCommands = [&](size_t over) {
        if (log.commands.size() <= over) return true;
        commandBytes += log.commands.size();
        const bool ok = write(ExportKind::Vgm, log.commands.data(), log.commands.size(), -1);
        log.commands.clear();
        return ok;
    };
    size_t opened = 0;
    for (; opened < outputs.size() && BeginFileWrite(p, SystemFileName(outputs[opened].name), outputs[opened].file);
         ++opened) {
    }
    if (opened < outputs.size()) failed = &outputs[opened].name;
    const std::vector<uint8_t> blank(kVgmHeaderSize, 0);
    if (!failed && wavHeader(0, -1) && write(ExportKind::Vgm, blank.data(), blank.size(), -1)) {
        const CmfMusic music = ReadCmfMusic(p.CmfImage.data(), p.CmfImage.size());
        if (vgm) batch.LogChip(&log);
        Play(p);
        const host::RenderedMusic rendered = batch.RenderMusic(
            request.maxSeconds, CmfMusicSeconds(music), "stavit: " + outputs[0].name,
            [&](const int16_t* samples, size_t count) {
                static_assert(std::endian::native == std::endian::little, "samples are written as they lie in memory");
                return (!wav || write(ExportKind::Wav, samples, 2 * count, -1)) && vgmCommands(kVgmPiece);
            },
            wav);
        batch.LogChip(nullptr);
        const uint64_t samples = VgmSamplesOfFrames(uint64_t(rendered.frames), host::kExportRate);
        VgmEnd(log, samples);
        const std::vector<uint8_t> tag = VgmTag(Utf16Title(p.SongTitle));
        if (!failed && wavHeader(uint32_t(rendered.frames), 0) && vgmCommands(0) &&
            write(ExportKind::Vgm, tag.data(), tag.size(), -1)) {
            const std::vector<uint8_t> header = VgmHeader(samples, commandBytes, tag.size());
            if (write(ExportKind::Vgm, header.data(), header.size(), 0) && rendered.cut) {
                char seconds[32];
                std::snprintf(seconds, sizeof seconds, "%g", request.maxSeconds);
                const char* files = !vgm ? "the WAV file stops" : wav ? "the WAV and VGM files stop" : "the VGM file stops";
                Say(request.input, std::string("warning: the music had not ended after ") + seconds + " seconds; " +
                                       files + " there (--max-seconds)");
            }
        }
    }
    const int error = DosErrorNumber(p);
    for (size_t i = 0; i < opened; ++i) {
        EndFileWrite(p, outputs[i].file, !failed);
        if (!failed && DosErrorPending(p)) failed = &outputs[i].name;
    }
    if (failed) Say(*failed, "cannot write (" + Reason(error ? error : DosErrorNumber(p)) + ")");
    return !failed;
}

bool ExportMidi(Program& p, ExportKind input, const std::string& out) {
    if (input == ExportKind::Song) return Write(p, out, SongMidiFile(p));
    // The file's own events: the zeros after a file that lacks its end of
    // track would read as a run of empty notes.
    const size_t length = std::min<size_t>(size_t(std::max(p.CmfLength, 0)), p.CmfImage.size());
    return Write(p, out, CmfMidiFile(ReadCmfMusic(p.CmfImage.data(), length)));
}

}  // namespace

ExportKind KindOfName(const std::string& name) {
    const std::string upper = UpperCase(name);
    if (EndsWith(upper, ".SVT")) return ExportKind::Song;
    if (EndsWith(upper, ".CMF")) return ExportKind::Cmf;
    if (EndsWith(upper, ".WAV")) return ExportKind::Wav;
    if (EndsWith(upper, ".MID") || EndsWith(upper, ".MIDI")) return ExportKind::Midi;
    if (EndsWith(upper, ".VGM")) return ExportKind::Vgm;
    if (EndsWith(upper, ".MUSICXML") || EndsWith(upper, ".XML")) return ExportKind::MusicXml;
    if (EndsWith(upper, ".MXL")) return ExportKind::Mxl;
    return ExportKind::None;
}

// The image must be one each output can be made of; looked at for every
// output before any is written, so that one refused leaves no file at all.
bool ImageServes(const Program& p, const ExportRequest& request) {
    for (const std::string& out : request.outputs) {
        const ExportKind kind = KindOfName(out);
        // As Save CMF File: only an image that begins as one is written.
        if (kind == ExportKind::Cmf && p.CmfImage[0] != 'C') {
            Say(request.input, "Stavit File not Converted");
            return false;
        }
        // Rendered, music that playback does not start would be silence.
        if ((kind == ExportKind::Wav || kind == ExportKind::Vgm) && !ImagePlays(p)) {
            Say(request.input, "Stavit File not Converted (it does not begin as a CMF image, so it does not play)");
            return false;
        }
        // A score has a measure at least.
        if ((kind == ExportKind::MusicXml || kind == ExportKind::Mxl) && p.song.MeasureCount == 0) {
            Say(request.input, "no score written (the song has no measures)");
            return false;
        }
    }
    return true;
}

int RunExports(Program& p, host::BatchHost& batch, const ExportRequest& request) {
    for (int v = 1; v <= kVoices; ++v) p.song.VoiceVelocity[v] = 100;
    LoadResidentBank(p);
    ExportKind input = KindOfName(request.input);
    host::FileFacts facts;
    if (!InputReadable(request.input, input, facts)) return 1;
    const std::vector<host::WriteTarget> inputs = InputFiles(p, request.input, input);
    for (const std::string& out : request.outputs) {
        if (!OutputWritable(p, out, inputs)) return 1;
        // Where the bank beside a song file goes is known before the song is.
        if (KindOfName(out) == ExportKind::Song &&
            !SongBankWritable(p, request, out, PlanSongSave(p, SystemFileName(out), "", inputs), false))
            return 1;
    }
    const bool songOut = std::any_of(request.outputs.begin(), request.outputs.end(),
                                     [](const std::string& out) { return FromSong(KindOfName(out)); });
    const bool imported = request.import || input == ExportKind::Midi || input == ExportKind::MusicXml ||
                          input == ExportKind::Mxl;
    // A CMF input is made a song for a .svt or score output, before its image is loaded.
    if ((imported || (songOut && input == ExportKind::Cmf)) && !ImportSong(p, request.input)) return 1;
    const bool converted = std::any_of(request.outputs.begin(), request.outputs.end(),
                                       [](const std::string& out) { return !FromSong(KindOfName(out)); });
    p.SongTitle = UpperCase(BaseName(SystemFileName(request.input).text));
    if (imported) {
        input = ExportKind::Song;  // from here on, the song made
        if (converted && !ConvertLoadedSong(p, request.input)) return 1;
    } else if (input == ExportKind::Song) {
        if (!LoadSong(p, request.input) || (converted && !ConvertLoadedSong(p, request.input))) return 1;
    } else if (!LoadCmf(p, request.input)) {
        return 1;
    }
    if (!ImageServes(p, request)) return 1;
    // The song files' banks, now that the song and its sounds are known.
    std::vector<std::vector<SongFile>> plans;
    for (const std::string& out : request.outputs) {
        if (KindOfName(out) != ExportKind::Song) continue;
        plans.push_back(PlanSongSave(p, SystemFileName(out), "", inputs));
        if (!SongBankWritable(p, request, out, plans.back(), true)) return 1;
    }
    size_t plan = 0;
    bool rendered = false;
    for (const std::string& out : request.outputs) {
        bool done = false;
        switch (KindOfName(out)) {
            case ExportKind::Cmf:
                if (!(done = WriteCmfFile(p, SystemFileName(out))))
                    Say(out, "cannot write (" + Reason(DosErrorNumber(p)) + ")");
                break;
            case ExportKind::Wav:
            case ExportKind::Vgm:
                done = rendered || ExportPlay(p, batch, request);
                rendered = true;
                break;
            case ExportKind::Midi: done = ExportMidi(p, input, out); break;
            case ExportKind::MusicXml:
            case ExportKind::Mxl: done = ExportScore(p, out); break;
            case ExportKind::Song: {
                // With its sounds beside it, as Save Stavit File writes it.
                std::vector<SongFile>& files = plans[plan++];
                files[0].write.bytes = SongFileBytes(p);
                size_t failed = 0;
                if (!(done = WriteSongFiles(p, files, failed)))
                    Say(GivenName(files[failed].write.name), "cannot write (" + Reason(DosErrorNumber(p)) + ")");
                break;
            }
            default: Say(out, "not a .cmf, .wav, .mid, .vgm, .musicxml, .xml, .mxl or .svt file"); break;
        }
        if (!done) return 1;
    }
    return 0;
}
