// What the client's saves hold, read by the client's own readers over the
// staged sample database, for the smoke tests:
//   savedump [--assets DIR] profile FOLDER/chars/NAME.usr
//       the unlocked names, the adventures won with their best scores and trophies, the kills and deaths
//   savedump [--assets DIR] new-profile FOLDER/chars/NAME.usr NAME
//       a fresh profile of that user, written as the game writes it
//   savedump [--assets DIR] character FOLDER/chars/NAME.chr
//       the character's name, class, level, health, place, facing, every
//       stat and fun stat by name, its use slots, its quests and its items
//   savedump [--assets DIR] make-save --seed N [--covenants N] [--money COPPER] [--skill-points P] FOLDER
//       the profile "Smoke" with its saved character and world, made by a
//       seeded game of the Warden "Aldra" played here (tests/smoke/MakeSave.h)
// FOLDER is the user folder the game runs on. Exit status 0, 1 when the file
// does not read or cannot be written, 2 for a wrong command line.
#include <cstdio>
#include <cstring>
#include <string>

#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/UserProfile.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/ItemBase.h"
#include "game/enums/NameTables.h"
#include "platform/mac/base/MacFileSystem.h"
#include "tests/smoke/MakeSave.h"
#include "tests/support/TestPlatformSystem.h"

namespace {

// The database and definitions of the assets, the user folder holding "chars".
class Services {
public:
    Services(const String& assets, const String& userFolder)
    {
        setReportSink([](int, const String& text) { std::fputs(text.c_str(), stderr); });
        PlatformSystem::install(new TestPlatformSystem);
        FileSystem::install(new MacFileSystem, "Assets");
        ColorSystem::create();
        gFileSystem->setDirectory(kDirAssets, assets);
        gFileSystem->setDirectory(kDirUser, userFolder);
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
        Database::create();
        gDatabase->load();
        GameDefinitions::create();
    }
    ~Services()
    {
        GameDefinitions::destroy();
        Database::destroy();
        UserVarSystemBase::destroy();
        CommandSystem::destroy();
        ColorSystem::destroy();
        FileSystem::destroy();
        PlatformSystem::destroy();
    }
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;
};

// FOLDER/chars/NAME.<extension> split into the user folder and the name; false for any other path.
bool splitSavePath(const String& path, const char* extension, String& userFolder, String& name)
{
    String file = FileSystem::stripDirectories(path);
    const String chars = FileSystem::getDirectoryPart(path);
    if (!FileSystem::hasExtension(file, extension) || FileSystem::stripDirectories(chars).compareNoCase("chars") != 0)
        return false;
    FileSystem::removeExtension(file);
    name = file;
    userFolder = FileSystem::getDirectoryPart(chars);
    if (userFolder.empty())
        userFolder = ".";
    return UserProfile::reduceName(name) == name;
}

const char* trophyOf(const UserProfile& p, int i)
{
    if (p.getTrophyScore(i, "Bronze", "Silver"))
        return "Bronze";
    if (p.getTrophyScore(i, "Silver", "Gold"))
        return "Silver";
    if (p.getTrophyScore(i, "Gold", String()))
        return "Gold";
    return "none";
}

template <class Records>
void printRecords(const char* what, const Records& records)
{
    std::printf("%s %d\n", what, records.count());
    for (const auto& r : records) {
        const DatabaseEntry* e = gDatabase->getEntry(r->entryIndex);
        std::printf("  %s %d\n", e ? e->getName().c_str() : "?", r->count);
    }
}

int printProfile(const String& name)
{
    UserProfile p;
    if (!p.load(name)) {
        std::fprintf(stderr, "savedump: the profile %s does not load\n", name.c_str());
        return 1;
    }
    std::printf("name %s\n", p.getStoredName().c_str());
    std::printf("difficulty %s\n", worldDifficultyLevelName(p.getDifficulty()).c_str());
    std::printf("unlocked %d\n", p.getUnlocked().count());
    for (const String& u : p.getUnlocked())
        std::printf("  %s\n", u.c_str());
    std::printf("skillPointsLeft %d\n", p.getStat(kCharacterStatSkillPointsLeft));
    for (int s = 0; s < UserProfile::kStatCount; ++s)
        if (s != kCharacterStatSkillPointsLeft && p.getStat(s) != 0)
            std::printf("  %s %d\n", gCharacterStatNames[s].c_str(), p.getStat(s));
    std::printf("adventures %d\n", p.getNumAdventures());
    for (int i = 0; i < p.getNumAdventures(); ++i) {
        const AdventureData& a = *p.getAdventure(i);
        std::printf("  %s bestScore %d trophy %s classes", a.entry->getName().c_str(),
                    a.maxStats.get(kCharacterStatScore), trophyOf(p, i));
        for (const String& c : a.classes)
            std::printf(" %s", c.c_str());
        std::printf("\n");
    }
    printRecords("kills", p.getKills());
    printRecords("deaths", p.getDeaths());
    return 0;
}

int newProfile(const String& name)
{
    gUserVarSystem->setString("NewUserName", name);
    gUserVarSystem->setString("UserDifficultyLevel", worldDifficultyLevelName(kWorldDifficultyLevelChampion));
    UserProfile p;
    if (!p.create() || !p.save()) {
        std::fprintf(stderr, "savedump: the profile %s could not be written\n", name.c_str());
        return 1;
    }
    return 0;
}

int printCharacter(const String& name)
{
    PlayerClient player;
    // A file written with the player's covenant holds its part, and is read with one.
    PlayerCovenantClient covenant;
    const bool covenants = gGameDefinitions->getUsingCovenants();
    if (!player.loadCharacter(name, covenants ? &covenant : nullptr)) {
        std::fprintf(stderr, "savedump: the character %s does not load\n", name.c_str());
        return 1;
    }
    const int classIndex = player.getStatValue(kCharacterStatClass);
    const CharacterClass* c = gGameDefinitions->getCharacterClass(classIndex);
    const DatabaseEntry* classEntry = c ? c->getDefinition() : nullptr;
    std::printf("name %s\n", player.getEntityName().c_str());
    std::printf("class %s\n", classEntry ? classEntry->getName().c_str() : "?");
    std::printf("level %d\n", player.getStatValue(kCharacterStatLevel));
    std::printf("health %d/%d\n", player.getHealth(), player.getMaxHealth());
    const Position& at = player.getPosition();
    std::printf("position %d %.1f %.1f\n", at.level, static_cast<double>(at.x), static_cast<double>(at.y));
    std::printf("facing %d\n", static_cast<int>(player.getDirection()));
    std::printf("stats %d\n", player.getStatsBlock().getCount());
    for (int s = 0; s < player.getStatsBlock().getCount() && s < kCharacterStatCount; ++s)
        std::printf("  %s %d\n", gCharacterStatNames[s].c_str(), player.getStatValue(s));
    std::printf("funStats %d\n", player.getFunStats().getCount());
    for (int s = 0; s < player.getFunStats().getCount() && s < kCharacterFunStatCount; ++s)
        std::printf("  %s %d\n", gCharacterFunStatNames[s].c_str(), player.getFunStats().get(s));
    std::printf("useSlots %d\n", player.getNumUseSlots());
    for (int i = 0; i < player.getNumUseSlots(); ++i) {
        const PlayerClient::UseSlotInfo slot = player.getUseSlot(i);
        std::printf("  %d: %d %d %d %d\n", i, slot.a, slot.b, slot.c, slot.d);
    }
    std::printf("quests %d\n", player.getNumActiveQuests());
    for (int i = 0; i < PlayerClient::kNumQuestSlots; ++i) {
        const QuestClient* quest = player.getQuest(i);
        const DatabaseEntry* e = quest && quest->isActive() ? quest->getDefinitionEntry() : nullptr;
        if (e)
            std::printf("  %d: %s level %d\n", i, e->getName().c_str(), quest->level);
    }
    // Every item by its bag and slot; the bags that show what others hold are not the character's.
    InventoryBase* inventory = player.getInventory();
    std::string items;
    int count = 0;
    for (int bag = 0; inventory && bag < InventoryBase::kNumBags; ++bag) {
        if (inventory->isBagBorrowed(bag))
            continue;
        for (int slot = 0; slot < inventory->getBagSize(bag); ++slot) {
            const ItemBase* item = inventory->getItem(bag, slot);
            if (!item || !item->getDefinition())
                continue;
            ++count;
            items += String::format("  %s %d: %s %d\n", gInventoryGroupIndexNames[bag].c_str(), slot,
                                    item->getDefinition()->getName().c_str(), item->count)
                         .c_str();
        }
    }
    std::printf("items %d\n%s", count, items.c_str());
    return 0;
}

int usage()
{
    std::fputs("usage: savedump [--assets DIR] profile FOLDER/chars/NAME.usr\n"
               "       savedump [--assets DIR] new-profile FOLDER/chars/NAME.usr NAME\n"
               "       savedump [--assets DIR] character FOLDER/chars/NAME.chr\n"
               "       savedump [--assets DIR] make-save --seed N [--covenants N] [--money COPPER] [--skill-points P] "
               "FOLDER\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    String assets = GRIMVALE_STAGE_DIR "/Grimvale/Assets";
    int a = 1;
    if (a + 1 < argc && std::strcmp(argv[a], "--assets") == 0) {
        assets = argv[a + 1];
        a += 2;
    }
    if (a + 1 >= argc)
        return usage();
    const String command = argv[a];
    if (command == "make-save") {
        MakeSaveOptions options;
        std::string why;
        if (!parseMakeSaveOptions(argc, argv, a + 1, options, why)) {
            std::fprintf(stderr, "savedump: make-save: %s\n", why.c_str());
            return usage();
        }
        return makeSave(FileSystem::getDirectoryPart(assets).c_str(), options);
    }
    String userFolder, name;
    if (command == "character" && a + 2 == argc) {
        if (!splitSavePath(argv[a + 1], "chr", userFolder, name)) {
            std::fprintf(stderr, "savedump: %s is no FOLDER/chars/NAME.chr\n", argv[a + 1]);
            return 2;
        }
        Services services(assets, userFolder);
        return printCharacter(name);
    }
    if (!splitSavePath(argv[a + 1], "usr", userFolder, name)) {
        std::fprintf(stderr, "savedump: %s is no FOLDER/chars/NAME.usr\n", argv[a + 1]);
        return 2;
    }
    if (command == "profile" && a + 2 == argc) {
        Services services(assets, userFolder);
        return printProfile(name);
    }
    if (command == "new-profile" && a + 3 == argc && name == argv[a + 2]) {
        Services services(assets, userFolder);
        return newProfile(name);
    }
    return usage();
}
