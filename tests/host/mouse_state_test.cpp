#include "host/terminal/mouse_state.h"

#include <gtest/gtest.h>

using namespace host::terminal;

namespace {

MouseEvent Press(int button, int row, int column) {
    return {MouseEvent::Press, button, row, column};
}
MouseEvent Release(int button, int row, int column) {
    return {MouseEvent::Release, button, row, column};
}

}  // namespace

// The program polls the keyboard (a read of the terminal) and then asks for
// the buttons; a click whose press and release arrive in one read must still
// be seen held by that pass, and released by the next.
TEST(MouseTracker, QuickClickIsSeenHeldOnce) {
    MouseTracker m;
    BeginMouseRead(m);
    ApplyMouse(m, Press(0, 5, 10));
    ApplyMouse(m, Release(0, 5, 10));
    host::MouseReply r = ButtonReply(m, 0);
    EXPECT_EQ(r.state, 1);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.x, 72);
    EXPECT_EQ(r.y, 32);
    BeginMouseRead(m);
    r = ButtonReply(m, 0);
    EXPECT_EQ(r.state, 0);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.x, 72);  // the last press stays where it was
}

TEST(MouseTracker, ReleaseInALaterReadActsAtOnce) {
    MouseTracker m;
    BeginMouseRead(m);
    ApplyMouse(m, Press(1, 3, 1));
    EXPECT_EQ(ButtonReply(m, 1).state, 2);
    BeginMouseRead(m);
    EXPECT_EQ(ButtonReply(m, 1).state, 2);  // still held: repeats
    BeginMouseRead(m);
    ApplyMouse(m, Release(1, 3, 1));
    EXPECT_EQ(ButtonReply(m, 1).state, 0);
}

TEST(MouseTracker, BothButtonsAndPerButtonCounts) {
    MouseTracker m;
    BeginMouseRead(m);
    ApplyMouse(m, Press(0, 1, 1));
    ApplyMouse(m, Press(1, 25, 80));
    ApplyMouse(m, Press(2, 2, 2));
    host::MouseReply left = ButtonReply(m, 0);
    host::MouseReply right = ButtonReply(m, 1);
    EXPECT_EQ(left.state, 7);
    EXPECT_EQ(right.state, 7);
    EXPECT_EQ(left.x, 0);
    EXPECT_EQ(left.y, 0);
    EXPECT_EQ(right.x, 632);
    EXPECT_EQ(right.y, 192);
    EXPECT_EQ(right.count, 1);
    EXPECT_EQ(ButtonReply(m, 1).count, 0);  // counted since the last question
    EXPECT_EQ(ButtonReply(m, 2).count, 1);
}

TEST(MouseTracker, DoubleClickInOneReadCountsTwoAndStaysHeldOnce) {
    MouseTracker m;
    BeginMouseRead(m);
    for (int i = 0; i < 2; ++i) {
        ApplyMouse(m, Press(0, 4, 4));
        ApplyMouse(m, Release(0, 4, 4));
    }
    host::MouseReply r = ButtonReply(m, 0);
    EXPECT_EQ(r.state, 1);
    EXPECT_EQ(r.count, 2);
    BeginMouseRead(m);
    EXPECT_EQ(ButtonReply(m, 0).state, 0);
}

TEST(MouseTracker, ReleaseWithoutButtonFreesAllHeld) {
    MouseTracker m;
    BeginMouseRead(m);
    ApplyMouse(m, Press(0, 4, 4));
    ApplyMouse(m, Press(1, 4, 4));
    BeginMouseRead(m);
    ApplyMouse(m, Release(-1, 4, 4));
    EXPECT_EQ(ButtonReply(m, 0).state, 0);
}

TEST(MouseTracker, PressesOffTheGridAreIgnoredAndHideThePointer) {
    MouseTracker m;
    BeginMouseRead(m);
    ApplyMouse(m, {MouseEvent::Motion, -1, 7, 9});
    EXPECT_EQ(m.row, 7);
    EXPECT_EQ(m.column, 9);
    ApplyMouse(m, Press(0, 26, 10));
    ApplyMouse(m, Press(0, 3, 81));
    EXPECT_EQ(m.row, 0);
    host::MouseReply r = ButtonReply(m, 0);
    EXPECT_EQ(r.state, 0);
    EXPECT_EQ(r.count, 0);
}

TEST(MouseTracker, UnknownButtonGetsStateOnly) {
    MouseTracker m;
    BeginMouseRead(m);
    ApplyMouse(m, Press(0, 2, 2));
    host::MouseReply r = ButtonReply(m, 5);
    EXPECT_EQ(r.state, 1);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(ButtonReply(m, 0).count, 1);
}

// Every report counts as a move; wheel notches add up, on the grid only, and
// are never a press.
TEST(MouseTracker, MotionCountersAndTheWheel) {
    MouseTracker m;
    BeginMouseRead(m);
    ApplyMouse(m, {MouseEvent::Motion, -1, 7, 9});
    ApplyMouse(m, {MouseEvent::Wheel, 0, 7, 9, 1});
    ApplyMouse(m, {MouseEvent::Wheel, 0, 7, 9, 1});
    ApplyMouse(m, {MouseEvent::Wheel, 0, 7, 9, -1});
    ApplyMouse(m, {MouseEvent::Wheel, 0, 30, 9, 1});  // off the grid
    host::MotionReply r = MotionCounters(m);
    EXPECT_EQ(r.moves, 5);
    EXPECT_EQ(r.wheel, 1);
    EXPECT_EQ(ButtonReply(m, 0).state, 0);
    EXPECT_EQ(ButtonReply(m, 0).count, 0);
    r = MotionCounters(m);
    EXPECT_EQ(r.moves, 0);
    EXPECT_EQ(r.wheel, 0);
}
