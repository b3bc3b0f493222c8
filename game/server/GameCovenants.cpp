// The Game's covenant registry and lookups, the covenant news, and the victory:
// the win tests of the step, the confirmation, the allied offer, the loss and
// the world-conquered sequence with its reward chests.
#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "game/actors/ActorCovenant.h"
#include "game/actors/Chest.h"
#include "game/actors/Covenant.h"
#include "game/actors/Player.h"
#include "game/actors/PlayerCovenant.h"
#include "game/defs/CovenantDefinition.h"
#include "game/defs/GameDefinitions.h"
#include "game/quests/Quest.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/server/Game.h"
#include "game/server/ServerLink.h"
#include "game/server/SpawnSystem.h"

namespace {

// Message kinds passed to sendMessage and sendMessageToAll. sendCovenantMessage turns its relative
// kinds 0 and 1 into one of the first two.
constexpr int kFavourableKind = 2;
constexpr int kNewsKind = 3;
constexpr int kChatKind = 7;
// The hall where the conquerors' chest stands.
const Position kConquestChestSpot(0, Vector2(1944.0f, 2016.0f));
// A destroyed covenant's chest stands this many rings around its base at most.
constexpr int kDestroyedChestRings = 4;
// Chests face this way when placed as bonus chests.
constexpr int kBonusChestDirection = 5;

// Accepts null, so callers can pass an empty registry slot or a failed lookup without a test of
// their own.
bool isActive(const Covenant* covenant) { return covenant && !covenant->isEliminated(); }

} // namespace

// ---------------------------------------------------------------- registry

void Game::addCovenant(Covenant* covenant)
{
    if (!covenant)
        return;
    // A player covenant takes up the influence its departed predecessor left.
    if (covenant->playerControlled() && hasDepartedInfluence_) {
        // The stored influence is handed over once: clearing the flag below keeps a second player
        // covenant from receiving the same parts.
        covenant->getInfluenceParts().copyFrom(departedInfluence_);
        hasDepartedInfluence_ = false;
    }
    // The slot a departed player's covenant left is taken again, so that
    // players coming and going never use up the covenant indices.
    const int free = covenants_.find(nullptr);
    // The covenant must know its own index, because treaties, names and messages refer to
    // covenants by it. With five slots and slot 3 empty, the newcomer becomes index 3 and the
    // count stays 5.
    if (free >= 0) {
        covenant->setOwnIndex(free);
        covenants_[static_cast<size_t>(free)] = covenant;
        return;
    }
    covenant->setOwnIndex(covenants_.count());
    covenants_.push_back(covenant);
}

String Game::getCovenantName(int index) const
{
    return gGameDefinitions ? gGameDefinitions->getCovenantLabel(getCovenant(index)) : String();
}

Covenant* Game::getPlayerCovenant(int player) const
{
    const Player* p = getPlayer(player);
    return p ? p->getCovenant() : nullptr;
}

bool Game::isPlayerCovenant(const Covenant* covenant) const
{
    // Without this test, null would match the first player who has no covenant.
    if (!covenant)
        return false;
    for (const Player* player : players_)
        if (player && player->getCovenant() == covenant)
            return true;
    return false;
}

bool Game::isPlayerDealingWithCovenant(const Covenant* covenant) const
{
    if (!covenant)
        return false;
    for (const Player* player : players_)
        if (player && player->getInteractionCovenant() == covenant)
            return true;
    return false;
}

Covenant* Game::getStrongestCovenant() const
{
    // Only active covenants compete. The comparison is strict, so on equal power the lower index
    // wins: with 100 at index 0 and 100 at index 4, index 0 is returned. The victory tests depend
    // on this result, so a player's covenant that merely ties with an earlier one does not count
    // as the strongest.
    Covenant* strongest = nullptr;
    for (Covenant* covenant : covenants_)
        if (isActive(covenant) && (!strongest || covenant->getTotalPower() > strongest->getTotalPower()))
            strongest = covenant;
    return strongest;
}

Covenant* Game::getRandomActiveCovenant() const
{
    // Active covenants are gathered first so that each has the same chance however many empty or
    // eliminated slots lie between them. The empty case returns before a random index is drawn.
    Array<Covenant*> active;
    for (Covenant* covenant : covenants_)
        if (isActive(covenant))
            active.push_back(covenant);
    if (active.empty())
        return nullptr;
    return active[static_cast<size_t>(RandomSystem::randomInt(active.count()))];
}

int Game::getAverageCovenantValue(int stat) const
{
    // The range is checked before the cast to CovenantStat below, and an unknown stat yields 0.
    if (stat < 0 || stat >= kCovenantStatCount)
        return 0;
    // The sum is 64 bits wide so that adding several large int values cannot overflow. The
    // division drops the fraction: 10, 10 and 5 give 25 / 3 = 8. With no active covenant the
    // result is 0 instead of a division by zero.
    int64_t sum = 0;
    int count = 0;
    for (const Covenant* covenant : covenants_) {
        if (!isActive(covenant))
            continue;
        // Absolute influence is read from the covenant itself, every other stat from its stats
        // object.
        sum += stat == kCovenantStatAbsoluteInfluence ? covenant->getInfluence()
                                                      : covenant->getStats().get(static_cast<CovenantStat>(stat));
        ++count;
    }
    return count ? static_cast<int>(sum / count) : 0;
}

void Game::endAllCovenants()
{
    // Relies on the AI covenants holding the indices below aiCovenantCount_, so a player's
    // covenant beyond them is left untouched. The null destroyer means nobody is credited with the
    // destruction.
    for (int i = 0; i < aiCovenantCount_; ++i) {
        if (Covenant* covenant = getCovenant(i)) {
            covenant->destroyCovenant(nullptr, false, false);
            covenant->setEliminated(true);
        }
    }
}

void Game::notifyCovenantsOfKill(Entity* victim, Entity* killer)
{
    // A death is passed on only if the victim or the killer belongs to a covenant; then every
    // registered covenant hears of it, including those not involved.
    if (!(victim && victim->getCovenant()) && !(killer && killer->getCovenant()))
        return;
    for (int i = 0; i < covenants_.count(); ++i)
        if (Covenant* covenant = getCovenant(i))
            covenant->onEntityKilled(victim, killer);
}

// The killer comes first here, while the quest and covenant handlers called below take the victim
// first. Both are Entity pointers, so the compiler would not notice a swap.
void Game::onMonsterKilled(Entity* killer, Entity* victim)
{
    // Every game quest hears of the death before the AI covenants. A quest may
    // delete itself or add others meanwhile; those added hear of later deaths.
    const int quests = quests_.count();
    for (int i = 0; i < quests; ++i)
        if (Quest* quest = getQuest(i))
            quest->onEntityKilled(victim, killer);
    // The cast gives null for empty slots and for covenants of other types, so both are skipped.
    for (int i = 0; i < covenants_.count(); ++i)
        if (auto* covenant = dynamic_cast<ActorCovenant*>(getCovenant(i)))
            covenant->onKilledThreateningMonster(victim, killer);
}

// ---------------------------------------------------------------- news

void Game::sendCovenantMessage(const String& text, int kind, int covenant)
{
    // The filter sees the kind the caller gave, before 0 and 1 are translated.
    if (!isMessageKindAllowed(kind))
        return;
    Covenant* own = getPlayerCovenant(0);
    if (!own)
        return;
    // Kinds 0 and 1 are judged from the side of player 0's covenant, though the text goes to
    // everyone. News about that covenant itself is favourable for both kinds; news about one of
    // its allies is favourable only for kind 1.
    if (kind == 0 || kind == 1) {
        const bool ours = own->getOwnIndex() == covenant || (kind == 1 && own->isAllied(covenant));
        sendMessageToAll(text, ours ? kFavourableKind : kNewsKind);
        return;
    }
    sendMessageToAll(text, kind);
}

void Game::announcePeaceRejected(int proposer, int rejecter, const TradeOffer& offer, bool quiet)
{
    if (quiet || !isActive(getCovenant(proposer)) || !isActive(getCovenant(rejecter)))
        return;
    // A peace proposal holds the one item of peace that binds both sides.
    bool peace = false;
    for (const TradeItem& item : offer.items)
        if (item.type == kTradeTypePeace)
            peace = true;
    if (!peace)
        return;
    sendMessageToAll(Translation::makeToken("XRejectsPeaceTreatyFromY", "%s %s", getCovenantName(rejecter).c_str(),
                                            getCovenantName(proposer).c_str()),
                     kNewsKind);
}

void Game::announceLifestoneDanger(int covenant, float fraction)
{
    if (!isActive(getCovenant(covenant)))
        return;
    const char* format = nullptr;
    // The limits are exclusive: 0.2 reports danger, 0.25 reports a threat, and 0.5 or more sends
    // nothing.
    if (fraction < 0.25f)
        format = "%s $$CovenantsLifestoneInDanger$$";
    else if (fraction < 0.5f)
        format = "%s $$CovenantsLifestoneIsThreatened$$";
    if (format)
        sendMessageToAll(String::format(format, getCovenantName(covenant).c_str()), kNewsKind);
}

Chest* Game::placeRewardChest(const char* entry, int chestLevel, const Position& centre, int rings)
{
    // A level below 1 means no reward. Callers can pass a computed level unchecked and must be
    // ready for null.
    if (chestLevel < 1 || !gSpawnSystem)
        return nullptr;
    Chest* chest =
        gSpawnSystem->createChest(centre.level, gDatabase ? gDatabase->findEntry(entry) : nullptr, chestLevel);
    if (!chest)
        return nullptr;
    // The spot starts as the centre, so the chest still has a valid position if the search leaves
    // it unchanged.
    Position spot = centre;
    findFreePosition(centre, rings, spot, chest, false, false, true, 0);
    chest->setPosition(spot);
    chest->setMovePosition(spot);
    chest->setDirection(kBonusChestDirection);
    chest->setBonusChest(true);
    // A negative result means the chest was not taken in, so it is still owned here and has to be
    // deleted. Once it is added, the returned pointer is only for reference and callers must not
    // delete it.
    if (addEntity(chest) < 0) {
        delete chest;
        return nullptr;
    }
    return chest;
}

// Announces a covenant's fall and pays the destroyer; it does not mark the covenant as eliminated.
// It has to run while the covenant still counts as active, since otherwise the first test returns
// with neither news nor reward.
void Game::destroyCovenant(Covenant* destroyed, Covenant* destroyer)
{
    if (!isActive(destroyed) || destroyed == destroyer)
        return;
    const String name = getCovenantName(destroyed->getOwnIndex());
    if (!destroyer) {
        sendMessageToAll(Translation::makeToken("XDestroyedByMonsters", "%s", name.c_str()), kNewsKind);
        triggerNpcChat(kChatDialogTypeMonstersDestroyedCovenant, Translation::formatArgs("%s", name.c_str()),
                       kNpcTypeNone);
        return;
    }
    const String destroyerName = getCovenantName(destroyer->getOwnIndex());
    // Influence is gained before the hero and chest level are looked at, so the destroyer gets it
    // even when no chest follows.
    const int gain = destroyer->getInfluenceParts().gainFromDestroyedCovenant(
        destroyed->getInfluenceParts(), destroyer->getMultiplier(kCovenantMultiplierTypeInfluence));
    sendMessageToAll(Translation::makeToken("XDestroysYGainsZInfluence", "%s %s %s", destroyerName.c_str(),
                                            name.c_str(), Translation::formatNumber(gain).c_str()),
                     kNewsKind);

    const Sentient* hero = destroyed->getHero();
    if (!hero || !gGameDefinitions)
        return;
    // The chest follows the level of the fallen hero: a level 20 hero with a bonus of 2 gives a
    // level 22 chest. A negative bonus can push the result below 1, which ends the reward here.
    const int chestLevel = hero->getStat(kCharacterStatLevel) + gGameDefinitions->getRewardChestLevelBonus();
    if (chestLevel < 1)
        return;
    if (!destroyer->playerControlled()) {
        triggerNpcChat(kChatDialogTypeCovenantDestroyedCovenant,
                       Translation::formatArgs("%s %s", destroyerName.c_str(), name.c_str()), kNpcTypeNone);
        // The AI opens its chest by simulation.
        auto* ai = dynamic_cast<ActorCovenant*>(destroyer);
        DatabaseEntry* entry = gDatabase ? gDatabase->findEntry("ChestRewardSmall") : nullptr;
        // This is the world level of the fallen covenant's position, not to be confused with
        // chestLevel.
        const int level = destroyed->getPosition().level;
        if (Chest* chest =
                ai && entry && gSpawnSystem ? gSpawnSystem->createChest(level, entry, chestLevel) : nullptr) {
            // This chest is never added as an entity, so it remains owned here and is deleted as
            // soon as it has been opened.
            ai->openChestForCovenant(chest, nullptr, level);
            delete chest;
        }
        return;
    }
    if (!placeRewardChest("ChestRewardSmall", chestLevel, destroyed->getPosition(), kDestroyedChestRings))
        return;
    sendMessage(destroyer->getHero(),
                Translation::makeToken("RewardChestAvailableInHouse", "%d %s%s", chestLevel, name.c_str(),
                                       Translation::getPossessiveEnding(destroyed->getName()).c_str()),
                kNewsKind);
    triggerNpcChat(kChatDialogTypePlayerDestroyedCovenant, Translation::formatArgs("%s", name.c_str()), kNpcTypeNone);
}

// ---------------------------------------------------------------- victory

namespace {

// The worlds a player's covenant won and lost travel in its state section.
void countWorld(Covenant* covenant, CovenantFunStat stat)
{
    // Covenants of other types keep no such count, and null is ignored by the cast.
    if (auto* own = dynamic_cast<PlayerCovenant*>(covenant))
        own->getCovenantStats().add(stat, 1);
}

} // namespace

void Game::conquerWorld(bool soleVictory)
{
    // Set before anything else so that updateVictory neither declares a second win nor records a
    // loss afterwards.
    gameOver_ = true;
    const bool usingCovenants = gGameDefinitions && gGameDefinitions->getUsingCovenants();
    for (int p = 0; p < players_.count(); ++p) {
        Player* player = getPlayer(p);
        if (!player)
            continue;
        if (!usingCovenants) {
            player->winAdventure();
            continue;
        }
        // A player without a covenant gets nothing, but the others still do.
        Covenant* own = player->getCovenant();
        if (!own)
            continue;
        // Runs once for each player who has a covenant, so with several players it meets covenants
        // that are already eliminated.
        endAllCovenants();
        countWorld(own, soleVictory ? kCovenantFunStatWorldsConquered : kCovenantFunStatWorldsAllyWin);
        // Eliminated covenants are counted on purpose, since the call above has just ended the AI
        // ones. With others at levels 12 and 9 and a bonus of 2, the chest has level 14.
        int highest = 0;
        for (const Covenant* other : covenants_)
            if (other && other != own)
                highest = std::max(highest, other->getLevel());
        const int chestLevel = highest + gGameDefinitions->getRewardChestLevelBonus();
        const Chest* chest = placeRewardChest(soleVictory ? "ChestRewardLarge" : "ChestRewardMedium", chestLevel,
                                              kConquestChestSpot, gGameDefinitions->getBlockCellWidth());
        sendMessage(player, "$$YouHaveConqueredThisWorld$$", kFavourableKind);
        // The chest is announced only if it was really placed; the win itself does not depend on
        // it.
        if (chest)
            sendMessage(player, Translation::makeToken("RewardChestAvailable", "%d", chestLevel), kNewsKind);
        player->winAdventure();
    }
}

void Game::confirmVictory()
{
    // The waiting state is cleared before the world is conquered, so updateVictory cannot confirm
    // the same win again in a later step.
    winConfirmationTimer_.stop();
    awaitingWinConfirmation_ = false;
    winConfirmed_ = true;
    conquerWorld(true);
}

// Records one player's agreement to a win that updateVictory has put on hold. The first agreement
// starts the countdown if others are still undecided. The win is then confirmed either here, when
// the last player agrees, or by updateVictory once the time has run out.
void Game::confirmWin(Player* player)
{
    if (!awaitingWinConfirmation_ || !player)
        return;
    player->setConfirmedWin(true);
    bool all = true;
    for (const Player* p : players_)
        if (p && !p->hasConfirmedWin())
            all = false;
    if (all || winConfirmationTimer_.isExpired()) {
        confirmVictory();
        return;
    }
    // Later agreements must not restart the countdown or announce it again.
    if (winConfirmationTimer_.isActive())
        return;
    const float seconds = gGameDefinitions ? gGameDefinitions->getWinConfirmTime() : 0.0f;
    winConfirmationTimer_.start(seconds);
    const String name = gServerLink ? gServerLink->getPlayerName(player) : String();
    sendMessageToAll(Translation::makeToken("WinConfirmTimerStarted", "%s %d", name.c_str(), static_cast<int>(seconds)),
                     kChatKind);
}

void Game::alliedVictoryAccept()
{
    if (!alliedVictoryOffered_)
        return;
    // Withdrawn first, so that the same offer cannot be accepted twice or rejected afterwards.
    alliedVictoryOffered_ = false;
    conquerWorld(false);
}

void Game::alliedVictoryReject(Player* player)
{
    Covenant* own = player ? player->getCovenant() : nullptr;
    if (!alliedVictoryOffered_ || !own)
        return;
    alliedVictoryOffered_ = false;
    const int ownIndex = own->getOwnIndex();
    // Refusing the shared victory means war with every active AI covenant, allied or not. This
    // also breaks the alliance that isAllianceVictory looks for, which would otherwise renew the
    // offer at the next updateVictory.
    for (int i = 0; i < aiCovenantCount_; ++i) {
        Covenant* covenant = getCovenant(i);
        if (!isActive(covenant) || covenant == own)
            continue;
        setTreaty(i, ownIndex, kCovenantTreatyWar, false);
        // The relation is moved along with the treaty, so that the covenant's attitude matches the
        // war just declared.
        if (const CovenantDefinition* d = covenant->getDefinition())
            covenant->setRelation(ownIndex, d->maxWarRelation);
    }
}

// The conditions add up: when both are switched on, all AI covenants must be out and the quests
// must be solved as well.
bool Game::isWinConditionMet() const
{
    if (!running_ || !gGameDefinitions)
        return false;
    if (gGameDefinitions->getWinConditionCovenantsEliminated())
        for (int i = 0; i < aiCovenantCount_; ++i)
            if (isActive(getCovenant(i)))
                return false;
    if (!gGameDefinitions->getWinConditionAllQuestsSolved())
        return true;
    const Player* player = getLocalPlayer();
    if (!player || quests_.empty())
        return false;
    // At least one active quest must be held, otherwise a player with empty slots would win at
    // once. A finished quest beside an unfinished optional one passes; an unfinished quest that is
    // not optional fails.
    bool holdsOne = false;
    for (int slot = 0; slot < Player::kNumQuestSlots; ++slot) {
        const Quest* quest = player->getQuest(slot);
        // An empty slot holds no quest (and would read as complete).
        if (!quest || !quest->isActive())
            continue;
        holdsOne = true;
        if (!quest->isComplete() && !(quest->definition && quest->definition->optional))
            return false;
    }
    return holdsOne;
}

// True when all other active covenants are allied with one centre, either player 0's covenant or
// the strongest one. The others need not be allied with each other. With no other active covenant
// left, the test passes for the player's own covenant.
bool Game::isAllianceVictory() const
{
    if (!getLocalPlayer())
        return false;
    Covenant* own = getPlayerCovenant(0);
    if (!isActive(own))
        return false;
    const auto allAlliedWith = [this](Covenant* centre) {
        for (int i = 0; i < covenants_.count(); ++i) {
            Covenant* other = getCovenant(i);
            if (isActive(other) && other != centre &&
                other->getTreaty(centre->getOwnIndex()) != kCovenantTreatyAlliance)
                return false;
        }
        return true;
    };
    if (allAlliedWith(own))
        return true;
    Covenant* strongest = getStrongestCovenant();
    return strongest && strongest != own && allAlliedWith(strongest);
}

// Holds only after a loss: a won game also sets gameOver_, but leaves the local player's covenant
// standing.
bool Game::isPaused() const
{
    const Player* local = getLocalPlayer();
    const Covenant* own = local ? local->getCovenant() : nullptr;
    return running_ && gameOver_ && own && own->isEliminated();
}

// Runs the victory checks of one step in a fixed order: win, pending confirmation, allied offer,
// loss. Winning sets gameOver_, which shuts out the later offer and loss checks, so a win takes
// precedence over a loss found in the same step.
void Game::updateVictory()
{
    Covenant* own = getPlayerCovenant(0);
    // A world nobody has entered yet is nobody's to win: its first steps run while the first player still joins.
    const bool anyPlayer = std::any_of(players_.begin(), players_.end(), [](const Player* p) { return p; });
    // While an allied offer is open, no win is tested until the player has accepted or rejected
    // it.
    if (!gameOver_ && !alliedVictoryOffered_ && anyPlayer) {
        // An alliance counts as a full win only if player 0's covenant is the strongest. If an
        // ally is stronger, the offer further down applies instead.
        const bool won = isWinConditionMet() || (isAllianceVictory() && own && getStrongestCovenant() == own);
        if (won) {
            if (!(gGameDefinitions && gGameDefinitions->getConfirmWin()) || winConfirmed_)
                conquerWorld(true);
            else
                awaitingWinConfirmation_ = true;
        }
    }
    // Checked in every step because the countdown can run out without another call to confirmWin.
    // With two of three players agreed, the win waits for the third or for the timer.
    if (awaitingWinConfirmation_) {
        bool all = true;
        for (const Player* p : players_)
            if (p && !p->hasConfirmedWin())
                all = false;
        if (winConfirmationTimer_.isExpired() || all)
            confirmVictory();
    }
    if (!alliedVictoryOffered_ && !gameOver_ && isAllianceVictory() && getStrongestCovenant() != own)
        alliedVictoryOffered_ = true;
    const Player* local = getLocalPlayer();
    Covenant* localCovenant = local ? local->getCovenant() : nullptr;
    if (localCovenant && localCovenant->isEliminated() && !gameOver_) {
        // Besides ending the game, the flag ensures that the lost world is counted once and not
        // again in each following step.
        gameOver_ = true;
        countWorld(localCovenant, kCovenantFunStatWorldsLost);
    }
}
