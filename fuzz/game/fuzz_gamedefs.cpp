// Game definitions made from a damaged or hostile database file: the quality
// variants, the GameSystem constants, the quest definitions, the covenants,
// their traits and the town chats, then the rule formulas and the records'
// getters at the edges of their inputs.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "engine/core/Report.h"
#include "engine/core/Stats.h"
#include "engine/core/Time.h"
#include "engine/data/PackedData.h"
#include "fuzz/game/FuzzDatabase.h"
#include "game/defs/CovenantBase.h"
#include "game/defs/CovenantDefinition.h"
#include "game/defs/CovenantTrait.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/NpcChat.h"

namespace {

// The results are dropped; each call only has to return. The ten levels are also paired with each
// other, giving 100 pairs for the formulas that take two.
void askEverything(const GameDefinitions& d)
{
    const int levels[] = {INT_MIN, -1, 0, 1, 2, 37, 255, 256, 100000, INT_MAX};
    Stats stats;
    // Gives every character stat a slot before recordKill and the set calls below use the stats by
    // index.
    stats.resize(kCharacterStatCount);
    for (int a : levels) {
        for (int b : levels) {
            d.getGoalMult(a, b);
            d.getHitChance(a, b);
            d.getDisarmTrapChance(a, b);
            d.getKillValue(a, b, 3, 1.5f);
            d.getRumorCost(kRumorPlanningPlanned, a);
            d.recordKill(nullptr, a, b, a, stats, 0);
        }
        d.getXpNeeded(a);
        d.getTaxes(a);
        d.getSellPercent(a);
        d.getSkillPointsForLevel(a);
        d.getAverageMoney(a);
        d.getPointsValue(a, 2);
        d.getTownGatePosition(a);
        d.getNpcPosition(a);
        d.getFontName(a);
        d.getDeathScoreMult(a);
        d.getItemNameColorCode(a, a);
        d.getEquipLocationOfType(a);
        d.getTreatyDescription(a);
        d.getTradeRouteDescription(a);
        d.getTradeRoutePayoffCost(a);
        Time age;
        // Only the first part of the time varies with the level, so the trade route is asked with
        // ages from far below zero to far above any real game.
        age.set(a, 5, 30, 12.5f);
        d.getTradeRouteValue(a, kTradeRouteHuge, age);
    }
    d.getTotalSkillPoints(300);
    stats.set(kCharacterStatAttackSpeed, 1);
    // The two damages add up to 4294967294, beyond the int range, which puts the damage formula at
    // its edge.
    stats.set(kCharacterStatMinDamage, INT_MAX);
    stats.set(kCharacterStatMaxDamage, INT_MAX);
    d.getDamagePerSecond(&stats);
    // Times within 0 to 24 and outside it on both sides, up to a float far too large for an int.
    for (float t : {-1.0f, 0.0f, 5.0f, 6.5f, 12.0f, 19.5f, 24.0f, 1e30f})
        d.getDaylightColor(t, Color(1, 1, 1), Color(0, 0, 0));
    d.getStartPosition();
    d.rollRumorFailure();
    d.pickRandomQuestEntry();
    d.pickRandomEventEntry();

    PackedData stream;
    // The step is odd, so the flag alternates: entries 0, 97 and 194 are written with true, false
    // and true. With 300 entries only four references are written.
    for (int i = 0; i < gDatabase->getEntryCount(); i += 97)
        d.writeEntryRef(gDatabase->getEntryAt(i)->getIndex(), i % 2 == 0, stream);
    stream.rewind();
    // Must repeat the writing loop's step and flag exactly, as the reads take the references back
    // in the order they were written.
    for (int i = 0; i < gDatabase->getEntryCount(); i += 97)
        d.readEntryRef(stream, i % 2 == 0, 38);
}

// Covenants, traits and chats asked with indices and levels from anywhere.
void askCovenants(const GameDefinitions& d)
{
    const int values[] = {INT_MIN, -1, 0, 1, 4, 6, 10, 11, 31, 32, INT_MAX};
    Array<CovenantTrait*> traits;
    // The full list is gathered first because each trait is then tested against all of them,
    // itself included.
    for (int i = 0; i < d.getNumCovenantTraits(); ++i)
        traits.push_back(d.getCovenantTrait(i));
    for (CovenantTrait* t : traits) {
        t->getText();
        t->conflictsWith(traits);
    }
    // Runs from one below the first index to one past the last, so a covenant with no valid
    // definition is asked too.
    for (int i = -1; i <= d.getNumCovenantDefinitions(); ++i) {
        CovenantBase covenant;
        covenant.setDefinitionIndex(i);
        covenant.getName();
        covenant.getShortName();
        d.getCovenantLabel(&covenant);
        const CovenantDefinition* c = d.getCovenantDefinition(i);
        for (size_t k = 0; k < std::size(values); ++k) {
            const int v = values[k];
            // Takes the list from the other end: INT_MIN goes with INT_MAX, -1 with 32 and 0 with
            // 31, while the middle value, 6, meets itself.
            const int w = values[std::size(values) - 1 - k];
            // The changes build up on one covenant through the loop. As a float INT_MAX becomes
            // 2147483648, one more than an int can hold.
            covenant.changeRelation(v, static_cast<float>(v));
            covenant.getTreaty(v);
            getDiplomacyResponseText(&covenant, v, "Hostile");
            // The covenant calls above run even without a definition; those below need one.
            if (!c)
                continue;
            c->getRelationForAdventure(v, w);
            c->getStartNumRelics(v);
            c->getStartMoneyDrops(v);
            c->getStartRecruitLevel(v);
            c->getMinComparisionInfluence(v);
            c->getStartingRelation(v);
            c->getRelationChangeTradeRouteStart(v);
            // The first four rounds already cover all four combinations of the two flags: both,
            // neither, only the first, only the second.
            c->getOfferChance(k % 2 == 0, k % 3 == 0, v, w);
            c->getMoodName(static_cast<float>(v));
            c->getTraitName(v);
            c->getBaseStartItem(v);
        }
        // Asked after the loop, so the totals are worked out with the extreme relations already in
        // place.
        covenant.getIncome();
        covenant.getTotalPower();
    }
    // All 121 pairs of type and level, most of them matching no real chat type.
    for (int type : values)
        for (int level : values)
            chooseNpcChat(d.getNpcChats(), type, level);
    for (const NpcChat* chat : d.getNpcChats())
        chat->makeLine("$$x~<@@>~");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Lines are expected by the thousand; only a crash or a sanitizer report counts.
    static bool quiet = (setReportSink([](int, const String&) {}), true);
    (void)quiet;
    // Each item makes up to four more entries in the parent slot.
    if (size > 16384)
        return 0;
    // Everything below reads the global definitions and database made here, and both are destroyed
    // before returning so that no entry reaches the next input.
    createFuzzDefinitions(reinterpret_cast<const char*>(data), size, 1);
    askEverything(*gGameDefinitions);
    askCovenants(*gGameDefinitions);
    destroyFuzzDefinitions();
    return 0;
}
