// The Game's side of diplomacy: treaties with the wars they set off, trade
// routes, rumours, raids and executed trades. Both covenants of a pair change
// together here, and the world hears of it.
#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/loc/Translation.h"
#include "game/actors/Covenant.h"
#include "game/actors/Item.h"
#include "game/defs/CovenantDefinition.h"
#include "game/defs/GameDefinitions.h"
#include "game/quests/Quest.h"
#include "game/server/Game.h"

namespace {

// Writes each change of treaty or trade route into both covenants' records, then lets the
// consequences follow. setTreaty is the hub: raids, trades and calls to war go through it, and
// after writing both sides it hands over to onWarDeclared or one of the two call functions, which
// may enter setTreaty again for other pairs. Covenant state can therefore change during a call, so
// loops go by index and look covenants up afresh. For trades, canPayOffer judges an offer without
// changing it, while executeTrade nets the payments and passes each item to applyTradeItem.
// makePeaceWithAll and clearTradeRoutesWithAll bypass this chain and write the records directly.
constexpr int kNewsKind = 3;
constexpr int kOwnCovenantKind = 0;
constexpr int kOwnOrAlliedKind = 1;

// Treaties whose replacement by peace, war or a raid counts as a break, and which make setTreaty
// announce a peace as a cancelled treaty.
bool isPactOrAlliance(CovenantTreaty treaty)
{
    return treaty == kCovenantTreatyNonAggressionPact || treaty == kCovenantTreatyMutualProtectionPact ||
           treaty == kCovenantTreatyAlliance;
}

// The treaties that call a covenant to its partner's defence.
bool isProtecting(CovenantTreaty treaty)
{
    return treaty == kCovenantTreatyMutualProtectionPact || treaty == kCovenantTreatyAlliance;
}

bool isWarOrRaid(CovenantTreaty treaty) { return treaty == kCovenantTreatyWar || treaty == kCovenantTreatyRaid; }

// Without loaded definitions the text is empty, so messages are still sent, just without the
// treaty's name.
String treatyText(int treaty) { return gGameDefinitions ? gGameDefinitions->getTreatyText(treaty) : String(); }

String routeText(int size) { return gGameDefinitions ? gGameDefinitions->getTradeRouteText(size) : String(); }

// Accepts null, so a getCovenant result can be tested directly for both a bad index and an
// eliminated covenant.
bool isActive(const Covenant* covenant) { return covenant && !covenant->isEliminated(); }

// The treaty a trade item of a treaty kind asks for.
CovenantTreaty treatyOfTradeType(int type)
{
    switch (type) {
    case kTradeTypePeace: return kCovenantTreatyPeace;
    case kTradeTypeNonAggressionPact: return kCovenantTreatyNonAggressionPact;
    case kTradeTypeMutualProtectionPact: return kCovenantTreatyMutualProtectionPact;
    // Every other type ends up as an alliance, so callers must pass only the four treaty kinds, as
    // applyTradeItem does.
    default: return kCovenantTreatyAlliance;
    }
}

// The change made both ways between the covenant and every other one.
template <class Change>
void forEachPair(const Game& game, int index, Change change)
{
    // Eliminated covenants are included, since only null and the covenant itself are skipped. For
    // index 2 and another covenant 5, the change runs once on 2 with 5 and once on 5 with 2,
    // keeping the two records symmetric.
    Covenant* covenant = game.getCovenant(index);
    if (!covenant)
        return;
    for (int i = 0; i < game.getNumCovenants(); ++i) {
        Covenant* other = game.getCovenant(i);
        if (!other || other == covenant)
            continue;
        change(*covenant, i);
        change(*other, index);
    }
}

} // namespace

// Sets one treaty on both sides, in a fixed order: refuse bad pairs, turn war into a raid where
// one is recorded, tell of a broken pact, write both records, announce, then pull in partners.
// Quiet silences only this function's own message; the notices to covenants and the calls to war
// still happen.
void Game::setTreaty(int a, int b, CovenantTreaty treaty, bool quiet)
{
    Covenant* A = getCovenant(a);
    Covenant* B = getCovenant(b);
    if (!isActive(A) || !isActive(B) || A == B || treaty < 0 || treaty >= kCovenantTreatyCount)
        return;
    if (A->playerControlled())
        leftStartLevel_ = true;
    const CovenantTreaty oldA = A->getTreaty(b);
    const CovenantTreaty oldB = B->getTreaty(a);
    // While either covenant has the other recorded as its raid target, a war between them is kept
    // as a raid. The nested call does all the work, so this one must return at once. stopRaid has
    // to clear the raid record first for the same reason.
    if (treaty == kCovenantTreatyWar && (A->getRaidingCovenant() == b || B->getRaidingCovenant() == a)) {
        setTreaty(a, b, kCovenantTreatyRaid, true);
        return;
    }
    // Both sides must already match before the call counts as no change; if only one does, the
    // records are written again and brought into line. This return also stops repeated war calls
    // from announcing or spreading the same war twice.
    if (oldA == treaty && oldB == treaty)
        return;
    // Sent before the records change, so covenants hearing of the break can still read the old
    // treaty from them.
    if (isPactOrAlliance(oldB) &&
        (treaty == kCovenantTreatyPeace || treaty == kCovenantTreatyWar || treaty == kCovenantTreatyRaid))
        notifyTreatyBroken(a, b, oldB);
    // Both records must be written before the switch below calls partners in. The nested calls
    // read these treaties to decide who already fights whom, and stale ones would let the same
    // pair be handled again.
    A->setTreaty(b, treaty, gameClock_);
    B->setTreaty(a, treaty, gameClock_);

    if (!quiet) {
        const String nameA = getCovenantName(a);
        const String nameB = getCovenantName(b);
        switch (treaty) {
        case kCovenantTreatyWar:
            sendCovenantMessage(Translation::makeToken("XDeclaresWarOnY", "%s %s %s", nameA.c_str(),
                                                       treatyText(kCovenantTreatyWar).c_str(), nameB.c_str()),
                                kOwnCovenantKind, b);
            break;
        case kCovenantTreatyPeace:
            if (isPactOrAlliance(oldA))
                sendMessageToAll(Translation::makeToken("XCancelledTreatyWithY", "%s %s %s", nameA.c_str(),
                                                        treatyText(oldA).c_str(), nameB.c_str()),
                                 kNewsKind);
            else
                sendMessageToAll(Translation::makeToken("XAndYDeclarePeace", "%s %s", nameA.c_str(), nameB.c_str()),
                                 kNewsKind);
            break;
        case kCovenantTreatyAlliance:
            sendMessageToAll(Translation::makeToken("XAndYHaveForgedAnAlliance", "%s %s %s", nameA.c_str(),
                                                    nameB.c_str(), treatyText(kCovenantTreatyAlliance).c_str()),
                             kNewsKind);
            break;
        case kCovenantTreatyNonAggressionPact:
        case kCovenantTreatyMutualProtectionPact:
            sendMessageToAll(Translation::makeToken("XAndYHaveSignedZTreaty", "%s %s %s", nameA.c_str(), nameB.c_str(),
                                                    treatyText(treaty).c_str()),
                             kNewsKind);
            break;
        default: break; // raids are announced by startRaid
        }
    }

    // Only some treaties draw others in: war and raids through onWarDeclared, a mutual protection
    // pact through callPactPartnersToWar, an alliance through callAlliesToWar. A non-aggression
    // pact changes just the two covenants.
    switch (treaty) {
    case kCovenantTreatyWar:
    case kCovenantTreatyRaid: onWarDeclared(a, b); break;
    case kCovenantTreatyPeace:
        A->forgetCovenant(B);
        B->forgetCovenant(A);
        break;
    case kCovenantTreatyMutualProtectionPact: callPactPartnersToWar(a, b); break;
    case kCovenantTreatyAlliance: callAlliesToWar(a, b); break;
    default: break;
    }
}

// Spreads a war or raid of a against b. b's defenders come first, through pacts or alliances, then
// a's allies, through alliances only. Each joiner goes through setTreaty and so back into this
// function, which lets a chain of treaties spread the war further.
void Game::onWarDeclared(int a, int b)
{
    Covenant* A = getCovenant(a);
    Covenant* B = getCovenant(b);
    if (!A || !B)
        return;
    // Ends the route without a message of its own, since quiet is set; covenants are still told
    // through notifyTradeRouteCancelled if there was a route.
    setTradeRoute(a, b, kTradeRouteNone, true);
    B->onWarAgreed(a);
    // B's partners honour their treaties. The list may grow while we walk it,
    // and each setTreaty may recurse: indices keep the walk safe.
    for (int t = 0; t < covenants_.count(); ++t) {
        Covenant* T = getCovenant(t);
        // Skipping those already at war or raiding ends the recursion: each new war is on record
        // before its own partners are called, so the chain stops once no further pair qualifies.
        if (!isActive(T) || T == A || T == B || isWarOrRaid(T->getTreaty(a)))
            continue;
        // A covenant bound to both sides keeps out.
        const CovenantTreaty withB = T->getTreaty(b);
        const CovenantTreaty withA = T->getTreaty(a);
        if (!isProtecting(withB) || isProtecting(withA))
            continue;
        // Quiet, because the message below names the treaty being honoured and takes the place of
        // the plain declaration of war.
        setTreaty(t, a, kCovenantTreatyWar, true);
        sendCovenantMessage(Translation::makeToken("DeclareWarHonorTreaty", "%s %s %s %s %s",
                                                   getCovenantName(t).c_str(), treatyText(withB).c_str(),
                                                   getCovenantName(b).c_str(), treatyText(kCovenantTreatyWar).c_str(),
                                                   getCovenantName(a).c_str()),
                            kOwnCovenantKind, a);
    }
    // A's allies join.
    for (int t = 0; t < covenants_.count(); ++t) {
        Covenant* T = getCovenant(t);
        if (!isActive(T) || T == A || T == B || isWarOrRaid(T->getTreaty(b)))
            continue;
        // Only an alliance with b holds a's ally back here. A covenant allied to a but tied to b
        // by a mutual protection pact is passed over in the first loop, then declares war on b in
        // this one.
        if (T->getTreaty(a) != kCovenantTreatyAlliance || T->getTreaty(b) == kCovenantTreatyAlliance)
            continue;
        setTreaty(t, b, kCovenantTreatyWar, true);
        sendCovenantMessage(
            Translation::makeToken("DeclareWarHonorTreaty", "%s %s %s %s %s", getCovenantName(t).c_str(),
                                   treatyText(kCovenantTreatyAlliance).c_str(), getCovenantName(a).c_str(),
                                   treatyText(kCovenantTreatyWar).c_str(), getCovenantName(b).c_str()),
            kOwnCovenantKind, b);
    }
    playSoundForAll("Sounds/declaredWar.ogg", 0.0f, 0);
}

// A new alliance shares its enemies: whoever is hostile to one partner goes to war with the other,
// unless that other partner is its ally. These wars are announced, with the outsider named as the
// declarer.
void Game::callAlliesToWar(int a, int b)
{
    Covenant* A = getCovenant(a);
    Covenant* B = getCovenant(b);
    if (!A || !B)
        return;
    for (int t = 0; t < covenants_.count(); ++t) {
        Covenant* T = getCovenant(t);
        if (!isActive(T) || T == A || T == B)
            continue;
        if (T->isHostile(b) && A->getTreaty(t) != kCovenantTreatyAlliance)
            setTreaty(t, a, kCovenantTreatyWar, false);
        // Reads the state as the first call left it, so T may be hostile to a only because of that
        // call. If T is already at war with b, setTreaty finds nothing to change; if T is raiding
        // b, the war is turned into the raid already on record and again nothing changes.
        if (T->isHostile(a) && B->getTreaty(t) != kCovenantTreatyAlliance)
            setTreaty(t, b, kCovenantTreatyWar, false);
    }
}

// Narrower than callAlliesToWar: only a covenant that is raiding one partner is drawn into war
// with the other, and a mutual protection pact or alliance between those two spares it. Ordinary
// wars of either partner stay their own.
void Game::callPactPartnersToWar(int a, int b)
{
    Covenant* A = getCovenant(a);
    Covenant* B = getCovenant(b);
    if (!A || !B)
        return;
    for (int t = 0; t < covenants_.count(); ++t) {
        Covenant* T = getCovenant(t);
        if (!isActive(T) || T == A || T == B)
            continue;
        if (T->getRaidingCovenant() == b && !isProtecting(A->getTreaty(t)))
            setTreaty(t, a, kCovenantTreatyWar, false);
        if (T->getRaidingCovenant() == a && !isProtecting(B->getTreaty(t)))
            setTreaty(t, b, kCovenantTreatyWar, false);
    }
}

// Sets the route on both sides. The records are written with the current clock even when the size
// stays the same, but messages and notices go out only on a real change.
void Game::setTradeRoute(int a, int b, TradeRoute size, bool quiet)
{
    Covenant* A = getCovenant(a);
    Covenant* B = getCovenant(b);
    if (!isActive(A) || !isActive(B) || A == B || size < 0 || size >= kTradeRouteCount)
        return;
    const TradeRoute oldA = A->getTradeRoute(b);
    const TradeRoute oldB = B->getTradeRoute(a);
    A->setTradeRoute(b, size, gameClock_);
    B->setTradeRoute(a, size, gameClock_);
    if (size == kTradeRouteNone) {
        // Nothing was cancelled if neither side had a route. Without this return, every war
        // between covenants that never traded would tell all of them of a cancelled route.
        if (oldA == kTradeRouteNone && oldB == kTradeRouteNone)
            return;
        notifyTradeRouteCancelled(a, b, oldA);
        if (!quiet)
            sendCovenantMessage(Translation::makeToken("XCancelledYTradeRouteWithZ", "%s %s %s",
                                                       getCovenantName(a).c_str(), routeText(oldA).c_str(),
                                                       getCovenantName(b).c_str()),
                                kOwnCovenantKind, a);
        return;
    }
    if (!quiet && (oldA != size || oldB != size))
        sendCovenantMessage(Translation::makeToken("XAndYStartZTradeRoute", "%s %s %s", getCovenantName(a).c_str(),
                                                   getCovenantName(b).c_str(), routeText(size).c_str()),
                            kOwnCovenantKind, a);
}

void Game::spreadRumor(int spreader, int target, int level)
{
    Covenant* A = getCovenant(spreader);
    Covenant* B = getCovenant(target);
    if (!isActive(A) || !isActive(B) || A == B || !gGameDefinitions || level < 0 || level >= kRumorPlanningCount)
        return;
    const int cost = gGameDefinitions->getRumorCost(level, B->getLevel());
    // A spreader who cannot pay stops here, before money, influence or messages are touched. Once
    // past this point the cost is spent whatever the outcome.
    if (cost > A->getMoney())
        return;
    // A negative cost is taken as zero, so spreading a rumour cannot earn money.
    A->addMoney(-std::max(0, cost));

    enum Outcome { kSuccess, kPartial, kComplete, kUnknownBackfire, kCompleteBackfire };
    const float roll = RandomSystem::randomFloat();
    // A chance of 0.6 succeeds on a roll of 0.59 and fails on 0.6. On failure the second roll's 0
    // to 3 is moved up by one to become kPartial to kCompleteBackfire, so the enum order must
    // match both that roll and kKeys.
    const Outcome outcome = gGameDefinitions->getRumorChance(level) > roll
                                ? kSuccess
                                : static_cast<Outcome>(gGameDefinitions->rollRumorFailure() + 1);
    static const char* const kKeys[] = {"RumorSuccess", "RumorPartialFailure", "RumorCompleteFailure",
                                        "RumorUnknownBackfire", "RumorCompleteBackfire"};

    int amount = 0;
    // A complete failure moves no influence, and its message reports an amount of 0.
    if (outcome != kComplete) {
        const double average = getAverageCovenantValue(kCovenantStatAbsoluteInfluence);
        const double share = RandomSystem::randomRange(gGameDefinitions->getRumorMinPercentChange(),
                                                       gGameDefinitions->getRumorMaxPercentChange());
        const double wanted = std::ceil(average * share);
        // The amount is rounded up, then held between 0 and the target's own influence. With an
        // average of 1050 and a share of 0.05, 52.5 becomes 53, but a target holding only 40 loses
        // 40. The same limit applies to the gain from a backfire, so a target with no influence
        // gains nothing.
        amount = static_cast<int>(std::clamp(wanted, 0.0, static_cast<double>(std::max(0, B->getInfluence()))));
        CovenantInfluence& influence = B->getInfluenceParts();
        if (outcome == kSuccess || outcome == kPartial)
            influence.subtract(kCovenantInfluenceComponentTransferred, amount);
        else
            influence.add(kCovenantInfluenceComponentTransferred, amount);
    }
    sendCovenantMessage(Translation::makeToken(kKeys[outcome], "%s %s %s", getCovenantName(target).c_str(),
                                               Translation::formatNumber(amount).c_str(),
                                               getCovenantName(spreader).c_str()),
                        kOwnCovenantKind, spreader);
    // The target learns who was behind the rumour only in these three outcomes. After a success or
    // an unknown backfire its influence has changed, but it is not told of the spreader here.
    if (outcome == kPartial || outcome == kComplete || outcome == kCompleteBackfire)
        B->onRumorStarted(spreader);
}

// Announces the raid, tells the target, then records the treaty. setTreaty treats a raid like a
// war, so the trade route between the two ends and their partners may join in.
void Game::startRaid(int raider, int target)
{
    Covenant* A = getCovenant(raider);
    Covenant* B = getCovenant(target);
    if (!A || !B || A == B)
        return;
    sendCovenantMessage(Translation::makeToken("XIsRaidingY", "%s %s", getCovenantName(raider).c_str(),
                                               getCovenantName(target).c_str()),
                        kOwnOrAlliedKind, target);
    B->onRaidedBy(raider);
    setTreaty(raider, target, kCovenantTreatyRaid, false);
    playSoundForAll("Sounds/startedRaid.ogg", 0.0f, 0);
}

// Ends one covenant's raid and leaves the pair at war, not at peace. Peace needs a separate
// setTreaty call.
void Game::stopRaid(int raider, int target)
{
    Covenant* A = getCovenant(raider);
    Covenant* B = getCovenant(target);
    if (!A || !B || A == B)
        return;
    // Cleared before the checks, so the record goes even if a covenant has been eliminated or the
    // treaty has already changed. It must also come before the setTreaty call below, which would
    // otherwise turn the war back into a raid.
    A->setRaidingCovenant(-1);
    if (!isActive(A) || !isActive(B) || A->getTreaty(target) != kCovenantTreatyRaid)
        return;
    const String nameA = getCovenantName(raider);
    const String nameB = getCovenantName(target);
    sendMessageToAll(Translation::makeToken("XHasStoppedRaidingY", "%s %s", nameA.c_str(), nameB.c_str()), kNewsKind);
    // If the target is raiding in return, the treaty stays a raid until that one stops as well.
    if (B->getRaidingCovenant() != raider)
        setTreaty(raider, target, kCovenantTreatyWar, true);
    B->onQuestEvent();
    // The treaty change and the quest event can set off further changes, so both covenants are
    // checked again before the chat speaks of them.
    if (!isActive(A) || !isActive(B))
        return;
    const ChatDialogType chat = A->playerControlled()   ? kChatDialogTypeCovenantDefendedPlayerRaid
                                : B->playerControlled() ? kChatDialogTypePlayerDefendedRaid
                                                        : kChatDialogTypeCovenantDefendedRaid;
    triggerNpcChat(chat, Translation::formatArgs("%s %s", nameB.c_str(), nameA.c_str()), kNpcTypeNone);
}

// Cancels out what both sides pay in the same resource. Offering 100 and 50 against receiving 120
// has 120 in common: the first item drops to 0, the second to 30, and the received one to 0.
// Emptied items stay in the list, and negative values count as zero and are left alone. The two
// side constants serve as array indexes, so they must be 0 and 1.
void Game::netOutPayments(Array<TradeItem>& items, int type)
{
    int totals[2] = {0, 0};
    for (const TradeItem& item : items)
        if (item.type == type && (item.side == kTradeSideOffering || item.side == kTradeSideReceiving))
            totals[item.side] += std::max(0, item.value);
    const int common = std::min(totals[0], totals[1]);
    for (int side = 0; side < 2; ++side) {
        int left = common;
        for (TradeItem& item : items) {
            if (left <= 0)
                break;
            if (item.type != type || item.side != side)
                continue;
            const int taken = std::min(left, std::max(0, item.value));
            item.value -= taken;
            left -= taken;
        }
    }
}

// Carries out an agreed trade. It does not call canPayOffer; applyTradeItem limits each payment to
// what the giver holds at that moment.
void Game::executeTrade(const TradeOffer& offer, int a, int b)
{
    Covenant* A = getCovenant(a);
    Covenant* B = getCovenant(b);
    if (!isActive(A) || !isActive(B) || A == B)
        return;
    // The quests hear of the trade before anything changes hands; one done by
    // it may delete quests, so each slot is read in its turn.
    for (int i = 0; i < getNumQuests(); ++i)
        if (Quest* quest = getQuest(i))
            quest->onCovenantTrade(offer, A);
    // The quests have seen the full offer; from here on, the covenants and the items use this
    // netted copy.
    TradeOffer netted = offer;
    netOutPayments(netted.items, kTradeTypeInfluence);
    netOutPayments(netted.items, kTradeTypeGold);
    netOutPayments(netted.items, kTradeTypeCrystals);

    A->onTradeExecuted(netted, kTradeSideOffering, b);
    B->onTradeExecuted(netted, kTradeSideReceiving, a);
    notifyTradeDone(netted, a, b);

    // Items change treaties, and a covenant can fall while they apply: each
    // one looks its covenants up again.
    for (const TradeItem& item : netted.items) {
        // An item marked for both sides is not an offering, so b counts as its giver. That matters
        // for agreements, where some terms bind only the giver.
        const bool offered = item.side == kTradeSideOffering;
        applyTradeItem(item, netted, a, b, offered ? a : b, offered ? b : a);
    }
}

void Game::applyTradeItem(const TradeItem& item, const TradeOffer& offer, int a, int b, int giverIndex,
                          int receiverIndex)
{
    (void)offer;
    Covenant* A = getCovenant(a);
    Covenant* B = getCovenant(b);
    Covenant* giver = getCovenant(giverIndex);
    Covenant* receiver = getCovenant(receiverIndex);
    if (!A || !B || !giver || !receiver)
        return;
    // The receiver gets only what the giver had: an offer above its holding
    // must not make resources out of nothing.
    const int value = std::max(0, item.value);
    switch (item.type) {
    case kTradeTypeInfluence: {
        const int moved = std::min(value, std::max(0, giver->getInfluence()));
        // With 80 influence held and 100 promised, 80 moves. The limit uses the current holding,
        // so earlier items of the same trade count too.
        CovenantInfluence::transfer(giver->getInfluenceParts(), receiver->getInfluenceParts(), moved);
        break;
    }
    case kTradeTypeCrystals: {
        const int moved = std::min(value, std::max(0, giver->getMoney()));
        giver->addMoney(-moved);
        receiver->addMoney(moved);
        break;
    }
    case kTradeTypeGold: {
        const int moved = std::min(value, std::max(0, giver->getHeroGold()));
        giver->takeHeroGold(moved);
        receiver->addHeroGold(moved);
        break;
    }
    case kTradeTypeItem: {
        const int bag = item.getLow();
        const int slot = item.getHigh();
        Item* goods = giver->getTradeItem(bag, slot);
        if (!goods)
            break;
        // Taken from the giver before it is handed over, so the item never sits with two owners.
        // If giveItem refuses it, nobody holds it any more and it is deleted here.
        giver->removeTradeItem(bag, slot);
        // An AI receiver sells what it has no place for: handing the item back
        // too would pay for it twice.
        if (!receiver->giveItem(goods))
            delete goods;
        break;
    }
    case kTradeTypePeace:
    case kTradeTypeNonAggressionPact:
    case kTradeTypeMutualProtectionPact:
    // The covenants are passed in reverse, so b takes the first place in the treaty messages and a
    // the second.
    case kTradeTypeAlliance: setTreaty(b, a, treatyOfTradeType(item.type), false); break;
    case kTradeTypeTradeRoute:
        if (item.value >= 0 && item.value < kTradeRouteCount)
            setTradeRoute(a, b, static_cast<TradeRoute>(item.value), false);
        break;
    case kTradeTypeAdventure: A->joinSharedAdventure(b); break;
    case kTradeTypeAgreement: {
        // An agreement packs two numbers into its value: the low part is the kind of deal, the
        // high part the covenant it is aimed at.
        const int third = item.getHigh();
        Covenant* T = getCovenant(third);
        if (!T)
            break;
        switch (item.getLow()) {
        case kCovenantTreatyWar:
            for (Covenant* side : {A, B})
                if (const CovenantDefinition* d = side->getDefinition())
                    side->setRelation(third, std::min(side->getRelation(third), d->agreementWarMaxRelation));
            setTreaty(a, third, kCovenantTreatyWar, false);
            // May find nothing left to do: if b is a's ally, the war just declared can already
            // have brought b in.
            setTreaty(b, third, kCovenantTreatyWar, false);
            break;
        case kCovenantTreatyRaid:
            A->joinRaid(b, third);
            B->joinRaid(a, third);
            break;
        case kCovenantTreatyPeace: {
            if (const CovenantDefinition* d = giver->getDefinition())
                giver->setRelation(third, std::max(giver->getRelation(third), d->agreementPeaceMinRelation));
            TradeOffer proposal;
            proposal.kind = kTradeOfferTrade;
            proposal.spare = 1;
            proposal.items.push_back(TradeItem{kTradeSideBoth, kTradeTypePeace, 0});
            giver->sendTradeOffer(third, proposal);
            break;
        }
        case kCovenantTreatyBreakTreaty: setTreaty(giverIndex, third, kCovenantTreatyPeace, false); break;
        case kCovenantTreatyBreakTradeRoute: setTradeRoute(giverIndex, third, kTradeRouteNone, false); break;
        default: break;
        }
        break;
    }
    default: break;
    }
}

// Goes to every active covenant, the two partners included, unlike notifyTradeDone.
void Game::notifyTreatyBroken(int a, int b, CovenantTreaty old)
{
    for (int i = 0; i < covenants_.count(); ++i)
        if (Covenant* c = getCovenant(i); isActive(c))
            c->onTreatyCancelled(a, b, old);
}

void Game::notifyTradeRouteCancelled(int a, int b, TradeRoute old)
{
    for (int i = 0; i < covenants_.count(); ++i)
        if (Covenant* c = getCovenant(i); isActive(c))
            c->onTradeRouteCancelled(a, b, old);
}

void Game::notifyTradeDone(const TradeOffer& offer, int a, int b)
{
    // The two traders are left out because executeTrade has already told them through
    // onTradeExecuted.
    for (int i = 0; i < covenants_.count(); ++i)
        if (Covenant* c = getCovenant(i); isActive(c) && i != a && i != b)
            c->onTradeBetween(offer, a, b);
}

void Game::makePeaceWithAll(int index)
{
    // Calls the covenant's own setTreaty, not the Game's, so no message is sent, no break is
    // notified and forgetCovenant is not called.
    forEachPair(*this, index, [](Covenant& covenant, int other) { covenant.setTreaty(other, kCovenantTreatyPeace); });
}

void Game::clearTradeRoutesWithAll(int index)
{
    forEachPair(*this, index, [](Covenant& covenant, int other) { covenant.setTradeRoute(other, kTradeRouteNone); });
}

// Checks an offer without changing anything. Payments are added up per giver and compared at the
// end, so several small items cannot together exceed a holding that each would fit alone. The sums
// are taken before netting, so a side must hold the full amount it offers even if it gets some
// back.
bool Game::canPayOffer(const TradeOffer& offer, int a, int b) const
{
    Covenant* A = getCovenant(a);
    Covenant* B = getCovenant(b);
    if (!isActive(A) || !isActive(B) || A == B || offer.items.count() > kMaxTradeItems)
        return false;
    // What each side gives: [side][gold, crystals, influence].
    int64_t owed[2][3] = {};
    for (int i = 0; i < offer.items.count(); ++i) {
        const TradeItem& item = offer.items[static_cast<size_t>(i)];
        // A negative value is refused for every kind of item, since it would lower the sum owed
        // and hide another payment.
        if (item.side < kTradeSideOffering || item.side > kTradeSideBoth || item.value < 0)
            return false;
        const int giverSide = item.side == kTradeSideOffering ? 0 : 1;
        Covenant* giver = giverSide == 0 ? A : B;
        switch (item.type) {
        case kTradeTypeGold: owed[giverSide][0] += item.value; break;
        case kTradeTypeCrystals: owed[giverSide][1] += item.value; break;
        case kTradeTypeInfluence: owed[giverSide][2] += item.value; break;
        case kTradeTypeItem: {
            if (!giver->getTradeItem(item.getLow(), item.getHigh()))
                return false;
            // One item cannot be given twice.
            for (int j = 0; j < i; ++j) {
                const TradeItem& earlier = offer.items[static_cast<size_t>(j)];
                // The value holds both bag and slot, so equal values from the same giver mean the
                // same item. The same value from the other side refers to that side's own bags and
                // is allowed.
                if (earlier.type == kTradeTypeItem && earlier.value == item.value &&
                    (earlier.side == kTradeSideOffering) == (giverSide == 0))
                    return false;
            }
            break;
        }
        case kTradeTypeTradeRoute:
            // An offer must name a real route size; ending a route is done through an agreement
            // instead.
            if (item.value <= kTradeRouteNone || item.value >= kTradeRouteCount)
                return false;
            break;
        case kTradeTypeAgreement: {
            const int third = item.getHigh();
            // The target must exist and be a third party, as neither trader can be the object of
            // their own agreement.
            if (third == a || third == b || !getCovenant(third))
                return false;
            break;
        }
        case kTradeTypePeace:
        case kTradeTypeNonAggressionPact:
        case kTradeTypeMutualProtectionPact:
        case kTradeTypeAlliance:
        case kTradeTypeAdventure: break;
        default: return false;
        }
    }
    for (int side = 0; side < 2; ++side) {
        Covenant* giver = side == 0 ? A : B;
        if (owed[side][0] > std::max(0, giver->getHeroGold()) || owed[side][1] > std::max(0, giver->getMoney()) ||
            owed[side][2] > std::max(0, giver->getInfluence()))
            return false;
    }
    return true;
}

void Game::announceTradeAnswer(int offerer, int answerer, const TradeOffer& offer, bool accepted)
{
    // Only a proposal made for real is news; requests and appraisals are not.
    if (!accepted && offer.kind == kTradeOfferTrade)
        announcePeaceRejected(offerer, answerer, offer, false);
}
