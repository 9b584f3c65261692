// Where the music is while it plays: the row-1 title area names the measure
// being heard, the staff marks it, and the page turns with it.
#pragma once

#include <string>

struct Program;

// Once per pass of the main loop, after the music status poll: never waits.
void ShowPlayPosition(Program& p);
// What the title area of row 1 (columns 27-54) shows now: where the music
// is while it plays ("Looping measures a-b" for a loop), else the selection
// ("Measures a-b, voices v-w") while there is one, else note input ("Note
// input: voice V") while it lasts, else the voices muted or soloed, else the
// program title.
std::string TitleAreaText(const Program& p);
// The title area as TitleAreaText says, centred, in the colours it has.
void ShowTitleArea(Program& p);
// The measure of the cursor's column on the page (the measure that column
// gives), or 0 on a column that has none.
int MeasureOfColumn(const Program& p);
