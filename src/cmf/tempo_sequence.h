#pragma once

struct Program;

void SetTempo(Program& p);
void SetSequence(Program& p);
