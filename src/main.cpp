// STAVIT: the program over the terminal host.
#include <cstdio>
#include <exception>
#include <memory>

#include "files/recovery.h"
#include "host/terminal/terminal_host.h"
#include "program.h"
#include "shell/main_loop.h"
#include "shell/startup.h"

int main() {
    std::unique_ptr<host::Host> machine = host::MakeTerminalHost();
    if (!machine) return 1;
    Program p(*machine);
    try {
        Startup(p);
        MainLoop(p);
    } catch (const ProgramExit& exit) {
        machine.reset();  // restores the terminal
        return exit.status;
    } catch (const ProgramEnd& end) {
        KeepRecoveryFile(p);
        machine.reset();
        host::EndBySignal(end.signal);
        return 128 + end.signal;
    } catch (const std::exception& error) {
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
