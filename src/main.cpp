// STAVIT: the program over the terminal host.
#include <memory>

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
    }
    return 0;
}
