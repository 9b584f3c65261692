#pragma once

struct Program;

void LoadResidentBank(Program& p);
void ImportSbi(Program& p, int slot);
void InstrumentCacheDialog(Program& p);
