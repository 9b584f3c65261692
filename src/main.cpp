// STAVIT: the command line, then the program over the terminal host (the
// editor) or over the batch host (exports). Nothing touches the terminal
// before the arguments are understood.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <strings.h>
#include <memory>
#include <string>

#include "files/recovery.h"
#include "export/export.h"
#include "host/batch/batch_host.h"
#include "host/terminal/terminal_host.h"
#include "program.h"
#include "shell/main_loop.h"
#include "shell/startup.h"

namespace {

// Distinct from the 1 that a file that cannot be converted or an internal error gives; the help
// text promises both numbers to scripts.
constexpr int kUsageError = 2;
// An hour of WAV is 330 MB on disk; it is written as it is rendered.
constexpr double kMostSeconds = 3600;

// The limit of 3600 seconds is typed out here and again in Parse's message, so a new kMostSeconds
// means changing both texts.
const char kUsage[] =
    "Usage: stavit [--import] [FILE]\n"
    "       stavit -o OUT [-o OUT]... [--import] [--max-seconds=N] IN\n"
    "\n"
    "STAVIT MUSIC UTILITY, a music editor for the terminal.\n"
    "With FILE (a .SVT song or a .CMF file) the editor starts with it loaded;\n"
    "a .MID file or a MusicXML score (.MUSICXML, .XML, .MXL), or a .CMF file\n"
    "with --import, becomes a new song.\n"
    "With -o, IN (.SVT, .CMF, .MID or a score) is converted without the screen,\n"
    "by OUT's extension:\n"
    "  .cmf  the Creative Music File that File > Save CMF File writes\n"
    "  .wav  the music as Play plays it, 16-bit PCM at 48000 Hz\n"
    "  .mid  a Standard MIDI File\n"
    "  .vgm  the FM chip's register writes as Play makes them (VGM 1.51)\n"
    "  .musicxml, .xml  a MusicXML 4.0 score of the song, as written\n"
    "  .mxl  the same score compressed\n"
    "  .svt  a song file, of a .MID, .CMF or score input\n"
    "What an import changed to fit the song is reported on stderr.\n"
    "\n"
    "  -o, --output=OUT       write OUT; may be given several times\n"
    "      --import           make IN, a .CMF file, a song first\n"
    "      --max-seconds=N    stop a WAV or VGM file of music that does not end\n"
    "                         after N seconds (default 600, at most 3600)\n"
    "      --tuning=T         a440 (default): exact equal temperament at 440 Hz;\n"
    "                         card: the sound card's own frequencies, about 10 cents\n"
    "                         flat (STAVIT_TUNING=card in the environment does the same)\n"
    "  -h, --help             show this help and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read, converted or written,\n"
    "2 the command line was not understood.\n";

const char kVersion[] = "STAVIT MUSIC UTILITY Ver.1.0\n";

// Parse fills this and main acts on it: an empty request.outputs means the editor, which takes
// file, and anything in it means an export, which takes request.input. maxSecondsGiven is kept
// apart because the number alone cannot tell whether the option was typed.
struct CommandLine {
    bool help = false, version = false;
    ExportRequest request;
    bool maxSecondsGiven = false;
    host::Tuning tuning = host::Tuning::A440;
    std::string file;  // the editor's, or the export's input
};

// Hands back the exit status, so that Parse can report and leave in one return statement.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "stavit: %s\nTry 'stavit --help' for more information.\n", message.c_str());
    return kUsageError;
}

// "a440" or "card", in any case.
bool ReadTuning(const char* text, host::Tuning& tuning) {
    // The comma sets the tuning and then yields true; text that matches neither word leaves the
    // caller's tuning as it was.
    if (strcasecmp(text, "a440") == 0) return tuning = host::Tuning::A440, true;
    if (strcasecmp(text, "card") == 0) return tuning = host::Tuning::Card, true;
    return false;
}

// 0 when the command line is understood, else the exit status of a usage error.
int Parse(int argc, char** argv, CommandLine& c) {
    // Long options without a letter are numbered from 256, above any character code, so their
    // cases cannot clash with 'o', 'h' or 'V' in the switch.
    enum { MaxSeconds = 256, Import, TuningOption };
    static const option kOptions[] = {
        {"output", required_argument, nullptr, 'o'},
        {"import", no_argument, nullptr, Import},
        {"max-seconds", required_argument, nullptr, MaxSeconds},
        {"tuning", required_argument, nullptr, TuningOption},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;  // our own messages
    bool tuningGiven = false;
    // The colon that opens the option string makes getopt_long return ':' for a missing value;
    // without it that case would come back as '?', the same as an unknown option.
    for (int o; (o = getopt_long(argc, argv, ":o:hV", kOptions, nullptr)) != -1;) {
        switch (o) {
            case 'o': c.request.outputs.push_back(optarg); break;
            case 'h': c.help = true; break;
            case 'V': c.version = true; break;
            case Import: c.request.import = true; break;
            case TuningOption:
                if (!ReadTuning(optarg, c.tuning))
                    return UsageError(std::string("--tuning is a440 or card, not '") + optarg + "'");
                tuningGiven = true;
                break;
            case MaxSeconds: {
                char* end = nullptr;
                double seconds = std::strtod(optarg, &end);
                // Refuses text with no number at all, text after the number ("10s"), and zero or
                // less. The test is !(seconds > 0) rather than seconds <= 0 because strtod also
                // reads "nan", which fails every comparison; "inf" falls to the upper limit.
                if (end == optarg || *end || !(seconds > 0) || seconds > kMostSeconds)
                    return UsageError(std::string("--max-seconds needs a number of seconds up to 3600, not '") +
                                      optarg + "'");
                c.request.maxSeconds = seconds;
                c.maxSecondsGiven = true;
                break;
            }
            case ':': return UsageError(std::string("option '") + argv[optind - 1] + "' needs a value");
            default: {
                // A known letter here is a long option given a value it does
                // not take (--help=x): name it as it was typed.
                const std::string given = argv[optind - 1];
                // optopt holds the option's value from the table when a long option was given a
                // value it does not take, so --import=1 arrives as Import and is named "--import",
                // cut at the equals sign.
                if (optopt == 'h' || optopt == 'V' || optopt == Import)
                    return UsageError("option '" + given.substr(0, given.find('=')) + "' takes no value");
                // An unknown letter is named from optopt, since inside a cluster such as -xh
                // optind has not yet moved past the argument. An unknown long option leaves optopt
                // 0, and is named from argv.
                return UsageError(optopt ? std::string("unknown option '-") + char(optopt) + "'"
                                         : "unknown option '" + given + "'");
            }
        }
    }
    // Leaves before the environment and the file are looked at, so --help works even with a bad
    // STAVIT_TUNING. A bad option anywhere among the options still wins, as the loop has read them
    // all.
    if (c.help || c.version) return 0;
    // the environment's tuning, unless the command line names one
    const char* tuning = std::getenv("STAVIT_TUNING");
    // The order of the tests matters: with --tuning given the variable is not even read for
    // errors, and an empty variable counts as unset.
    if (!tuningGiven && tuning && *tuning && !ReadTuning(tuning, c.tuning))
        return UsageError(std::string("STAVIT_TUNING is a440 or card, not '") + tuning + "'");
    // After the loop optind is the index of the first argument that is not an option, so the rest
    // are files.
    const int files = argc - optind;
    if (files > 1) return UsageError(std::string("one file at a time, not also '") + argv[optind + 1] + "'");
    if (files == 1) c.file = argv[optind];
    // With no file this is the kind of an empty name; both branches below test files == 0 before
    // they use it.
    const ExportKind in = KindOfName(c.file);
    if (c.request.import) {
        if (files == 0) return UsageError("--import needs a file (.CMF, .MID or a score)");
        if (in != ExportKind::Cmf && in != ExportKind::Midi && in != ExportKind::MusicXml && in != ExportKind::Mxl)
            return UsageError("'" + c.file + "' is not a .CMF, .MID or MusicXML file to import");
    }
    // Without -o the editor is meant, and the file's kind goes unchecked here unless --import was
    // given.
    if (c.request.outputs.empty()) {
        if (c.maxSecondsGiven) return UsageError("--max-seconds goes with -o");
        return 0;
    }
    if (files == 0) return UsageError("-o needs an input file (.SVT, .CMF, .MID or a MusicXML score)");
    // WAV and VGM are kinds that can be written but not read, so they pass as outputs below and
    // are refused here.
    if (in == ExportKind::None || in == ExportKind::Wav || in == ExportKind::Vgm)
        return UsageError("'" + c.file + "' is not a .SVT song, a .CMF, a .MID or a MusicXML file");
    for (const std::string& out : c.request.outputs) {
        const ExportKind kind = KindOfName(out);
        if (kind == ExportKind::None)
            return UsageError("'" + out + "' is not a .cmf, .wav, .mid, .vgm, .musicxml, .xml, .mxl or .svt file");
        if (kind == ExportKind::Song && in == ExportKind::Song)
            return UsageError("'" + out + "' is made from a .CMF, .MID or score input, not from a song");
    }
    c.request.input = c.file;
    return 0;
}

// Help and version: a full disk or a closed pipe is an error, not success.
int PrintOut(const char* text) {
    // stdout is buffered, so fputs may succeed on a full disk and the error show up at the flush;
    // both results are needed.
    if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "stavit: cannot write to standard output\n");
    return 1;
}

int RunEditor(const std::string& file, bool import, host::Tuning tuning) {
    std::unique_ptr<host::Host> machine = host::MakeTerminalHost(tuning);
    if (!machine) return 1;
    Program p(*machine);
    try {
        Startup(p);
        // Loading comes after Startup and inside the try, so a ProgramExit, a signal or an error
        // during it is handled as it is in the main loop.
        if (!file.empty()) LoadFileAtStart(p, file, import);
        MainLoop(p);
    } catch (const ProgramExit& exit) {
        machine.reset();  // restores the terminal
        return exit.status;
    } catch (const ProgramEnd& end) {
        // The recovery file is written while the host that p was built on still exists; the reset
        // must come after it, and before the signal ends the process, or the terminal would not be
        // restored.
        KeepRecoveryFile(p);
        machine.reset();
        host::EndBySignal(end.signal);
        // Reached if EndBySignal returns: the shell's own convention for a death by signal, so
        // SIGTERM, 15, gives 143.
        return 128 + end.signal;
    } catch (const std::exception& error) {
        // The host goes first so that the message is printed on the restored terminal.
        machine.reset();
        std::fprintf(stderr, "stavit: %s\n", error.what());
        return 1;
    } catch (...) {
        machine.reset();
        std::fprintf(stderr, "stavit: unexpected internal error\n");
        return 1;
    }
    return 0;
}

// The exports' own status is passed on; an exception is reported and falls through to the 1 at the
// end.
int RunBatch(const ExportRequest& request, host::Tuning tuning) {
    host::BatchHost batch(tuning);
    Program p(batch);
    try {
        return RunExports(p, batch, request);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "stavit: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "stavit: unexpected internal error\n");
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine c;
    // Any status but 0 is a usage error already reported. Help comes before version, so with both
    // given the help is printed, and either one keeps the editor and the exports from starting.
    if (int status = Parse(argc, argv, c)) return status;
    if (c.help) return PrintOut(kUsage);
    if (c.version) return PrintOut(kVersion);
    if (!c.request.outputs.empty()) return RunBatch(c.request, c.tuning);
    return RunEditor(c.file, c.request.import, c.tuning);
}
