/*
 * Keeps a crowd of two monster kinds at a chosen strength around one place. Calling spawn looks up
 * the kinds, remembers the place, has its level loaded and fills the crowd; later topUp calls drop
 * the fallen and make replacements. Both rely on make, which tries random spots and adds one
 * monster to the game.
 */
#include "tests/net/harness/Fighters.h"

#include "engine/resources/ResourceSystem.h"
#include "game/actors/Actor.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"
#include "game/world/Level.h"
#include "game/world/World.h"

namespace {

// The commonest spawns of the wilds and of the barrows, whose factions are at war.
constexpr const char* kKinds[2] = {"GreyWolf", "BarrowShade"};
constexpr int kLevel = 3;
constexpr float kRadius = 14.0f;
constexpr int kTries = 20;

} // namespace

bool Fighters::spawn(int count, const Position& around, const Vector2& spread)
{
    if (!gGame || !gWorld || !gGameDefinitions)
        return false;
    for (int i = 0; i < 2; ++i)
        if (!(kinds_[i] = gGameDefinitions->findMonsterType(kKinds[i])))
            return false;
    home_ = around;
    spread_ = spread;
    wanted_ = count;
    // The place stays loaded while the harness runs, players or not.
    if (Level* level = gWorld->getLevel(around.level)) {
        level->addLoadRequest(0);
        gWorld->update();
        if (gResourceSystem)
            gResourceSystem->waitForAllLoads();
        gWorld->update();
    }
    topUp(count);
    return true;
}

Actor* Fighters::make()
{
    std::uniform_real_distribution<float> x(-spread_.x, spread_.x);
    std::uniform_real_distribution<float> y(-spread_.y, spread_.y);
    // The probe is never added to the game; it only lends its radius to the free-spot test.
    Actor probe;
    probe.setRadius(kRadius);
    for (int tries = 0; tries < kTries; ++tries) {
        Position at = home_ + Vector2(x(rng_), y(rng_));
        at.snapToGrid();
        if (!gGame->isPositionFree(at, &probe, 0))
            continue;
        auto* actor = new Actor();
        // The kinds alternate by made_, which grows only once a monster is in the game, so failed
        // tries do not upset the balance.
        actor->setupMonster(kinds_[made_ % 2], kLevel, false);
        actor->setPosition(at);
        actor->setMovePosition(at);
        if (gGame->addEntity(actor) < 0) {
            delete actor;
            return nullptr;
        }
        ++made_;
        return actor;
    }
    return nullptr;
}

void Fighters::topUp(int perStep)
{
    Array<SafePtr<Actor>> standing;
    for (const SafePtr<Actor>& a : actors_)
        if (a && !a->isDead())
            standing.push_back(a);
    actors_ = std::move(standing);
    // Stops at the step limit, the wanted number or the reserved slots, whichever comes first. The
    // default reserve is 100 + 10 * 8 = 180 slots.
    for (int made = 0;
         made < perStep && actors_.count() < wanted_ && gGame->countEntities() < Game::kMaxEntities - roomLeft_;
         ++made) {
        Actor* actor = make();
        // No free spot or a refused entity ends this step; the next call tries again.
        if (!actor)
            break;
        actors_.push_back(SafePtr<Actor>(actor));
    }
}

int Fighters::count() const
{
    // Checks each one afresh, since some may have died since topUp last pruned the list.
    int n = 0;
    for (const SafePtr<Actor>& a : actors_)
        n += a && !a->isDead() ? 1 : 0;
    return n;
}
