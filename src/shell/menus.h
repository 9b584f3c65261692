#pragma once

struct Program;

// Each sets p.MenuChoice and p.MenuEscaped.
void FileMenu(Program& p);
void OptionsMenu(Program& p);
void PlayMenu(Program& p);
void HelpMenu(Program& p);
