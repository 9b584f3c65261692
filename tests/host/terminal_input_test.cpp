#include "host/terminal/terminal_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "screen/keyboard_mouse.h"

using namespace host::terminal;

namespace {

// Every event of bytes that arrived whole.
std::vector<InputEvent> DecodeAll(std::string_view bytes, uint8_t erase = 127) {
    std::vector<InputEvent> events;
    while (!bytes.empty()) {
        InputEvent e;
        size_t used = DecodeInput(bytes, true, erase, e);
        if (used == 0) {
            ADD_FAILURE() << "no progress on complete input";
            break;
        }
        if (e.kind != InputEvent::Nothing) events.push_back(e);
        bytes.remove_prefix(used);
    }
    return events;
}

std::vector<std::string> Keys(std::string_view bytes, uint8_t erase = 127) {
    std::vector<std::string> keys;
    for (const InputEvent& e : DecodeAll(bytes, erase)) {
        EXPECT_EQ(e.kind, InputEvent::Key);
        keys.push_back(e.key);
    }
    return keys;
}

std::string Show(const std::string& key) {
    std::string s;
    for (unsigned char c : key) s += std::to_string(c) + " ";
    return s;
}

}  // namespace

// Each key as the common terminals (xterm, VTE, tmux/screen, rxvt, the Linux
// console) send it, and the key string the program expects.
TEST(DecodeInput, KeysOfTheKeyTable) {
    struct Case {
        const char* bytes;
        std::string key;
    } cases[] = {
        {"\x7f", keys::Backspace},     {"\x08", keys::Rubout},  // Ctrl+Backspace
        {"\t", keys::Tab},             {"\r", keys::Enter},
        {"\n", keys::Enter},           {"\x19", keys::CtrlY},
        {"\x1b", keys::Esc},           {"\x1bOM", keys::Enter},
        {"a", "a"},                    {"F", "F"},
        {"7", "7"},                    {"%", "%"},
        {"\x1b[Z", keys::ShiftTab},    {"\x1b[H", keys::Home},
        {"\x1bOH", keys::Home},        {"\x1b[1~", keys::Home},
        {"\x1b[7~", keys::Home},       {"\x1b[A", keys::Up},
        {"\x1bOA", keys::Up},          {"\x1b[5~", keys::PgUp},
        {"\x1b[D", keys::Left},        {"\x1bOD", keys::Left},
        {"\x1b[C", keys::Right},       {"\x1bOC", keys::Right},
        {"\x1b[F", keys::End},         {"\x1bOF", keys::End},
        {"\x1b[4~", keys::End},        {"\x1b[8~", keys::End},
        {"\x1b[B", keys::Down},        {"\x1bOB", keys::Down},
        {"\x1b[6~", keys::PgDn},       {"\x1b[2~", keys::Ins},
        {"\x1b[3~", keys::Del},        {"\x1b[3;5~", keys::Rubout},  // Ctrl+Del
        {"\x1b[3;2~", keys::Rubout},   // Shift+Del
        {"\x1b[1;5H", keys::CtrlHome}, {"\x1b[1;5F", keys::CtrlEnd},
        {"\x1bOk", "+"},               {"\x1bOn", "."},  // the keypad in application mode
        {"\x1bOp", "0"},               {"\x1bOu", "5"},
        {"\x1bOy", "9"},               {"\x1bOX", "="},
        {"\x1b[7^", ""},               // rxvt Ctrl+Home is not known: nothing
    };
    for (const Case& c : cases) {
        std::vector<std::string> keys = Keys(c.bytes);
        if (c.key.empty()) {
            EXPECT_TRUE(keys.empty()) << Show(c.bytes);
            continue;
        }
        ASSERT_EQ(keys.size(), 1u) << Show(c.bytes);
        EXPECT_EQ(keys[0], c.key) << Show(c.bytes) << "gave " << Show(keys[0]);
    }
}

TEST(DecodeInput, FunctionAndModifiedKeysAreExtendedCodes) {
    struct Case {
        const char* bytes;
        int scanCode;
    } cases[] = {
        {"\x1bOP", 59},      {"\x1bOS", 62},      {"\x1b[11~", 59},   {"\x1b[15~", 63},
        {"\x1b[17~", 64},    {"\x1b[21~", 68},    {"\x1b[23~", 133},  {"\x1b[24~", 134},
        {"\x1b[[A", 59},     {"\x1b[[E", 63},     // Linux console
        {"\x1b[1;2P", 84},   {"\x1b[15;2~", 88},  {"\x1b[21;5~", 103}, {"\x1b[17;3~", 109},
        {"\x1b[24;5~", 138}, {"\x1b[1;5D", 115},  {"\x1b[1;5C", 116},  {"\x1b[5;5~", 132},
        {"\x1b[6;5~", 118},  {"\x1b[1;3A", 152},  {"\x1b[1;2A", 200},  {"\x1b[E", 76},
        {"\x1b[3;3~", 163},  {"\x1b[2;5~", 146},
        {"\x1bO2P", 84},     {"\x1bO5S", 97},     {"\x1bO5A", 141},   // SS3 with a modifier
        // Arrows with Shift (codes of their own), Ctrl and Alt: xterm, then rxvt.
        {"\x1b[1;2B", 208},  {"\x1b[1;2C", 205},  {"\x1b[1;2D", 203},  {"\x1b[1;5A", 141},
        {"\x1b[1;5B", 145},  {"\x1b[1;3B", 160},  {"\x1b[a", 200},     {"\x1b[b", 208},
        {"\x1b[c", 205},     {"\x1b[d", 203},     {"\x1bOa", 141},     {"\x1bOb", 145},
        {"\x1b[1;2H", 199},  {"\x1b[1;2F", 207},  {"\x1bO2H", 199},
        // Alt+digits as Esc and the digit.
        {"\x1b" "1", 120},   {"\x1b" "5", 124},   {"\x1b" "9", 128},  {"\x1b" "0", 129},
    };
    for (const Case& c : cases) {
        std::vector<std::string> keys = Keys(c.bytes);
        ASSERT_EQ(keys.size(), 1u) << Show(c.bytes);
        EXPECT_EQ(keys[0], ExtendedKey(c.scanCode)) << Show(c.bytes) << "gave " << Show(keys[0]);
    }
}

// Whichever byte the tty's erase character is, that one is Backspace and the
// other is character 127, so Backspace never clears a measure.
TEST(DecodeInput, BackspaceFollowsTheErase) {
    EXPECT_EQ(Keys("\x7f", 127), std::vector<std::string>{keys::Backspace});
    EXPECT_EQ(Keys("\x08", 127), std::vector<std::string>{keys::Rubout});
    EXPECT_EQ(Keys("\x08", 8), std::vector<std::string>{keys::Backspace});
    EXPECT_EQ(Keys("\x7f", 8), std::vector<std::string>{keys::Rubout});
}

TEST(DecodeInput, TextAndControlBytes) {
    EXPECT_EQ(Keys("Ab1 "), (std::vector<std::string>{"A", "b", "1", " "}));
    EXPECT_EQ(Keys("\xc3\xa9\xc3\x9c"), (std::vector<std::string>{"\x82", "\x9a"}));  // é Ü
    // Characters without a code page 437 byte (€, ō) are a key no field takes.
    EXPECT_EQ(Keys("\xe2\x82\xac\xc5\x8d"), (std::vector<std::string>{keys::Unwritable, keys::Unwritable}));
    EXPECT_EQ(Keys(std::string_view("\0x", 2)), std::vector<std::string>{"x"});  // Ctrl+Space
    EXPECT_EQ(Keys("\x80\xbfz"), std::vector<std::string>{"z"});  // stray UTF-8 bytes
    EXPECT_EQ(Keys("\x03\x1a"), (std::vector<std::string>{"\x03", "\x1a"}));
}

// Esc typed ahead of a key, or Alt+key, is Esc and then the key: a quick
// "Esc f" must not become something else. Alt+M and Alt+S, which the main
// screen uses, are keys of their own.
TEST(DecodeInput, EscapeFollowedByAKeyIsTwoKeys) {
    EXPECT_EQ(Keys("\x1b" "f"), (std::vector<std::string>{keys::Esc, "f"}));
    EXPECT_EQ(Keys("\x1bm\x1bM\x1bs\x1bS"), (std::vector<std::string>{keys::AltM, keys::AltM, keys::AltS, keys::AltS}));
    EXPECT_EQ(Keys("\x1b\x1b"), (std::vector<std::string>{keys::Esc, keys::Esc}));
    EXPECT_EQ(Keys("\x1b\x7f"), (std::vector<std::string>{keys::Esc, keys::Backspace}));
    EXPECT_EQ(Keys("\x1b\x1b[A"), (std::vector<std::string>{keys::Esc, keys::Up}));
}

TEST(DecodeInput, UnfinishedSequencesWaitThenResolve) {
    const char* prefixes[] = {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1b[<0;12", "\x1b[M ", "\xc3",
                              "\x1b[[", "\x1bO2"};
    for (const char* bytes : prefixes) {
        InputEvent e;
        EXPECT_EQ(DecodeInput(bytes, false, 127, e), 0u) << Show(bytes);
        EXPECT_EQ(DecodeInput(bytes, true, 127, e) > 0, true) << Show(bytes);
    }
    InputEvent e;
    EXPECT_EQ(DecodeInput("\x1b[", true, 127, e), 1u);
    EXPECT_EQ(e.key, keys::Esc);
    EXPECT_EQ(DecodeInput("", true, 127, e), 0u);
}

TEST(DecodeInput, UnknownSequencesAreDroppedWhole) {
    EXPECT_TRUE(Keys("\x1b[I\x1b[O").empty());           // focus reports
    EXPECT_TRUE(Keys("\x1b[?1;2c").empty());             // device attributes reply
    EXPECT_TRUE(Keys("\x1b[99~\x1b[1;5X").empty());      // unknown keys
    EXPECT_EQ(Keys("\x1b[12;\x01q"), (std::vector<std::string>{"\x01", "q"}));  // broken
}

TEST(DecodeInput, SgrAndX10MouseReports) {
    struct Case {
        std::string bytes;
        MouseEvent::Kind kind;
        int button, row, column;
    } cases[] = {
        {"\x1b[<0;10;5M", MouseEvent::Press, 0, 5, 10},
        {"\x1b[<0;10;5m", MouseEvent::Release, 0, 5, 10},
        {"\x1b[<2;80;25M", MouseEvent::Press, 1, 25, 80},
        {"\x1b[<1;1;1M", MouseEvent::Press, 2, 1, 1},
        {"\x1b[<16;3;4M", MouseEvent::Press, 0, 4, 3},    // with Ctrl
        {"\x1b[<32;7;8M", MouseEvent::Motion, 0, 8, 7},   // dragging
        {"\x1b[<35;120;40M", MouseEvent::Motion, -1, 40, 120},
        {"\x1b[M !!", MouseEvent::Press, 0, 1, 1},
        {"\x1b[M\"*%", MouseEvent::Press, 1, 5, 10},
        {"\x1b[M!*%", MouseEvent::Press, 2, 5, 10},
        {"\x1b[M#*%", MouseEvent::Release, -1, 5, 10},
        {"\x1b[MC*%", MouseEvent::Motion, -1, 5, 10},
    };
    for (const Case& c : cases) {
        std::vector<InputEvent> events = DecodeAll(c.bytes);
        ASSERT_EQ(events.size(), 1u) << Show(c.bytes);
        const InputEvent& e = events[0];
        EXPECT_EQ(e.kind, InputEvent::Mouse) << Show(c.bytes);
        EXPECT_EQ(e.mouse.kind, c.kind) << Show(c.bytes);
        EXPECT_EQ(e.mouse.button, c.button) << Show(c.bytes);
        EXPECT_EQ(e.mouse.row, c.row) << Show(c.bytes);
        EXPECT_EQ(e.mouse.column, c.column) << Show(c.bytes);
    }
    // The wheel is never a press of a button; keys around reports survive.
    std::vector<InputEvent> events =
        DecodeAll("a\x1b[<64;5;6M\x1b[<65;5;6Mb\x1b[<0;2;2M\x1b[Ma*%\x1b[<66;5;5M\x1b[<65;5;5m");
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].key, "a");
    EXPECT_EQ(events[3].key, "b");
    EXPECT_EQ(events[4].mouse.kind, MouseEvent::Press);
    const int wheelAt[] = {1, 2, 5};
    const int turn[] = {-1, 1, 1};  // up, down, down (X10)
    for (int i = 0; i < 3; ++i) {
        const InputEvent& e = events[wheelAt[i]];
        EXPECT_EQ(e.kind, InputEvent::Mouse) << i;
        EXPECT_EQ(e.mouse.kind, MouseEvent::Wheel) << i;
        EXPECT_EQ(e.mouse.wheel, turn[i]) << i;
        EXPECT_EQ(e.mouse.row, i < 2 ? 6 : 5) << i;
        EXPECT_EQ(e.mouse.column, i < 2 ? 5 : 10) << i;
    }
}

// A number larger than any key, modifier or cell drops its whole sequence
// (no key, no mouse report), and the key after it still arrives.
TEST(DecodeInput, OversizedParametersDropTheWholeSequence) {
    const char* cases[] = {
        "\x1b[3538035325~",                // would wrap round in 32 bits
        "\x1b[65536~",                     // just beyond the largest
        "\x1b[3;4294967302~",              // a modifier that wraps to Ctrl
        "\x1b[1;99999999999999999999A",
        "\x1b[<0;3538035325;5M",           // mouse column
        "\x1b[<0;10;99999999999999999999m",  // mouse row
        "\x1b[<4294967296;10;5M",          // mouse button code
        "\x1bO4294967298P",                // SS3 modifier digits
    };
    for (const char* bytes : cases) {
        std::vector<InputEvent> events = DecodeAll(std::string(bytes) + "x");
        ASSERT_EQ(events.size(), 1u) << Show(bytes);
        EXPECT_EQ(events[0].kind, InputEvent::Key) << Show(bytes);
        EXPECT_EQ(events[0].key, "x") << Show(bytes);
    }
    // The largest cell a tty can report, and leading zeros, are still numbers.
    std::vector<InputEvent> events = DecodeAll("\x1b[<0;65535;000000000000000007M");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, InputEvent::Mouse);
    EXPECT_EQ(events[0].mouse.column, 65535);
    EXPECT_EQ(events[0].mouse.row, 7);
    EXPECT_EQ(Keys("\x1b[0000000000003~"), std::vector<std::string>{keys::Del});
}
