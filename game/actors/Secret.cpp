/*
 * Ties a level entity to a one-time portal. After readDefinition has fixed the index, build stores
 * which stat and which bit record the find, and both stay -1 for an inactive secret, so canEnter
 * and markFound refuse it. finishUse then chains canEnter, openPortal and markFound, in that
 * order, so a failed portal leaves the find unrecorded.
 */
#include "game/actors/Secret.h"

#include "game/actors/Player.h"
#include "game/actors/Torch.h"
#include "game/defs/EntryRead.h"
#include "game/quests/Quest.h"
#include "game/server/Game.h"
#include "game/world/Level.h"
#include "game/world/World.h"

namespace {

// The stat holds one bit per difficulty.
constexpr int kMaxFoundBit = 30;

// Without a world the difficulty counts as 0.
int worldDifficulty() { return gWorld ? gWorld->getDifficulty() : 0; }

} // namespace

void Secret::readDefinition(DatabaseEntry* entry)
{
    Entity::readDefinition(entry);
    if (!entry)
        return;
    using namespace entry_read;
    const DatabaseEntry& e = *entry;
    bool solid = false;
    // clang-format off
#define GV_SECRET_KEYS(X) \
    X(Bool, solid, Solid) \
    X(Int, secretIndex_, SecretIndex)
    // clang-format on
    GV_SECRET_KEYS(GV_ENTRY_READ_ROW)
#undef GV_SECRET_KEYS
    if (secretIndex_ > kActiveSecretIndex)
        secretIndex_ = 0;
    setSolid(solid);
}

void Secret::build()
{
    if (secretIndex_ != kActiveSecretIndex)
        return;
    foundStat_ = kCharacterStatSpecificSecrets;
    foundBit_ = worldDifficulty();
}

// Quests are tested before the radius query. Unlit torches are ignored, but a lit one whose red
// does not exceed both green and blue ends the search with false.
bool Secret::canOpenNow() const
{
    if (!gGame || !gGame->isNight())
        return false;
    const int difficulty = worldDifficulty();
    for (int i = 0; i < gGame->getNumQuests(); ++i)
        if (const Quest* quest = gGame->getQuest(i); quest && quest->getSolvedBit(difficulty) != -1)
            return false;
    Array<Entity*> near;
    gGame->getEntitiesInRadius(getPosition(), kTorchRadius, false, near);
    int lit = 0;
    for (Entity* e : near) {
        if (e->getNetworkObjectType() != kNetworkObjectTypeTorch)
            continue;
        const auto* torch = static_cast<const Torch*>(e);
        if (!torch->isLit())
            continue;
        const Color& c = torch->getLightColor();
        if (!(c.r > c.g && c.r > c.b))
            return false;
        ++lit;
    }
    return lit > 0;
}

bool Secret::canEnter(const Player* player) const
{
    if (!player || foundStat_ < 0 || foundBit_ < 0 || foundBit_ > kMaxFoundBit || secretIndex_ != kActiveSecretIndex)
        return false;
    // With found 5 (binary 101), bit 1 gives 0 and may enter, while bit 2 gives 1 and is refused.
    const int found = player->getStat(static_cast<CharacterStat>(foundStat_));
    if ((found >> foundBit_) & 1)
        return false;
    return canOpenNow();
}

bool Secret::openPortal()
{
    if (!gWorld || !gGame)
        return false;
    const int treasure = gWorld->getTreasureLevel();
    Level* level = gWorld->getLevel(treasure);
    if (!level)
        return false;
    gGame->createGatePair(getPosition(), gWorld->getRandomOpenPosition(treasure), kGateType);
    // Difficulty 0 gives 25, difficulty 2 gives 75.
    level->setMonsterLevelValue(kMonsterLevelPerDifficulty * (worldDifficulty() + 1));
    return true;
}

void Secret::markFound(Player* player) const
{
    if (!player || foundStat_ < 0 || foundBit_ < 0 || foundBit_ > kMaxFoundBit)
        return;
    Stats* stats = player->getStats();
    if (!stats)
        return;
    const auto stat = static_cast<CharacterStat>(foundStat_);
    // The OR keeps the other difficulties' finds: 5 with bit 1 becomes 7.
    stats->set(stat, stats->get(stat) | (1 << foundBit_));
}

void Secret::finishUse(Entity* user)
{
    if (!Game::isPlayer(user))
        return;
    auto* player = static_cast<Player*>(user);
    if (canEnter(player) && openPortal())
        markFound(player);
}
