/*
 * Draws a box over the text screen with the song's voices, tempo, measures and instruments, or a
 * notice when the song has no measures, then waits for a key and puts the covered screen back from
 * a buffer local to the call.
 */
#include "files/song_info.h"

#include "disk/dos_files.h"
#include "program.h"
#include "screen/dialogs.h"
#include "screen/keyboard_mouse.h"
#include "screen/screen_primitives.h"

void ShowSongInfo(Program& p) {
    ScreenBuffer own{};
    SaveScreen(p, 1, 1, 25, 80, own.data() + 1);
    int bottom = 22;
    DialogFrame(p, 4, 18, bottom, 62, 31, 31, "SVT File Info", "Press Any Key to Exit");
    PrintAt(p, ShownName(p.SongTitle, 27), 6, 35, 31);  // up to the frame
    if (p.song.MeasureCount == 0) {
        PrintAt(p, "No Song File Created or Loaded", 12, 27, 31);
    } else {
        PrintAt(p, "Voices Used = " + NumberText(p.song.VoicesUsed), 8, 20, 31);
        PrintAt(p, "Tempo = " + NumberText(p.song.Tempo), 9, 20, 31);
        PrintAt(p, "Measures = " + NumberText(p.song.MeasureCount), 10, 20, 31);
        PrintAt(p, "Voice        Instrument         Velocity", 11, 20, 31);
        // Voice v goes on row 11 + v: voice 1 on row 12, right under the headings, and voice 10 on
        // row 21, just above the frame's bottom at 22.
        for (int v = 1; v <= p.song.VoicesUsed; ++v) {
            PrintAt(p, NumberText(v), 11 + v, 20, 31);
            PrintAt(p, p.song.VoiceInstrumentName[v], 11 + v, 35, 31);
            PrintAt(p, NumberText(p.song.VoiceVelocity[v]), 11 + v, 53, 31);
        }
    }
    while (PollKey(p).empty()) {
    }
    RestoreScreen(p, 1, 1, 25, 80, own.data() + 1);
}
