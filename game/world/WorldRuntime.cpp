// The World while a game runs: answers by level index, tiles and cells across
// level borders, and the adventure's time goals.
#include <algorithm>
#include <cmath>

#include "engine/core/ColorSystem.h"
#include "engine/loc/Translation.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Area.h"
#include "game/world/World.h"

namespace {

// The gates that players and raids make.
constexpr int kGateKindPlayer = 1;

float timeInSeconds(const Time& t)
{
    return static_cast<float>((t.days * 24 + t.hours) * 60 + t.minutes) * 60.0f + t.seconds;
}

String clockText(const Time& t) { return t.toString(true, 0.0f); }

Time secondsAsTime(int seconds)
{
    Time t;
    t.setSeconds(static_cast<float>(seconds));
    return t;
}

// The slot of level i's neighbour that holds a point (x, y) of a grid w x h
// cells or tiles, and the point in that neighbour's frame; -2 for the level itself.
int neighbourSlot(int x, int y, int w, int h, int& outX, int& outY)
{
    const int column = x < 0 ? 0 : (x < w ? 1 : 2);
    const int row = y < 0 ? 0 : (y < h ? 1 : 2);
    // Rows from the bottom, columns from the left.
    static constexpr int kSlots[3][3] = {
        {kConnectedLevelSouthWest, kConnectedLevelSouth, kConnectedLevelSouthEast},
        {kConnectedLevelWest, -2, kConnectedLevelEast},
        {kConnectedLevelNorthWest, kConnectedLevelNorth, kConnectedLevelNorthEast},
    };
    outX = x + (column == 0 ? w : 0) - (column == 2 ? w : 0);
    outY = y + (row == 0 ? h : 0) - (row == 2 ? h : 0);
    return kSlots[row][column];
}

} // namespace

// ---------------------------------------------------------------------------
// Per-level forwarding

#define GV_WORLD_LEVEL_VALUE(Type, name, none, expression) \
    Type World::name const \
    { \
        const Level* level = getLevel(i); \
        return level ? (expression) : (none); \
    }
GV_WORLD_LEVEL_VALUE(bool, isDungeonLevel(int i), false, level->isDungeon)
GV_WORLD_LEVEL_VALUE(bool, isLevelLoaded(int i), false, level->isGenerated())
GV_WORLD_LEVEL_VALUE(int, getDownLevel(int i), -1, level->getDownLevel())
GV_WORLD_LEVEL_VALUE(Position, getGatePosition(int i), Position(-1, Vector2()), level->gatePosition)
GV_WORLD_LEVEL_VALUE(Position, getRandomOpenPosition(int i), Position(-1, Vector2()), level->getRandomOpenPosition())
GV_WORLD_LEVEL_VALUE(Position, getRandomPositionInBlock(int i, int column, int row), Position(-1, Vector2()),
                     level->getRandomPositionInBlock(column, row))
GV_WORLD_LEVEL_VALUE(Vector2, getLevelStartPosition(int i, const String& suffix), Vector2(),
                     level->getStartPosition(suffix))
GV_WORLD_LEVEL_VALUE(bool, isBlockReachable(int i, int column, int row), false, level->isBlockReachable(column, row))
GV_WORLD_LEVEL_VALUE(bool, isBlockEmpty(int i, int column, int row), true, level->isBlockEmpty(column, row))
GV_WORLD_LEVEL_VALUE(int, getNumTrapsForBlock(int i), 0, level->getNumTrapsForBlock())
GV_WORLD_LEVEL_VALUE(DatabaseEntry*, pickChestEntry(int i), nullptr, level->pickChestEntry())
GV_WORLD_LEVEL_VALUE(DatabaseEntry*, pickTrapEntry(int i), nullptr, level->pickTrapEntry())
GV_WORLD_LEVEL_VALUE(float, getRarityChance(int i, int rarity, bool night), 0.0f, level->getRarityChance(rarity, night))
GV_WORLD_LEVEL_VALUE(float, getNpcSpawnChance(int i), 0.0f, level->getNpcSpawnChance())
GV_WORLD_LEVEL_VALUE(bool, usesMonsterType(const MonsterType* type, int i), false, type && level->usesMonsterType(type))
GV_WORLD_LEVEL_VALUE(bool, trapsAllowed(int i), false, level->trapsAllowed())
GV_WORLD_LEVEL_VALUE(bool, canBePurged(int i), false, level->canBePurged())
GV_WORLD_LEVEL_VALUE(bool, isSecretLevel(int i), false, level->isSecretLevel())
GV_WORLD_LEVEL_VALUE(bool, uniqueMonstersAllowed(int i), false, level->uniqueMonstersAllowed())
GV_WORLD_LEVEL_VALUE(String, getTreasureMapChestName(int i), String(), level->getTreasureMapChestName())
GV_WORLD_LEVEL_VALUE(String, getLevelTextFile(int i), String(), level->getTextFile())
GV_WORLD_LEVEL_VALUE(float, getColorTransitionTime(int i), 0.0f, level->getColorTransitionTime())
GV_WORLD_LEVEL_VALUE(Color, getSunColor(int i, float timeOfDay), Color(), level->getSunColor(timeOfDay))
GV_WORLD_LEVEL_VALUE(String, getLevelSoundFileName(int i), String(), level->getSoundFileName())
#undef GV_WORLD_LEVEL_VALUE

Level* World::getRootLevel(int i) const
{
    Level* level = getLevel(i);
    return level ? level->getRootLevel() : nullptr;
}

MonsterType* World::pickSpawnMonsterType(int i, int& outMonsterLevel) const
{
    const Level* level = getLevel(i);
    return level ? level->pickSpawnMonsterType(outMonsterLevel) : nullptr;
}

void World::addMonsterType(int i, MonsterType* type)
{
    if (Level* level = getLevel(i))
        level->addMonsterType(type);
}

void World::addQuestMonster(MonsterType* type, int i, float weightMult, const Quest* quest)
{
    Level* level = getLevel(i);
    if (level && type)
        level->addQuestMonster(type, weightMult, quest);
}

void World::removeQuestSpawns(int i, const Quest* quest)
{
    if (Level* level = getLevel(i))
        level->removeQuestSpawns(quest);
}

ResourceHandle World::getLevelMapShader(int i) const
{
    const Level* level = getLevel(i);
    return level && level->area ? level->area->defaultMapShader : ResourceHandle();
}

String World::getLevelMusicName(int i) const
{
    const Level* level = getLevel(i);
    const String music = level ? level->getMusicName() : String();
    return music.empty() ? musicName_ : music;
}

String World::getGateName(int upperLevel, int lowerLevel, bool down, int gateKind) const
{
    if (gateKind == kGateKindPlayer)
        return "ObjectGate";
    const Level* lower = getLevel(lowerLevel);
    return lower ? lower->getGateName(upperLevel, down) : String();
}

Level* World::findLevelByMonsterLevel(int monsterLevel, float fraction, bool skipDungeons) const
{
    Array<Level*> exact;
    Array<Level*> range;
    for (Level* level : levels_) {
        if (!level->hasMonsters() || (skipDungeons && level->parentLevel))
            continue;
        if (level->monsterLevel == monsterLevel)
            exact.push_back(level);
        if (level->getMinMonsterLevel() <= monsterLevel && monsterLevel <= level->getMaxMonsterLevel())
            range.push_back(level);
    }
    const Array<Level*>& chosen = exact.empty() ? range : exact;
    if (chosen.empty())
        return nullptr;
    const float pick = std::floor(static_cast<float>(chosen.count()) * fraction);
    // A NaN fraction compares false both ways and takes the first.
    const int index = pick >= static_cast<float>(chosen.count() - 1) ? chosen.count() - 1
                                                                     : (pick > 0.0f ? static_cast<int>(pick) : 0);
    return chosen[static_cast<size_t>(index)];
}

int World::getPlayerLives() const
{
    const int change = gGameDefinitions ? gGameDefinitions->getDifficultyLivesChange(difficulty_) : 0;
    return std::max(1, playerLives_ + change);
}

// ---------------------------------------------------------------------------
// Tiles and cells across level borders

void World::getNeighbourTile(int i, int x, int y, int& outLevel, int& outX, int& outY) const
{
    const int w = gGameDefinitions ? gGameDefinitions->getLevelTileWidth() : 0;
    const int h = gGameDefinitions ? gGameDefinitions->getLevelTileHeight() : 0;
    const int slot = neighbourSlot(x, y, w, h, outX, outY);
    outLevel = slot == -2 ? (isValidLevel(i) ? i : -1) : getConnectedLevel(i, slot);
}

void World::getNeighbourCell(int i, int x, int y, int& outLevel, int& outX, int& outY) const
{
    const int w = gGameDefinitions ? gGameDefinitions->getLevelCellWidth() : 0;
    const int h = gGameDefinitions ? gGameDefinitions->getLevelCellHeight() : 0;
    const int slot = neighbourSlot(x, y, w, h, outX, outY);
    outLevel = slot == -2 ? (isValidLevel(i) ? i : -1) : getConnectedLevel(i, slot);
}

void World::getGridCell(const Position& position, int& x, int& y) const
{
    const float tile = gGameDefinitions ? gGameDefinitions->getTileSize() : 0.0f;
    if (!(tile > 0.0f)) {
        x = y = 0;
        return;
    }
    x = static_cast<int>(std::floor(position.x / tile));
    y = static_cast<int>(std::floor(position.y / tile));
}

void World::getBlockColumnRow(int blockIndex, int& column, int& row)
{
    const int across = gGameDefinitions ? gGameDefinitions->getBlocksPerLevelX() : 0;
    if (across <= 0) {
        column = row = 0;
        return;
    }
    column = blockIndex % across;
    row = blockIndex / across;
}

// ---------------------------------------------------------------------------
// Time goals

bool World::isGreatTime(const Time& time) const
{
    return static_cast<float>(greatTimeInSeconds_) > timeInSeconds(time);
}

bool World::isGoodTime(const Time& time) const { return static_cast<float>(goodTimeInSeconds_) > timeInSeconds(time); }

float World::getTimeScoreMult(const Time& time) const
{
    if (isGreatTime(time))
        return greatTimeScoreMult_;
    if (isGoodTime(time))
        return goodTimeScoreMult_;
    return 1.0f;
}

void World::getTimeGoalsText(const Time& current, String& out) const
{
    out = Translation::makeToken("CurrentTime", "%s", clockText(current).c_str());
    out += "\n\n";
    out += ColorSystem::getColorCode(isGreatTime(current) ? kColorGreen : kColorRed);
    out += Translation::makeToken("GreatTime", "%s", clockText(secondsAsTime(greatTimeInSeconds_)).c_str());
    out += ColorSystem::getColorCode(kColorPop);
    out += "\n";
    out += ColorSystem::getColorCode(isGoodTime(current) ? kColorGreen : kColorRed);
    out += Translation::makeToken("GoodTime", "%s", clockText(secondsAsTime(goodTimeInSeconds_)).c_str());
    out += ColorSystem::getColorCode(kColorPop);
}
