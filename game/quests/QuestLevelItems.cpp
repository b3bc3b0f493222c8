// What a quest holds back until its level exists (level quest items, the
// monsters around a rescue NPC), the price of a poisoned supply and where the
// thief goes.
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/loc/Translation.h"
#include "game/actors/Actor.h"
#include "game/actors/Item.h"
#include "game/actors/ItemGround.h"
#include "game/actors/Player.h"
#include "game/defs/GameDefinitions.h"
#include "game/quests/Quest.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"
#include "game/world/Area.h"
#include "game/world/Level.h"
#include "game/world/World.h"

namespace {

constexpr int kStream = 0;
constexpr int kMessageNews = 3;
// Level quest items: the target count times a factor of this range.
constexpr float kMinItemFactor = 1.25f;
constexpr float kMaxItemFactor = 2.0f;

// The first quest level when it exists and has been generated.
Level* generatedLevel(int index)
{
    // A level can exist before its contents are generated. Both cases give null here, so callers
    // leave their pending work as it is and can try again later.
    Level* level = gWorld ? gWorld->getLevel(index) : nullptr;
    return level && level->isGenerated() ? level : nullptr;
}

bool isHeldByAnyPlayer(int gameQuestIndex) { return gGame && gGame->isQuestHeld(gameQuestIndex); }

} // namespace

// The items wait behind itemsPending until the first quest level is generated. A call that comes
// too early leaves the flag set for a later onLevelGenerated or onPlayerJoined; once the level is
// there, every path clears it, so a second call cannot place the items twice.
void Quest::spawnQuestItems()
{
    if (!itemsPending)
        return;
    Level* where = generatedLevel(getQuestLevelA(false));
    if (!where)
        return;
    if (!isLevelItemKind(type) && type != kQuestTypePoisonedSupply) {
        itemsPending = false;
        return;
    }
    DatabaseEntry* entry = definition ? definition->defaultItem : nullptr;
    DatabaseEntry* guard = nullptr;
    if (!entry) {
        entry = where->getQuestItem();
        // The area's own item records the area as its guard: it marks the item as that area's.
        guard = where->area ? where->area->getEntry() : nullptr;
    }
    // For a target of 5 the product lies between 6.25 and 10 and is rounded up, so 7 to 10 items
    // are asked for and players need not find every one.
    const float factor = RandomSystem::randomRange(kMinItemFactor, kMaxItemFactor, kStream);
    const int n = static_cast<int>(std::ceil(static_cast<double>(targetCount) * factor));
    for (int i = 0; entry && gSpawnSystem && i < n; ++i) {
        const Position at = where->getRandomOpenPosition();
        if (Item* item = gSpawnSystem->createItem(entry, at, guard, true))
            addSpawnedEntity(item->getGround());
    }
    itemsPending = false;
}

// pendingBlock numbers the level's blocks row by row, and -1 means that nothing waits. It is
// cleared only after the block has been spawned, so an early call loses nothing.
void Quest::populatePendingBlock()
{
    if (pendingBlock == -1 || !gGame || !gGameDefinitions)
        return;
    const int levelIndex = getQuestLevelA(false);
    if (!generatedLevel(levelIndex))
        return;
    const int across = gGameDefinitions->getBlocksPerLevelX();
    const Vector2& size = gGameDefinitions->getBlockSize();
    if (across < 1)
        return;
    // With 4 blocks across, block 6 is column 2, row 1; the added halves put the centre at 2.5
    // block widths and 1.5 block heights.
    const int column = pendingBlock % across;
    const int row = pendingBlock / across;
    const Position centre(
        levelIndex, Vector2((static_cast<float>(column) + 0.5f) * size.x, (static_cast<float>(row) + 0.5f) * size.y));
    gGame->spawnBlock(centre, true);
    pendingBlock = -1;
}

void Quest::onLevelGenerated(int levelIndex)
{
    if (heldCopy || levelIndex != getQuestLevelA(false))
        return;
    if (itemsPending) {
        // Without a holder the flag stays set, and onPlayerJoined places the items when a player
        // who has the quest arrives.
        if (isHeldByAnyPlayer(gameQuestIndex))
            spawnQuestItems();
        return;
    }
    if (pendingBlock != -1)
        populatePendingBlock();
}

void Quest::onPlayerJoined(Player* player)
{
    if (itemsPending && player && player->hasQuest(gameQuestIndex))
        spawnQuestItems();
}

// The game's food or drink multiplier is a running product, so this quest's old share is divided
// out before the new one goes in. With a multiplier of 3, an old share of 1.5 and a new one of 1,
// the result is 2, and the shares of others survive.
void Quest::setSupplyMult(float oldMult, float newMult)
{
    if (!definition || !gGame)
        return;
    const String line =
        definition->textList.validIndex(npcIndex) ? definition->textList[static_cast<size_t>(npcIndex)] : String();
    // A text line without the word, or an npcIndex outside the list, selects drink.
    const bool food = line.find("Food") != std::string::npos || line.find("food") != std::string::npos;
    float factor = food ? gGame->getFoodMultiplier() : gGame->getDrinkMultiplier();
    // A multiplier of 0 or less (a StartMult of 0 in data) never took part in the factor.
    if (oldMult > 0.0f)
        factor /= oldMult;
    // The capped value is stored, not the requested one, because a later call must divide out
    // exactly what was multiplied in.
    supplyMult = std::min(newMult, definition->maxMult);
    factor *= supplyMult;
    if (food)
        gGame->setFoodMultiplier(factor);
    else
        gGame->setDrinkMultiplier(factor);
}

// True means that the thief has won and the quest may already be deleted, so the caller must not
// touch it afterwards. False covers both a new target and a thief left out of the world for lack
// of a vendor to rob.
bool Quest::chooseThiefTarget(bool allowWin)
{
    Actor* thief = actor.get();
    if (!thief || !gGame)
        return false;
    Array<NpcType> candidates;
    for (NpcType npcType : {kNpcTypeVendorBasic, kNpcTypeVendorWeapon, kNpcTypeVendorArmor, kNpcTypeGambler})
        if (canRobVendor(npcType))
            candidates.push_back(npcType);
    if (candidates.empty()) {
        if (allowWin) {
            thiefWins();
            return true;
        }
        outOfWorld = true;
        return false;
    }
    const NpcType chosen = candidates[static_cast<size_t>(RandomSystem::randomInt(candidates.count(), kStream))];
    npcIndex = chosen;
    if (gGameDefinitions)
        thief->teleportTo(gGameDefinitions->getNpcPosition(chosen));
    if (Actor* vendor = gGame->getNpcByType(chosen))
        thief->faceEntity(vendor, false);
    outOfWorld = false;
    return false;
}

void Quest::thiefWins()
{
    fail();
    if (!gGame)
        return;
    gGame->sendMessageToAll(Translation::makeToken("QuestThiefWins", "%d %s", success,
                                                   gTranslation ? gTranslation->getPluralEnding(success).c_str() : ""),
                            kMessageNews);
    gGame->failQuestForPlayers(gameQuestIndex);
    // This comes last because it may delete the quest, and the lines above still read its members.
    gGame->deleteQuestIfUnused(gameQuestIndex);
}
