#include "net/MasterServerClient.h"

#include <cstdlib>

#include "engine/database/Database.h"
#include "game/world/World.h"
#include "net/ClientMirror.h"
#include "net/ClientSystem.h"
#include "net/ServerSystem.h"

namespace {

constexpr int kOfficialAdventures = 30;

} // namespace

int MasterServerClient::getHostedAdventure()
{
    if (!gServerSystem || !gServerSystem->isGameRunning() || !gWorld || !gDatabase)
        return -1;
    const DatabaseEntry* entry = gDatabase->findEntry(gWorld->getName());
    static const DatabaseKey kOfficial("OfficialAdventure");
    if (!entry || !entry->getBool(kOfficial))
        return -1;
    const String& name = entry->getName();
    size_t at = name.find("Adventure");
    if (at == String::npos)
        return -1;
    return std::atoi(name.c_str() + at + 9) - 1;
}

int MasterServerClient::getUnlockedAdventureCount()
{
    ClientMirror* mirror = gClientSystem ? gClientSystem->getMirror() : nullptr;
    if (!mirror || mirror->getProfileName().empty())
        return 0;
    int unlocked = 0;
    while (unlocked < kOfficialAdventures && mirror->isUnlocked(String::format("Adventure%d", unlocked + 1)))
        ++unlocked;
    // The thirtieth counts as the twenty-ninth.
    return unlocked == kOfficialAdventures ? kOfficialAdventures - 1 : unlocked;
}
