// The client of the master server of internet games. What the game's own
// sockets read of it: the number of the hosted adventure among the official
// ones, and how many of them the current profile has unlocked.
#pragma once

class MasterServerClient {
public:
    // -1 unless a game runs on an official adventure ("Adventure%d" in its
    // entry name, OfficialAdventure set); else that number minus 1.
    static int getHostedAdventure();
    // 0 without a profile; else the adventures 1 to 30 unlocked before the
    // first locked one, 29 when all thirty are.
    static int getUnlockedAdventureCount();
};
