// Main-loop passes over the script host, for the benchmarks that time keys.
#pragma once

#include "host/script/script_host.h"
#include "program.h"
#include "shell/main_loop.h"

// Passes until the queued script is used up.
inline void RunBatch(Program& p) {
    try {
        for (;;) MainLoopPass(p);
    } catch (const host::ScriptEnded&) {
    }
}
