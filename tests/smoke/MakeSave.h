// savedump's make-save: a game of its own played in this process and saved
// into a user folder as the program saves on exit, the same bytes every run.
#pragma once

#include <cstdint>
#include <string>

struct MakeSaveOptions {
    uint32_t seed = 0;
    std::string userFolder; // receives chars/Smoke.usr, .chr and .wld
    // The game's rival covenants ("NumCovenants"); -1 leaves the configuration's.
    int covenants = -1;
    // The character's purse in copper when saved; -1 leaves what the game gave it.
    int money = -1;
    // The skill points the server's player has left before the steps; -1 leaves the game's.
    int skillPoints = -1;
};

// Reads "--seed N [--covenants N] [--money COPPER] [--skill-points P] FOLDER" (options in any order before or after the
// folder) from argv[first..argc); false, with the reason in why, for anything else.
bool parseMakeSaveOptions(int argc, char** argv, int first, MakeSaveOptions& options, std::string& why);

// The profile "Smoke" made, a single-player game of the sample adventure
// started over the local queue with every random stream seeded, the new
// Warden "Aldra" entered and 40 steps of 50 ms run, then the character and the
// world saved; with skill points the server's player has that many left
// before the steps, so the saved character holds them. contentFolder holds Assets and User. 0 on success, 1 when a
// step fails (a line on stderr tells which).
int makeSave(const std::string& contentFolder, const MakeSaveOptions& options);
