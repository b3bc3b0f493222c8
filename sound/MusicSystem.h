// The music's part of the start-up: the "ogg" processor. Playing music is
// the sound system's (playMusic, stopMusic, adjustMusic on channels 0 and 1).
#pragma once

class MusicSystem {
public:
    static void create();
    static void destroy();

    // Registers "ogg": a MusicResource keeping the file, a missing one as the
    // stand-in, memory record Music, reloadable.
    void init();

private:
    MusicSystem() = default;
    ~MusicSystem() = default;
};

extern MusicSystem* gMusicSystem;
