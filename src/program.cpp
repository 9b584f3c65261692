#include "program.h"

#include <algorithm>

Program::Program(host::Host& h) : host(h) {}

void RecreateCmfImage(Program& p) {
    std::fill(p.CmfImage.begin(), p.CmfImage.end(), 0);
    p.CmfImageFrom = ImageFrom::Nothing;
    p.ImageSong.clear();
    p.ImageMeasures.clear();
}
