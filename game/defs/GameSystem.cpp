// Reading the "GameSystem" entry into GameDefinitions, and the values derived
// from it at load time.
#include <cmath>

#include "engine/core/ColorSystem.h"
#include "engine/core/Math.h"
#include "engine/core/Report.h"
#include "engine/core/Saturate.h"
#include "engine/files/FileSystem.h"
#include "game/defs/EntryRead.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/KeyFamily.h"
#include "render/model/ModelResource.h"

namespace {

using entry_read::readInt;
using entry_read::readFloat;
using entry_read::readBool;
using entry_read::readText;

// Element i takes the value under keys[i], so the keys must come in the order of the enumeration
// that later indexes the array. The shorter side ends the loop: 5 keys for an array of 3 fill all
// 3, while 3 keys for an array of 5 leave the last 2 as they were.
template <class T, size_t N, class Read>
void readFamily(const DatabaseEntry& e, const KeyFamily& keys, std::array<T, N>& out, Read read)
{
    for (int i = 0; i < keys.count() && static_cast<size_t>(i) < N; ++i)
        out[static_cast<size_t>(i)] = read(e, keys[i]);
}

using entry_read::readTexts;

// Two numbers "x y"; zeros for what is missing.
Vector2 readVector2(const DatabaseEntry& e, const DatabaseKey& k) { return parseVector2(e.getString(k)); }

Array<Position> readPositions(const DatabaseEntry& e, const DatabaseKey& k)
{
    Array<Position> out;
    // A text that names several pairs gives one element per pair, in the order of the entry;
    // without texts the result stays empty.
    for (const String& pair : readTexts(e, k))
        out.push_back(Position(0, parseVector2(pair)));
    return out;
}

Array<Vector2> readVector2s(const DatabaseEntry& e, const DatabaseKey& k)
{
    Array<Vector2> out;
    for (const String& pair : readTexts(e, k))
        out.push_back(parseVector2(pair));
    return out;
}

Array<float> readFloats(const DatabaseEntry& e, const DatabaseKey& k)
{
    Array<float> out;
    e.getFloatValues(k, out, true, false);
    return out;
}

// The positions, texts and lists of the entry, read after the scalars and families.
// clang-format off
#define GV_GAME_SYSTEM_LISTS(X) \
    X(Vector2, mStartPosition, StartPosition) \
    X(Vector2, mTownCenterPosition, TownCenterPosition) \
    X(Vector2, mDrawDistance, DrawDistance) \
    X(Positions, mTownGatePositions, TownGatePosition) \
    X(Vector2s, mUseHintOffsets, UseHintOffset) \
    X(Texts, mWonGameTexts, WonGameText) \
    X(Texts, mLostGameTexts, LostGameText) \
    X(Floats, mDeathScoreMult, DeathScoreMult)
// clang-format on

// The names each family is formed from.
#define GV_FAMILY_SOURCE_BaseAttribute gCharacterStatNames, kBaseAttributeCount
// The Source column of GV_GAME_SYSTEM_FAMILIES is pasted onto GV_FAMILY_SOURCE_, so a family with
// a new source does not compile until it has a line here. The line supplies the middle arguments
// of the KeyFamily constructor: a name array with its count, or a table alone.
#define GV_FAMILY_SOURCE_MonsterRarity gMonsterRarityNames, kMonsterRarityCount
#define GV_FAMILY_SOURCE_ItemValueKind gItemValueKindNames, kItemValueKindCount
#define GV_FAMILY_SOURCE_ItemRequirement gItemRequirementNames, kItemRequirementCount
#define GV_FAMILY_SOURCE_ItemRarity gItemRarityNames, kItemRarityCount
#define GV_FAMILY_SOURCE_AttackSoundType gAttackSoundTypeTable
#define GV_FAMILY_SOURCE_DamageType gDamageTypeNames, kDamageTypeCount
#define GV_FAMILY_SOURCE_TradeRoute gTradeRouteTable
#define GV_FAMILY_SOURCE_CovenantDifficultyLevel gCovenantDifficultyLevelNames, kCovenantDifficultyLevelCount
#define GV_FAMILY_SOURCE_CovenantPower gCovenantPowerTable
#define GV_FAMILY_SOURCE_WorldDifficultyLevel gWorldDifficultyLevelNames, kWorldDifficultyLevelCount
#define GV_FAMILY_SOURCE_RumorPlanning gRumorPlanningTable

} // namespace

// Without a database or a "GameSystem" entry, gameSystem_ ends up null and the other members keep
// what they held. Otherwise the order matters: deriveGeometry computes from members that
// readGameSystemValues has just filled.
void GameDefinitions::loadGameSystem()
{
    gameSystem_ = gDatabase ? gDatabase->findEntry("GameSystem") : nullptr;
    if (!gameSystem_)
        return;
    readGameSystemValues(*gameSystem_);
    deriveGeometry();
    loadQuestDefinitions();
}

void GameDefinitions::readGameSystemValues(const DatabaseEntry& e)
{
    // Every key is spelled and hashed once per program run.
#define GV_READ_SCALAR(kind, Key) GV_ENTRY_READ_ROW(kind, m##Key, Key)
    // The row X(Int, MaxLevel) turns into a read of key MaxLevel into mMaxLevel, so renaming a key
    // in the list renames its member too. This pass has to come before the experience table, which
    // depends on mMaxLevel.
    GV_GAME_SYSTEM_SCALARS(GV_READ_SCALAR)
#undef GV_READ_SCALAR
#define GV_READ_FAMILY(kind, Name, prefix, Source, suffix) \
    { \
        static const KeyFamily keys(prefix, GV_FAMILY_SOURCE_##Source, suffix); \
        readFamily(e, keys, m##Name, read##kind); \
    }
    GV_GAME_SYSTEM_FAMILIES(GV_READ_FAMILY)
#undef GV_READ_FAMILY

    // MaxLevel sizes the experience table.
    if (mMaxLevel < 0) {
        reportError("GameSystem MaxLevel %d is negative; using 0!\n", mMaxLevel);
        // Converted to size_t, a value such as -5 would ask for an enormous table below. With 0
        // the table still has one element.
        mMaxLevel = 0;
    } else if (mMaxLevel > kMaxLevelLimit) {
        reportError("GameSystem MaxLevel %d is above %d; using %d!\n", mMaxLevel, kMaxLevelLimit, kMaxLevelLimit);
        mMaxLevel = kMaxLevelLimit;
    }
    // The extra element lets a level serve directly as the index. Element 0 is the starting
    // multiplier of 1 that level 1 inherits if it has no value.
    mXpMultEachLevel.assign(static_cast<size_t>(mMaxLevel) + 1, 1.0f);
    for (int n = 1; n <= mMaxLevel; ++n) {
        const float mult = e.getFloat(String::format("XpMultEachLevel%d", n), 0.0f);
        // A level that reads as 0 repeats the one before it, so the entry needs a key only where
        // the multiplier changes. With MaxLevel 4, level 2 at 1.5 and level 4 at 2, the table is
        // 1, 1, 1.5, 1.5, 2. A multiplier of 0 therefore cannot be set.
        mXpMultEachLevel[static_cast<size_t>(n)] = mult != 0.0f ? mult : mXpMultEachLevel[static_cast<size_t>(n) - 1];
    }

    // Only the armour kinds Head to HandBoth carry a share.
    static const KeyFamily armorPieceKeys("BalanceArmorPiecePercent", gItemTypeNames, kItemTypeHandBoth + 1);
    // The entry holds percentages and the member fractions: 25 is stored as about 0.25. Unlike
    // readFamily, this loop is bounded by the keys alone, so the array needs room for every one of
    // them; the same goes for the colour loops below.
    for (int i = 0; i < armorPieceKeys.count(); ++i)
        mBalanceArmorPiecePercent[static_cast<size_t>(i)] = e.getFloat(armorPieceKeys[i], 0.0f) * 0.01f;

    static const KeyFamily itemColorKeys("Item", gItemRarityNames, kItemRarityCount, "Color");
    for (int i = 0; i < itemColorKeys.count(); ++i) {
        // One colour name feeds two tables, the code and the colour type, which must stay in step
        // for each rarity.
        const String& name = e.getString(itemColorKeys[i]);
        mItemColorCodes[static_cast<size_t>(i)] = ColorSystem::getColorCode(name);
        mItemColors[static_cast<size_t>(i)] = colorTypeFromName(name);
    }
    static const KeyFamily monsterColorKeys("Monster", gMonsterRarityNames, kMonsterRarityCount, "Color");
    for (int i = 0; i < monsterColorKeys.count(); ++i)
        mMonsterColorCodes[static_cast<size_t>(i)] = ColorSystem::getColorCode(e.getString(monsterColorKeys[i]));
    static const KeyFamily treatyColorKeys("TreatyColor", gCovenantTreatyTable);
    for (int i = 0; i < treatyColorKeys.count(); ++i)
        mTreatyColors[static_cast<size_t>(i)] = colorTypeFromName(e.getString(treatyColorKeys[i]));
    static const KeyFamily tradeRouteColorKeys("TradeRouteColor", gTradeRouteTable);
    for (int i = 0; i < tradeRouteColorKeys.count(); ++i)
        mTradeRouteColors[static_cast<size_t>(i)] = colorTypeFromName(e.getString(tradeRouteColorKeys[i]));

    static const KeyFamily fontKeys("Font", gFontTypeTable);
    // Filling the table with empty names first keeps the index equal to the font type even when
    // some fonts are skipped, and drops names from an earlier load.
    mFontNames.assign(static_cast<size_t>(fontKeys.count()), String());
    for (int i = 0; i < fontKeys.count(); ++i) {
        String path = e.getString(fontKeys[i]);
        // This test has to precede the prefix and extension, which would otherwise turn a missing
        // font into a path that no longer looks empty.
        if (path.empty())
            continue;
        FileSystem::addDirectoryPrefix("Fonts", path);
        FileSystem::addExtensionIfMissing("fnt", path);
        mFontNames[static_cast<size_t>(i)] = path;
    }

    // These rows name the member and the key separately, since the two can differ: key
    // TownGatePosition fills mTownGatePositions. That is why they need no adapter like the one for
    // the scalars. The start and town centre fractions read here are used by deriveGeometry.
    GV_GAME_SYSTEM_LISTS(GV_ENTRY_READ_ROW)

    static const KeyFamily npcPositionKeys("NpcPosition", gNpcTypeTable);
    static const KeyFamily npcDirectionKeys("NpcDirection", gNpcTypeTable);
    mNpcPositions.assign(static_cast<size_t>(kNpcTypeCount), Position());
    // An NPC type without its own keys keeps these defaults, an empty Position and north. Both
    // arrays are indexed by NPC type.
    mNpcDirections.assign(static_cast<size_t>(kNpcTypeCount), kSimpleDirectionNorth);
    for (int i = 0; i < kNpcTypeCount; ++i) {
        const String& position = e.getString(npcPositionKeys[i]);
        if (!position.empty())
            mNpcPositions[static_cast<size_t>(i)] = Position(0, parseVector2(position));
        const String& direction = e.getString(npcDirectionKeys[i]);
        if (!direction.empty())
            mNpcDirections[static_cast<size_t>(i)] = gSimpleDirectionTable.nameToNum(direction);
    }
}

// Works only on members, not on the entry. Unusable divisors are first replaced by 0, and the
// divisions further down test for that 0 and give 0 as their result.
void GameDefinitions::deriveGeometry()
{
    // These divide the level into cells and blocks.
    if (!(mGridSize > 0.0f)) {
        // The negated comparison also catches NaN, which a test for mGridSize <= 0 would let
        // through.
        reportError("GameSystem GridSize must be positive, not %g!\n", static_cast<double>(mGridSize));
        mGridSize = 0.0f;
    }
    if (mBlockTileWidth <= 0) {
        reportError("GameSystem BlockTileWidth must be positive, not %d!\n", mBlockTileWidth);
        mBlockTileWidth = 0;
    }
    if (mBlockTileHeight <= 0) {
        reportError("GameSystem BlockTileHeight must be positive, not %d!\n", mBlockTileHeight);
        mBlockTileHeight = 0;
    }

    const float t = mTileSize;
    const float g = mGridSize;
    mTileSizeVector = Vector2(t, t);
    mGridSizeVector = Vector2(g, g);
    mHalfGridSizeVector = Vector2(g / 2.0f, g / 2.0f);
    mGridOffsetVector = Vector2(mGridOffset, mGridOffset);

    const int w = mLevelTileWidth;
    const int h = mLevelTileHeight;
    // Adding 0.5 before the floor rounds to the nearest whole number, so a quotient of 7.9999
    // gives 8 cells, not 7. With no usable grid size the result is 0, and the cell sizes below
    // become 0 as well.
    mCellsPerTile = g > 0.0f ? saturatingInt(std::floor(t / g + 0.5f)) : 0;
    mLevelCellWidth = saturatingMultiply(w, mCellsPerTile);
    mLevelCellHeight = saturatingMultiply(h, mCellsPerTile);
    mBlockCellWidth = saturatingMultiply(mBlockTileWidth, mCellsPerTile);
    mBlockCellHeight = saturatingMultiply(mBlockTileHeight, mCellsPerTile);
    // Integer division counts whole blocks only: 100 tiles in blocks of 16 give 6, and the 4 left
    // over belong to no block.
    mBlocksPerLevelX = mBlockTileWidth > 0 ? w / mBlockTileWidth : 0;
    mBlocksPerLevelY = mBlockTileHeight > 0 ? h / mBlockTileHeight : 0;
    // Each count is converted before it is multiplied, so the product is formed in float and
    // cannot overflow an int.
    mLevelSize = Vector2(static_cast<float>(w) * t, static_cast<float>(h) * t);
    mHalfLevelSize = mLevelSize * 0.5f;
    mBlockSize = Vector2(static_cast<float>(mBlockTileWidth) * t, static_cast<float>(mBlockTileHeight) * t);

    // The positions are fractions of the level, not tiles: x = 0.25 in a level 100 tiles wide is
    // tile 25. Floor rounds towards lower tiles even below zero, so -0.01 gives -1 where a plain
    // cast would give 0.
    mStartTileX = saturatingInt(std::floor(static_cast<float>(w) * mStartPosition.x));
    mStartTileY = saturatingInt(std::floor(static_cast<float>(h) * mStartPosition.y));
    mTownCenterTileX = saturatingInt(std::floor(static_cast<float>(w) * mTownCenterPosition.x));
    mTownCenterTileY = saturatingInt(std::floor(static_cast<float>(h) * mTownCenterPosition.y));

    // Models measure their offsets and collision grids in these.
    ModelResource::setPlacementSizes(t, mCellsPerTile);
}

// Returns the tile stored by deriveGeometry, so a change to mStartPosition or to the level size
// shows here only after that has run again.
void GameDefinitions::getStartTile(int& x, int& y) const
{
    x = mStartTileX;
    y = mStartTileY;
}

void GameDefinitions::getTownCenterTile(int& x, int& y) const
{
    x = mTownCenterTileX;
    y = mTownCenterTileY;
}
