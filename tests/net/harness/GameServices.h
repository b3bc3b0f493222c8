// The game stack the client and server front ends stand on, over the staged
// sample content, for the join tests, net_harness and the fuzz targets: the
// database and definitions, the World, the networking with its client and
// server, and the server Game (created after the server, which writes its
// baseline of the server information). Nothing is written to any folder.
#pragma once

#include <cstdint>
#include <string>

class GameServices {
public:
    // The staged game's folder (holding Assets and User).
    static std::string defaultContent();

    // With localMode the packet layer starts in local mode. Without a user
    // folder, every folder that would be written to does not exist. Without
    // headlessWarps the game client answers the server's warps instead of
    // the headless mirror.
    explicit GameServices(const std::string& content = defaultContent(), bool localMode = true,
                          const std::string& userFolder = std::string(), bool headlessWarps = true);
    ~GameServices();
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;

    // The application's network steps of one frame of that many milliseconds.
    static void runNetworkFrame(uint32_t ms);
    // Sets a variable without saving, creating it when absent.
    static void setVar(const char* name, const std::string& value);
    // A UDP port on 127.0.0.1 that nothing has bound just now, for settings
    // that take a port rather than choosing one.
    static int findFreePort();
};
