// The AI covenants a new world starts with, the covenants' steps and upkeep,
// and the influence world events take and give.
#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "game/actors/ActorCovenant.h"
#include "game/defs/CovenantDefinition.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"

// Draws distinct covenant kinds at random for the AI side, places and sets up one covenant for
// each, and links their relations only once all of them exist. The update and upkeep loops walk
// the same covenant list through getCovenant and pass over empty slots. The influence functions
// share drawInfluenceAmount, which sizes an amount from the covenants' average and a random
// factor; taking and giving then book it under the transferred part of the covenant's influence.
void Game::createAiCovenants(int startingLevel, int difficultyLevel, int worldDifficultyLevel)
{
    if (aiCovenantCount_ <= 0 || !gGameDefinitions)
        return;
    // The list's last definition is the human player's.
    Array<int> candidates;
    for (int i = 0; i + 1 < gGameDefinitions->getNumCovenantDefinitions(); ++i)
        if (const CovenantDefinition* d = gGameDefinitions->getCovenantDefinition(i);
            d && d->minDifficultyLevel <= worldDifficultyLevel)
            candidates.push_back(i);
    // pickDistinct can't draw more different indices than there are: with 5 asked for and 3
    // candidates, count is 3.
    const int count = std::min(aiCovenantCount_, candidates.count());
    if (count < aiCovenantCount_)
        reportWarning("%d AI covenants asked for, but only %d covenant kinds fit; %d are made\n", aiCovenantCount_,
                      candidates.count(), count);
    Array<int> drawn;
    RandomSystem::pickDistinct(candidates.count(), count, drawn);
    Array<ActorCovenant*> made;
    for (int pick : drawn) {
        if (covenants_.count() >= ActorCovenant::kMaxCovenants)
            break;
        Position base;
        if (!takeRandomCovenantPosition(base))
            break;
        auto* covenant = new ActorCovenant();
        addCovenant(covenant);
        // A pick indexes candidates, not the definition list: with candidates 0, 2 and 5, a pick
        // of 1 means definition 2.
        covenant->setDefinitionIndex(candidates[static_cast<size_t>(pick)]);
        covenant->setup(startingLevel, difficultyLevel, base);
        covenant->recalculateFromMembers();
        made.push_back(covenant);
    }
    // Both breaks above can leave fewer covenants than drawn, so the count is set to what was
    // really made.
    aiCovenantCount_ = made.count();
    for (ActorCovenant* covenant : made)
        covenant->initRelations();
}

void Game::updateCovenants(float dt)
{
    for (int i = 0; i < covenants_.count(); ++i)
        if (Covenant* covenant = getCovenant(i))
            covenant->update(dt);
}

void Game::payCovenantUpkeep()
{
    // A timer that is not active counts as due, so upkeep is then paid at once and the period
    // starts below.
    if (upkeepTimer_.isActive() && !upkeepTimer_.isExpired())
        return;
    for (int i = 0; i < covenants_.count(); ++i)
        if (Covenant* covenant = getCovenant(i))
            covenant->payUpkeep();
    upkeepTimer_.start(gGameDefinitions ? gGameDefinitions->getTaxPeriod() : 0.0f);
}

void Game::deleteAllCovenants()
{
    // A covenant's records may reach the list while it goes: empty it first.
    Array<Covenant*> old;
    old.swap(covenants_);
    for (Covenant* covenant : old)
        delete covenant;
}

int Game::drawInfluenceAmount(const Covenant* covenant, float minFactor, float maxFactor) const
{
    if (!covenant)
        return 0;
    const double average = getAverageCovenantValue(kCovenantStatAbsoluteInfluence);
    const double wanted = std::ceil(average * RandomSystem::randomRange(minFactor, maxFactor));
    const double own = std::max(0, covenant->getInfluence());
    // With an average of 200 and a factor of 0.25, wanted is 50, but a covenant that has 30 gets
    // 30. Influence below 0 counts as 0, which keeps the clamp's bounds in order.
    return static_cast<int>(std::clamp(wanted, 0.0, own));
}

int Game::takeInfluence(Covenant* covenant, float minFactor, float maxFactor)
{
    const int amount = drawInfluenceAmount(covenant, minFactor, maxFactor);
    // A null covenant draws 0, so this test also keeps the pointer from being used.
    if (amount > 0)
        covenant->getInfluenceParts().subtract(kCovenantInfluenceComponentTransferred, amount);
    return amount;
}

int Game::giveInfluence(Covenant* covenant, float minFactor, float maxFactor)
{
    const int amount = drawInfluenceAmount(covenant, minFactor, maxFactor);
    if (amount > 0)
        covenant->getInfluenceParts().add(kCovenantInfluenceComponentTransferred, amount);
    return amount;
}
