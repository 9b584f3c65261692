#pragma once

struct Program;

void AssignInstrumentsDialog(Program& p);
char ClearVoiceDialog(Program& p);  // 'Y' or 'N'
void ClearLastVoice(Program& p);
