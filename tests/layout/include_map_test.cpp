// The map of the house is ARCHITECTURE.md's table of rooms and the rooms each
// may include. These tests read it and every #include "..." under src/, so an
// include the map does not allow, a file in no room, or a circle of files
// across folders fails the build's tests instead of drifting in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A room: a folder ("score/") or a single file ("song.h").
struct IncludeMap {
    std::map<std::string, std::set<std::string>> allowed;  // room -> rooms it may include
};

// Source files by their path under src/, with the paths they include.
using SourceTree = std::map<std::string, std::vector<std::string>>;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The rows of the table under "## Who may include whom".
IncludeMap ParseMap(const std::string& markdown) {
    IncludeMap map;
    std::istringstream in(markdown);
    std::string line;
    bool inSection = false;
    const std::regex row(R"(^\|\s*`([^`]+)`\s*\|(.*)\|\s*$)");
    const std::regex name("`([^`]+)`");
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) inSection = line.find("Who may include whom") != std::string::npos;
        std::smatch m;
        if (!inSection || !std::regex_match(line, m, row)) continue;
        std::set<std::string>& rooms = map.allowed[m[1]];
        const std::string rest = m[2];
        for (std::sregex_iterator it(rest.begin(), rest.end(), name), end; it != end; ++it)
            rooms.insert((*it)[1]);
    }
    return map;
}

SourceTree ReadTree(const fs::path& src) {
    SourceTree tree;
    const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        std::vector<std::string>& includes = tree[fs::relative(entry.path(), src).generic_string()];
        std::istringstream in(ReadText(entry.path()));
        std::string line;
        std::smatch m;
        while (std::getline(in, line))
            if (std::regex_search(line, m, include)) includes.push_back(m[1]);
    }
    return tree;
}

// The room a file belongs to: a row naming the file itself, else the row of
// its top folder; "" when none does.
std::string RoomOf(const IncludeMap& map, const std::string& file) {
    if (map.allowed.count(file)) return file;
    const size_t slash = file.find('/');
    if (slash == std::string::npos) return "";
    const std::string folder = file.substr(0, slash + 1);
    return map.allowed.count(folder) ? folder : "";
}

std::string Folder(const std::string& file) {
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? "" : file.substr(0, slash + 1);
}

// The file without its extension: a header and its source are one node.
std::string Node(const std::string& file) { return file.substr(0, file.rfind('.')); }

// Every include the map does not allow, and every file in no room.
std::vector<std::string> Violations(const IncludeMap& map, const SourceTree& tree) {
    std::vector<std::string> found;
    for (const auto& [file, includes] : tree) {
        const std::string room = RoomOf(map, file);
        if (room.empty()) {
            found.push_back(file + ": in no room of the map");
            continue;
        }
        const std::set<std::string>& may = map.allowed.at(room);
        for (const std::string& target : includes) {
            if (!tree.count(target)) continue;  // a header of the system or a library
            const std::string to = RoomOf(map, target);
            if (to == room || may.count(to) || may.count(target)) continue;
            found.push_back(file + " includes " + target + " (" + room + " may not include " +
                            (to.empty() ? target : to) + ")");
        }
    }
    return found;
}

// Circles of files (headers and sources as one node) whose files lie in more
// than one folder: Tarjan's strongly connected components.
std::vector<std::string> CirclesAcrossFolders(const SourceTree& tree) {
    std::map<std::string, std::set<std::string>> edges;
    for (const auto& [file, includes] : tree) {
        edges[Node(file)];
        for (const std::string& target : includes)
            if (tree.count(target) && Node(target) != Node(file)) edges[Node(file)].insert(Node(target));
    }
    std::map<std::string, int> index, low;
    std::vector<std::string> stack;
    std::set<std::string> onStack;
    std::vector<std::string> found;
    int next = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& v) {
        index[v] = low[v] = next++;
        stack.push_back(v);
        onStack.insert(v);
        for (const std::string& w : edges[v]) {
            if (!index.count(w)) {
                visit(w);
                low[v] = std::min(low[v], low[w]);
            } else if (onStack.count(w)) {
                low[v] = std::min(low[v], index[w]);
            }
        }
        if (low[v] != index[v]) return;
        std::vector<std::string> ring;
        std::string w;
        do {
            w = stack.back();
            stack.pop_back();
            onStack.erase(w);
            ring.push_back(w);
        } while (w != v);
        std::set<std::string> folders;
        for (const std::string& n : ring) folders.insert(Folder(n));
        if (folders.size() < 2) return;
        std::sort(ring.begin(), ring.end());
        std::string text = "circle:";
        for (const std::string& n : ring) text += " " + n;
        found.push_back(text);
    };
    for (const auto& [node, targets] : edges)
        if (!index.count(node)) visit(node);
    return found;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "  " + line + "\n";
    return text;
}

const IncludeMap kPlanMap = ParseMap(R"(
## Who may include whom
| room | may include |
|---|---|
| `low/` | |
| `song.h` | |
| `mid/` | `low/` `song.h` |
| `top/` | `mid/` `low/` |
## Next
| `other/` | `top/` |
)");

struct PlantCase {
    const char* name;
    SourceTree tree;
    std::vector<std::string> expected;
};

class PlantedTree : public ::testing::TestWithParam<PlantCase> {};

// The checker itself, on small planted trees: what it must let pass and what
// it must catch.
TEST_P(PlantedTree, ChecksIncludesAndCircles) {
    const PlantCase& c = GetParam();
    std::vector<std::string> found = Violations(kPlanMap, c.tree);
    for (const std::string& circle : CirclesAcrossFolders(c.tree)) found.push_back(circle);
    EXPECT_EQ(found, c.expected) << Lines(found);
}

INSTANTIATE_TEST_SUITE_P(
    IncludeMap, PlantedTree,
    ::testing::Values(
        PlantCase{"DownwardAndOwnRoomIncludesPass",
                  {{"top/a.cpp", {"top/a.h", "mid/b.h", "low/c.h", "vector"}},
                   {"top/a.h", {}}, {"mid/b.h", {"song.h"}}, {"low/c.h", {}}, {"song.h", {}}},
                  {}},
        PlantCase{"AnUpwardIncludeIsCaught",
                  {{"low/c.cpp", {"low/c.h", "top/a.h"}}, {"low/c.h", {}}, {"top/a.h", {}}},
                  {"low/c.cpp includes top/a.h (low/ may not include top/)"}},
        PlantCase{"ARoomOutsideTheSectionIsNoRoom",
                  {{"other/x.cpp", {}}, {"stray.h", {}}},
                  {"other/x.cpp: in no room of the map", "stray.h: in no room of the map"}},
        PlantCase{"ACircleAcrossFoldersIsCaughtThroughHeaderAndSource",
                  {{"top/a.cpp", {"top/a.h", "top/sub/b.h"}}, {"top/a.h", {}},
                   {"top/sub/b.cpp", {"top/sub/b.h", "top/a.h"}}, {"top/sub/b.h", {}}},
                  {"circle: top/a top/sub/b"}},
        PlantCase{"ACircleInOneFolderIsLeftAlone",
                  {{"top/a.cpp", {"top/b.h"}}, {"top/a.h", {}}, {"top/b.cpp", {"top/a.h"}}, {"top/b.h", {}}},
                  {}}),
    [](const ::testing::TestParamInfo<PlantCase>& info) { return std::string(info.param.name); });

const fs::path kSource = STAVIT_SOURCE_DIR;

TEST(IncludeMap, TheMapNamesTheRooms) {
    const IncludeMap map = ParseMap(ReadText(kSource / "ARCHITECTURE.md"));
    ASSERT_FALSE(map.allowed.empty()) << "no table under \"## Who may include whom\" in ARCHITECTURE.md";
    for (const auto& [room, rooms] : map.allowed)
        for (const std::string& to : rooms)
            EXPECT_TRUE(map.allowed.count(to) || fs::exists(kSource / "src" / to))
                << room << " names " << to << ", which is neither a room of the map nor a file";
}

TEST(IncludeMap, EveryIncludeOfTheSourceIsOneTheMapAllows) {
    const IncludeMap map = ParseMap(ReadText(kSource / "ARCHITECTURE.md"));
    const std::vector<std::string> found = Violations(map, ReadTree(kSource / "src"));
    EXPECT_TRUE(found.empty()) << "includes ARCHITECTURE.md does not allow:\n" << Lines(found);
}

TEST(IncludeMap, NoCircleOfFilesSpansTwoFolders) {
    const std::vector<std::string> found = CirclesAcrossFolders(ReadTree(kSource / "src"));
    EXPECT_TRUE(found.empty()) << Lines(found);
}

}  // namespace
