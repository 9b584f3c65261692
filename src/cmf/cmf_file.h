#pragma once

struct Program;

void SaveCmfFile(Program& p);
void LoadCmfFile(Program& p);
