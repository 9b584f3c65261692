/*
 * Declares the box that shows the song's figures until a key.
 */
#pragma once

struct Program;

void ShowSongInfo(Program& p);
