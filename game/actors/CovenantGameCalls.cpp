// The covenant's calls into the Game's diplomacy and announcements, kept in
// one place. Until the Game announces treaty changes and destructions itself,
// these change both covenants' records directly and announce nothing.
#include "game/actors/Covenant.h"
#include "game/world/Game.h"

void Covenant::announceLifestoneState(float) {}

void Covenant::announceDestruction(Covenant*) {}

void Covenant::declareWarOnDamage(Covenant* attacker)
{
    if (!attacker || !gGame)
        return;
    const int other = attacker->getOwnIndex();
    // A raid between the two stays a raid.
    if (getTreaty(other) == kCovenantTreatyRaid)
        return;
    const Time now = gGame->getTime();
    attacker->setTreaty(getOwnIndex(), kCovenantTreatyWar, now);
    setTreaty(other, kCovenantTreatyWar, now);
}

void Covenant::cancelTradeRouteForUpkeep(int other)
{
    const Time now = gGame ? gGame->getTime() : Time();
    setTradeRoute(other, kTradeRouteNone, now);
    if (Covenant* partner = otherCovenant(other))
        partner->setTradeRoute(getOwnIndex(), kTradeRouteNone, now);
}

void Covenant::resetTreatiesWithAll()
{
    if (!gGame)
        return;
    const Time now = gGame->getTime();
    for (int i = 0; i < gGame->getNumCovenants(); ++i) {
        Covenant* other = otherCovenant(i);
        if (!other)
            continue;
        setTreaty(i, kCovenantTreatyPeace, now);
        setTradeRoute(i, kTradeRouteNone, now);
        other->setTreaty(getOwnIndex(), kCovenantTreatyPeace, now);
        other->setTradeRoute(getOwnIndex(), kTradeRouteNone, now);
    }
}
