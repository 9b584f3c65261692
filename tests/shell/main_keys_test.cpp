// The key table of the main screen against the two documents that list its
// keys, and the rules a new row must keep.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "shell/main_keys.h"

namespace {

std::string RepoFile(const std::string& name) {
    std::ifstream in(std::string(STAVIT_SOURCE_DIR) + "/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// From the line that is `heading` up to the next line starting with `next`.
std::string Section(const std::string& text, const std::string& heading, const std::string& next) {
    size_t from = text.find("\n" + heading + "\n");
    if (from == std::string::npos) return "";
    size_t to = text.find("\n" + next, from + heading.size() + 2);
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The name stands alone: "Up" in "Shift+Up" or "F" in "F1" is not it.
bool NamesKey(const std::string& text, const std::string& name) {
    auto partOfName = [](char c) { return std::isalnum((unsigned char)c) || c == '+'; };
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        bool before = at > 0 && partOfName(text[at - 1]);
        bool after = at + name.size() < text.size() && partOfName(text[at + name.size()]);
        if (!before && !after) return true;
    }
    return false;
}

TEST(MainKeys, EveryKeyIsInTheReadmeAndTheManPage) {
    const std::string readme = Section(RepoFile("README.md"), "## Keys", "## ");
    const std::string man = Section(RepoFile("data/stavit.1"), ".SH KEYS", ".SH ");
    ASSERT_FALSE(readme.empty()) << "README.md has no \"## Keys\" section";
    ASSERT_FALSE(man.empty()) << "data/stavit.1 has no \".SH KEYS\" section";
    for (const MainKey& k : MainKeys()) {
        if (k.key.empty()) continue;
        EXPECT_TRUE(NamesKey(readme, k.name)) << k.name << " is not in the Keys section of README.md";
        EXPECT_TRUE(NamesKey(man, k.name)) << k.name << " is not in the KEYS section of data/stavit.1";
    }
}

// A second row of a key would never be reached; a label or help text too
// long runs into the next column of the F1 page.
TEST(MainKeys, EachKeyHasOneRowThatActsAndFitsTheKeysPage) {
    std::set<std::string> seen;
    for (const MainKey& k : MainKeys()) {
        std::string what = k.label ? k.label : k.name ? k.name : "?";
        if (!k.key.empty()) {
            EXPECT_TRUE(seen.insert(k.key).second) << what << ": a second row of its key";
            EXPECT_EQ(FindMainKey(k.key), &k) << what;
            EXPECT_TRUE(k.action || k.noteInput) << what << ": does nothing in note input mode or outside it";
            EXPECT_NE(k.name, nullptr) << what;
        } else {
            EXPECT_EQ(k.action, nullptr) << what;
            EXPECT_EQ(k.noteInput, nullptr) << what;
            EXPECT_NE(k.label, nullptr) << "a row with neither a key nor a line of the page";
        }
        if (k.label) {
            EXPECT_LE(std::string(k.label).size(), 17u) << what;
            ASSERT_NE(k.help, nullptr) << what;
            EXPECT_LE(std::string(k.help).size(), 20u) << what;
        }
    }
    // A letter is the same key in either case.
    EXPECT_EQ(FindMainKey("f"), FindMainKey("F"));
    EXPECT_EQ(FindMainKey(""), nullptr);
}

}  // namespace
