// The settings file: any bytes as stavit.set, read at start-up. Each of the
// three locations is its marker or a location that ends in a separator and
// holds no control byte; Set Paths, accepted as shown, writes a file that
// the next start-up reads back the same, also where locations show alike.
#include <algorithm>
#include <cctype>
#include <string>

#include "files/settings.h"
#include "fuzz_fixture.h"
#include "screen/keyboard_mouse.h"
#include "shell/startup.h"

namespace {

// The marker in any case means the current directory.
bool IsMarker(const std::string& value, const std::string& marker) {
    return std::equal(value.begin(), value.end(), marker.begin(), marker.end(),
                      [](char a, char b) { return std::toupper((unsigned char)a) == b; });
}

void CheckLocation(const std::string& value, const std::string& marker) {
    if (IsMarker(value, marker)) return;
    FUZZ_CHECK(!value.empty() && (value.back() == '\\' || value.back() == '/'));
    FUZZ_CHECK(std::none_of(value.begin(), value.end(), [](char c) { return (unsigned char)c < 32 || c == 127; }));
    FUZZ_CHECK(value.find(',') == std::string::npos);
    FUZZ_CHECK(value.front() != ' ');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartedWithFile run("stavit.set", data, size);
    host::ScriptHost& h = run.h;
    Program& p = run.p;
    CheckLocation(p.SongPath, "*.SVT");
    CheckLocation(p.CmfPath, "*.CMF");
    CheckLocation(p.SbiPath, "*.SBI");

    for (int i = 0; i < 3; ++i) h.Key(keys::Enter);
    FUZZ_CHECK(fuzz::Completes([&] { SetPaths(p); }));
    host::ScriptHost h2;
    Program q{h2};
    Startup(q);
    const std::string Program::*locations[3] = {&Program::SongPath, &Program::CmfPath, &Program::SbiPath};
    // Each location reads back as it was shown, and as the same place on the system.
    for (auto location : locations) {
        FUZZ_CHECK(q.*location == p.*location);
        FUZZ_CHECK(HostName(q, LocatedFiles(q, location)) == HostName(p, LocatedFiles(p, location)));
    }
    return 0;
}
