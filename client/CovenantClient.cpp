/*
 * Decodes one covenant's part of the game section straight into the mirror. The opening fields are
 * held in locals and checked before a setter runs; the later ones are stored as they are read, so
 * a false return can come after part of the mirror has changed. The seen_ flag rises only at the
 * end of a good read, which keeps the first one silent even when effects are on.
 */
#include "client/CovenantClient.h"

#include <cmath>

#include "client/GameClient.h"
#include "engine/core/Time.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedForms.h"

bool CovenantClient::readPackedData(PackedData& s, int count, bool effects)
{
    const int definition = s.readInt(32);
    const String name = s.readString();
    const Position home = readPackedPosition(s);
    const bool eliminated = s.readBool();
    if (s.isBad() || !std::isfinite(home.x) || !std::isfinite(home.y)) {
        s.markBad("covenant");
        return false;
    }
    setDefinitionIndex(definition);
    setName(name);
    setPosition(home);
    // Must stand before setEliminated below: isEliminated() still gives the old state here, so
    // only the change from standing to eliminated is heard.
    if (effects && seen_ && !isEliminated() && eliminated && gGameClient)
        gGameClient->playEliminatedSound();
    setEliminated(eliminated);
    int total = 0;
    for (int c = 0; c < kInfluenceComponentCount; ++c) {
        const int value = s.readInt(32);
        setInfluenceComponent(c, value);
        total += value;
    }
    getStats().set(kCovenantStatAbsoluteInfluence, total);
    for (CovenantStat stat : {kCovenantStatGuardCosts, kCovenantStatPeople, kCovenantStatItems, kCovenantStatLifeStone,
                              kCovenantStatHouse, kCovenantStatMoney})
        getStats().set(stat, s.readInt(32));
    setLevel(s.readInt(32));
    setHealth(s.readInt(32));
    setMaxHealth(s.readInt(32));
    for (int i = 0; i < count && !s.isBad(); ++i) {
        const float relation = s.readFloat();
        const int treaty = s.readInt(32);
        const int route = s.readInt(32);
        Time routeTime;
        routeTime.read(s);
        if (!std::isfinite(relation)) {
            s.markBad("covenant relation");
            return false;
        }
        const float before = getRelation(i);
        setRelation(i, relation);
        // An unknown treaty or route is stored as none instead of failing the stream, so the casts
        // never produce a value outside the enums.
        setTreaty(i, treaty >= 0 && treaty < kCovenantTreatyCount ? static_cast<CovenantTreaty>(treaty)
                                                                  : kCovenantTreatyNone);
        setTradeRoute(i, route >= 0 && route < kTradeRouteCount ? static_cast<TradeRoute>(route) : kTradeRouteNone,
                      routeTime);
        // Only a crossing warns: 50 falling to 45 does, 45 falling to 40 does not, because before
        // must lie above the limit.
        if (effects && seen_ && i == count - 1 && i != getOwnIndex() && before > kLowRelation &&
            getRelation(i) <= kLowRelation && gGameClient && gGameClient->getAppServices().showHelpTopic)
            gGameClient->getAppServices().showHelpTopic("LowRelation");
    }
    competitionValue_ = s.readInt(32);
    const int traits = s.readInt(32);
    if (s.isBad() || traits < 0 || traits > kMaxTraits) {
        s.markBad("covenant traits");
        return false;
    }
    traitIds_.clear();
    for (int i = 0; i < traits; ++i)
        traitIds_.push_back(s.readInt(32));
    leaderMoney_ = s.readInt(32);
    underRaid_ = s.readBool();
    setRaidingCovenant(s.readInt(32));
    if (s.isBad())
        return false;
    seen_ = true;
    return true;
}
