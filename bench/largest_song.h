// The largest song that converts: nine voices of sixty measures of
// sixteenth notes in 3/4 (in 4/4 the image overflows).
#pragma once

#include <string>

#include "program.h"
#include "score/song_model.h"

inline void FillWithSixteenths(Program& p, int signature) {
    SetSignature(p.song, signature);
    p.song.VoicesUsed = kVoices;
    p.song.MeasureCount = kMeasures;
    for (int v = 1; v <= kVoices; ++v)
        for (int m = 1; m <= kMeasures; ++m) {
            std::string text(kMeasureTextLength, ' ');
            for (int i = 0; i < p.song.MeasureLength; ++i)
                text.replace(4 * i, 4, " 4" + std::to_string(85 + i % 12));
            p.song.MeasureNotes[v][m] = text;
            p.song.MeasureFill[v][m] = p.song.MeasureLength;
        }
}
