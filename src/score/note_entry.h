// Editing on the staff: notes and rests written, deleted and cleared, pages
// turned, key-signature marks set and cleared.
#pragma once

struct Program;

// The staff action at (CursorRow, CursorColumn); consumes DeleteRequest and
// ClearMeasureRequest.
void StaffAction(Program& p);
// The note operation: common start, then DeleteNote (DeleteRequest) or EnterNote.
void NoteOperation(Program& p);
void ClearMeasure(Program& p);
// The page shown (ShowPage), raising LastPage to it.
void TurnPage(Program& p, int page);
void SetKeySharp(Program& p);
void SetKeyFlat(Program& p);
void ClearKeyLetter(Program& p, int row);

struct Pitch {
    bool valid = false;
    int semitone = 0;  // 0-11
    int octave = 0;    // 1-7
};
// accidental: '#', 'b', '%' or ' ' pending
Pitch PitchFromRow(const Program& p, int row, char accidental);
// The pitch of a letter (Letter) written in an octave, under the key
// signature and the accidental, as on a staff row of that letter; the
// bottom rows of the staff try the sharp rules first.
Pitch PitchOfLetter(const Program& p, int letter, int octave, char accidental, bool sharpRulesFirst = false);

// The status bar's requests for the next note (accidental, tie, rest), which
// every note operation takes: cleared, and their buttons shown off.
struct Selections {
    char accidental = ' ';  // '#', 'b', '%' or ' '
    bool tie = false;
    bool rest = false;
};
Selections TakeSelections(Program& p);

// The two paths of the note operation, on a measure and slot (24 does not
// exist) of the cursor column; the selections are those the common start took.
void EnterNote(Program& p, int measure, int slot, char accidental, bool tie, bool rest);
void DeleteNote(Program& p, int measure, int slot);
