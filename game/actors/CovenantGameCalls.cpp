// The covenant's calls into the Game's diplomacy and announcements, kept in
// one place: the Game announces, and knock-on treaties follow there.
#include "game/actors/Covenant.h"
#include "game/server/Game.h"

void Covenant::announceLifestoneState(float fraction)
{
    if (gGame)
        gGame->announceLifestoneDanger(getOwnIndex(), fraction);
}

void Covenant::announceDestruction(Covenant* destroyer)
{
    if (gGame)
        gGame->destroyCovenant(this, destroyer);
}

void Covenant::declareWarOnDamage(Covenant* attacker)
{
    // Between raider and target the Game keeps the raid.
    if (attacker && gGame)
        gGame->setTreaty(attacker->getOwnIndex(), getOwnIndex(), kCovenantTreatyWar, false);
}

void Covenant::cancelTradeRouteWith(int other)
{
    if (gGame)
        gGame->setTradeRoute(getOwnIndex(), other, kTradeRouteNone, false);
}

void Covenant::setTreatyWith(int other, CovenantTreaty treaty)
{
    if (gGame)
        gGame->setTreaty(getOwnIndex(), other, treaty, false);
}

void Covenant::spreadRumorAgainst(int other, int planning)
{
    if (gGame)
        gGame->spreadRumor(getOwnIndex(), other, planning);
}

void Covenant::resetTreatiesWithAll()
{
    if (!gGame)
        return;
    gGame->makePeaceWithAll(getOwnIndex());
    gGame->clearTradeRoutesWithAll(getOwnIndex());
}
