// What the player's clicks and the interface ask of an entity: the small
// predicates, the click action, the tooltip and whether it reacts to the
// mouse at all.
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/StatusEffectClient.h"
#include "engine/core/ColorSystem.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/Money.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "ui/UISystem.h"

namespace {

constexpr int kHintColour = 8;
constexpr int kPopColour = 145;
constexpr int kWhiteColour = 0;
constexpr int kPlayerStealthFlag = 10;
constexpr int kRescueStateBit = 9;
constexpr int kRaritySet = 5, kRarityArtifact = 7;

PlayerClient* localPlayer() { return gGameClient ? gGameClient->getPlayer() : nullptr; }

// With no UI system yet, tips count as switched on, so hint lines are still built.
bool simpleTips() { return !gUISystem || gUISystem->isShowSimpleTips(); }

// A true result also proves that gClientSystem is set, which getHoverText relies on when it calls
// appendPlayerLabel without a check of its own.
bool isNetworkPlayer(const EntityClient* e)
{
    return gClientSystem && gClientSystem->isNetworkPlayer(e->getEntityNumber());
}

bool isLocalPlayerEntity(const EntityClient* e)
{
    // A player entity number of -1 means there is no player entity; testing it first keeps an
    // entity numbered -1 from passing as the player.
    return gGameClient && gGameClient->getPlayerEntityNumber() != -1 &&
           e->getEntityNumber() == gGameClient->getPlayerEntityNumber();
}

// A null entry yields an empty string, so getHoverText can follow getBase() links and pass on the
// last result unchecked.
String entryText(const DatabaseEntry* entry, const char* key) { return entry ? entry->getString(key) : String(); }

String levelName(const Position& p) { return gWorld ? gWorld->getPositionLevelName(p) : String(); }

// Hint lines in the hint colour, back to the colour before; none when asked for none.
void appendHints(String& text, bool noHints, const String& lines)
{
    if (noHints || !simpleTips())
        return;
    text += ColorSystem::getColorCode(kHintColour);
    text += lines;
    text += ColorSystem::getColorCode(kPopColour);
}

bool samePlace(const Position& a, const Position& b) { return a.level == b.level && a.x == b.x && a.y == b.y; }

} // namespace

bool EntityClient::hasQuestToComplete() const
{
    const PlayerClient* player = localPlayer();
    // A rescue, delivery or escort target counts its quests like anyone else.
    return player && player->hasCompletedQuestForAny(quests_);
}

// Two independent ways in: the rescue flag counts only once the entity is fully opaque, while the
// state bit counts at any alpha.
bool EntityClient::isRescueTarget() const { return (canBeRescued_ && getAlpha() >= 1.0f) || hasFlag(kRescueStateBit); }

// An index of -1 means no covenant, so an entity and a player who both lack one are not treated as
// fellow members.
bool EntityClient::isInPlayerCovenant() const
{
    const int own = gGameClient ? gGameClient->getPlayerCovenantIndex() : -1;
    return getCovenantIndex() != -1 && own != -1 && getCovenantIndex() == own;
}

bool EntityClient::isAtWarWithPlayer(CovenantBase* playerCovenant) const
{
    if (!playerCovenant || !gGameClient || getCovenantIndex() < 0)
        return false;
    CovenantClient* covenant = gGameClient->getCovenant(getCovenantIndex(), false);
    if (!covenant)
        return false;
    // The treaty is read from the entity's covenant towards the player's own index, and a raid
    // counts as hostile just like a war.
    const CovenantTreaty treaty = covenant->getTreaty(playerCovenant->getOwnIndex());
    return treaty == kCovenantTreatyWar || treaty == kCovenantTreatyRaid;
}

bool EntityClient::isUnderMouse() const
{
    const EntityClient* under = gGameClient ? gGameClient->getEntityUnderMouse() : nullptr;
    if (!under)
        return false;
    // Hovering the linked entity counts as hovering this one. The link is followed only from this
    // side, and entities are compared by number, not by pointer.
    const EntityClient* linked = getLinkedEntity();
    return under->getEntityNumber() == getEntityNumber() ||
           (linked && under->getEntityNumber() == linked->getEntityNumber());
}

// A secret entity does not light up under the mouse, but alwaysHighlighted_ overrides that.
bool EntityClient::isHighlighted() const { return alwaysHighlighted_ || (isUnderMouse() && !isSecret_); }

// The item must have finished its fall animation and be nearly opaque. The limit here is looser
// than the 1.0 used for rescue, delivery and escort: alpha 0.995 passes here and fails there.
bool EntityClient::isPickable() const { return isItemLike() && getAlpha() > 0.99f && !isPlayingAnimation("fall"); }

bool EntityClient::hasDamageBreakingEffect() const
{
    for (const StatusEffectClient* effect : statusEffects_)
        if (effect && effect->damageBreaks)
            return true;
    return false;
}

bool EntityClient::hasAvailableQuest() const
{
    const PlayerClient* player = localPlayer();
    if (getCovenantIndex() != -1 || !player || quests_.empty())
        return false;
    // One quest the player has not yet taken is enough: with quests 3 and 7 and only 3 taken, the
    // result is true because of 7. Entities in a covenant and empty quest lists were ruled out
    // above.
    for (int q : quests_)
        if (!player->hasQuestFromNpc(q))
            return true;
    return false;
}

float EntityClient::getMarkerAlpha() const
{
    // Written as a negated comparison so that a NaN alpha also gives 0. Beyond that the marker
    // does not fade with the entity; it takes one of two fixed strengths.
    if (!(getAlpha() > 0.0f))
        return 0.0f;
    return isItemLike() ? 0.75f : 1.0f;
}

// Having no covenant is enough on its own, so neutral entities pass whatever their quest flags and
// alpha say.
bool EntityClient::isFriendlyOrQuestTarget() const
{
    return isInPlayerCovenant() || isRescueTarget() || (canReceiveDelivery_ && getAlpha() >= 1.0f) ||
           (canBeEscorted_ && getAlpha() >= 1.0f) || getCovenantIndex() == -1;
}

bool EntityClient::acceptsForcedItem() const
{
    if (isItemLike() || isGate())
        return false;
    return isInPlayerCovenant() || (isNpc() && getCovenantIndex() == -1);
}

// Picks the action code for a click. The tests run from specific to general and the first match
// wins, so moving a block changes the result for entities with several flags. 0 means nothing
// happens, and 4 is the usual answer for a valid target that is out of reach. Forced matters only
// for attackable targets while the player has the stealth flag.
int EntityClient::getActionType(bool inReach, bool forced) const
{
    PlayerClient* player = localPlayer();
    const bool r = inReach;
    const DatabaseEntryType type = getType();
    if (isHidden())
        return 0;
    if (type == kDatabaseEntryTypeItem || type == kDatabaseEntryTypeMoney || type == kDatabaseEntryTypeQuestItem) {
        // Only true items must be pickable; money and quest items skip this test and can be
        // clicked while still falling or fading in.
        if (type == kDatabaseEntryTypeItem && !isPickable())
            return 0;
        return r ? 23 : 4;
    }
    if (type == kDatabaseEntryTypeChest) {
        if (!isUsable_)
            return 0;
        // Breaking a chest gives 2 at any distance, whereas opening one needs reach.
        if (canAttack_)
            return 2;
        return r ? 19 : 4;
    }
    // Stands below the item and chest blocks, so their result does not depend on isDead();
    // everything further down can assume a living target.
    if (isDead())
        return 0;
    // A vendor who is also a rescue target skips trading, so the NPC block below can offer the
    // rescue first. Trade needs both reach and a move speed above zero. A quest ready to complete
    // turns 22 into 25.
    if (isVendor_ && !isRescueTarget()) {
        if (!(getMoveSpeed() > 0.0f) || !r)
            return 4;
        return !givesQuests_ || !hasQuestToComplete() ? 22 : 25;
    }
    if (isNpc_) {
        // Tested before reach, so a hostile NPC gives 2 from any distance, while the peaceful
        // actions below first give 4.
        if (isAtWarWithPlayer(gGameClient ? gGameClient->getPlayerCovenant() : nullptr) || canAttack_)
            return 2;
        if (!r)
            return 4;
        if (isRescueTarget())
            return 26;
        if (canReceiveDelivery_ && getAlpha() >= 1.0f)
            return 27;
        if (canBeEscorted_ && getAlpha() >= 1.0f)
            return 28;
        // Reached by NPCs whose special role is not active yet. A delivery target at alpha 0.6
        // fails the test above and gets 0 here, instead of falling through to ordinary talk or
        // recruit codes.
        if (canBeRescued_ || canReceiveDelivery_ || canBeEscorted_)
            return 0;
        if (givesQuests_ && getCovenantIndex() == -1) {
            if (getMoveSpeed() > 0.0f)
                return hasQuestToComplete() ? 25 : 24;
            return 4;
        }
        // From here the code depends on covenant and party: own covenant gives 8 for a party
        // member and 9 otherwise, no covenant gives 5, and another covenant that is not at war
        // gives 7 or 6.
        if (isInPlayerCovenant()) {
            if (!player)
                return 0;
            return player->isPartyMember(this) ? 8 : 9;
        }
        if (getCovenantIndex() == -1)
            return 5;
        if (!player)
            return 6;
        return player->isPartyMember(this) ? 7 : 6;
    }
    if (isStash_)
        return r ? (isBookshelf_ ? 11 : 10) : 4;
    if (isPedestal_)
        return r ? (isInPlayerCovenant() ? 16 : 17) : 4;
    if (isNpcList_)
        return r ? 12 : 4;
    if (isGate_) {
        if (!r)
            return 4;
        if (isInPlayerCovenant())
            return 14;
        // The condition covers both halves of the or: without a player, or with a gate already
        // known at this level, the result is 19; only an unknown gate gives 18.
        return !player || player->isGateKnown(getPosition().level) ? 19 : 18;
    }
    if (type == kDatabaseEntryTypeTrap)
        return 0;
    // Quests come first, so an attackable entity with quests is talked to and not attacked. Next,
    // one that belongs to a covenant not at war with the player gives 17. Entities without a
    // covenant skip that test and can be attacked.
    if (canAttack_ && !isInPlayerCovenant()) {
        if (!quests_.empty())
            return r ? (hasQuestToComplete() ? 25 : 24) : 4;
        if (getCovenantIndex() != -1 && !isAtWarWithPlayer(gGameClient ? gGameClient->getPlayerCovenant() : nullptr))
            return r ? 17 : 4;
        if (!player || !player->hasFlag(kPlayerStealthFlag))
            return r ? 2 : 4;
        // With the stealth flag set, a plain click within reach gives 4, and only a forced one
        // attacks.
        return forced && r ? 2 : 4;
    }
    // Life stones outside the player's covenant that also have canAttack_ were already handled by
    // the block above, including its quest and treaty rules.
    if (isLifeStone_) {
        if (!r)
            return 4;
        return isInPlayerCovenant() ? 19 : 2;
    }
    if (isToggleUsable_) {
        if (!r)
            return 4;
        if (useOnlyWhenSolid_ && !isSolid())
            return 0;
        const EntityClient* npc = gGameClient ? gGameClient->getSelectedNpc() : nullptr;
        // Clicking the same object again while the player's effective action is still 20 gives 21;
        // any other click in reach gives 20.
        if (npc == this && player && player->getEffectiveAction() == 20)
            return 21;
        return 20;
    }
    if (!isSolid())
        return 0;
    // The player's own entity and network players are answered before the covenant test, so they
    // give 4 even when they share no covenant with the player.
    if (player && player->getEntityNumber() == getEntityNumber())
        return 4;
    if (isNetworkPlayer(this))
        return 4;
    if (!isInPlayerCovenant())
        return 0;
    return r ? 16 : 4;
}

// Builds the tooltip by type, and most types return as soon as their text is complete. noHints
// drops the instructions but keeps the name. Without withName only monster types and the local
// player produce text.
String EntityClient::getHoverText(bool noHints, bool withName, bool withTitle) const
{
    String text;
    DatabaseEntry* entry = getDefinition();
    if (!entry)
        return text;
    const DatabaseEntryType type = getType();
    const bool localEntity = isLocalPlayerEntity(this);
    if (!withName && type != kDatabaseEntryTypeMonsterType && !localEntity)
        return text;
    PlayerClient* player = localPlayer();
    if (localEntity) {
        if (withName && player)
            text += player->getEntityName();
        // The space is added only between two parts, so asking for the title alone gives no
        // leading blank.
        if (withName && withTitle)
            text += " ";
        if (withTitle)
            text += "($$YourCharacter$$)";
        return text;
    }
    const String itemHints = "\n$$LeftClickToPickUp$$\n$$HoldDownAltToSeeAllItemsOnGround$$";
    if (type == kDatabaseEntryTypeItem) {
        const bool plainName = itemType_ == kItemTypeTome || itemType_ == kItemTypeTreasureMap;
        // Guards the colour lookup, which is skipped for rarities outside 0 to 7.
        const bool knownRarity = itemRarity_ >= 0 && itemRarity_ <= kRarityArtifact;
        if (plainName)
            text += ColorSystem::getColorCode(kWhiteColour);
        else if (knownRarity && gGameDefinitions)
            text += gGameDefinitions->getItemColorCode(itemRarity_);
        const DatabaseEntry* named = entry;
        // Rarities 5 to 7 are named after a base entry: 5 and 6 go up one step, 7 goes up two. If
        // a base is missing the name stays empty.
        if (itemRarity_ >= kRaritySet && itemRarity_ <= kRarityArtifact) {
            named = entry->getBase();
            if (named && itemRarity_ == kRarityArtifact)
                named = named->getBase();
        }
        text += entryText(named, "Name");
        text += ColorSystem::getColorCode(kPopColour);
        appendHints(text, noHints, itemHints);
        return text;
    }
    if (type == kDatabaseEntryTypeMoney) {
        text += formatMoneyShort(moneyAmount_);
        appendHints(text, noHints, itemHints);
        return text;
    }
    if (type == kDatabaseEntryTypeQuestItem) {
        if (questItemEntry_ && questItemArchetype_) {
            const String itemName = questItemArchetype_->getString("QuestItemName");
            // An item tied to a monster shows both names, monster first; for other sources the
            // item name suffices. If either entry is missing, the entity's own name is used.
            if (questItemEntry_->getType() == kDatabaseEntryTypeMonsterType)
                text += Translation::makeToken("MonsterItemName", "%s %s", questItemEntry_->getString("Name").c_str(),
                                               itemName.c_str());
            else
                text += itemName;
        } else {
            text += entry->getString("Name");
        }
        appendHints(text, noHints, itemHints);
        const EntityBase* body = gGameClient ? gGameClient->getPlayerEntity() : nullptr;
        // Compares definition pointers: the extra line appears only when the item's source is the
        // very definition the player's body uses.
        if (!noHints && simpleTips() && body && questItemEntry_ && questItemEntry_ == body->getDefinition())
            text += "\n$$PickupToReduceExperiencePenaltyByHalf$$";
        return text;
    }
    if (type == kDatabaseEntryTypeChest) {
        text += ColorSystem::getColorCode(entry->getString("Color"));
        text += entry->getString("Name");
        appendHints(text, noHints, canAttack_ ? "\n$$LeftClickToBreak$$" : "\n$$LeftClickToOpen$$");
        return text;
    }
    if (isGate_) {
        // The gate text depends on the destination level. -1 means no destination, so the gate is
        // named after where it stands; other nonzero levels give a "from X to Y" text. Level 0 is
        // resolved further by comparing positions.
        const Position& at = getPosition();
        const Position& to = gateDestination_;
        if (entry->getBool("SimpleName")) {
            text += entry->getString("Name");
            if (!noHints)
                text += entry->getString("Desc");
        } else if (to.level == -1) {
            if (at.level != 0)
                text += String::format("%s $$Gate$$", levelName(at).c_str());
            else
                text += isTownGate_ ? "$$TownGate$$" : "$$CovenantGate$$";
        } else if (to.level != 0) {
            text +=
                Translation::makeToken("GateXToY", "%s %s", entry->getString("Name").c_str(), levelName(to).c_str());
        } else if (!player) {
            // Only destinations on level 0 get this far. The raid gate is compared first and names
            // the nearest covenant, then the player's own gate position, and anything else reads
            // as the way home.
            text += "$$GateToHome$$";
        } else if (const Position& raid = player->getRaidGatePosition();
                   raid.level == 0 && raid.x == to.x && raid.y == to.y) {
            CovenantClient* nearest = gGameClient ? gGameClient->findNearestCovenant(to) : nullptr;
            if (nearest)
                text += String::format("$$GateTo$$ %s", gGameClient->getCovenantLabel(nearest->getOwnIndex()).c_str());
            else
                text += "$$GateToHome$$";
        } else if (samePlace(player->getGatePosition(), to)) {
            text += String::format("$$GateTo$$ %s", levelName(to).c_str());
        } else {
            text += "$$GateToHome$$";
        }
        if (isUsable_) {
            // The activate hint needs all three conditions: a gate not known to the player, no
            // destination, and a level other than 0. Other usable gates show the use hint.
            const bool unknown = !player || !player->isGateKnown(at.level);
            appendHints(text, noHints,
                        unknown && to.level == -1 && at.level != 0 ? "\n$$LeftClickToActivate$$"
                                                                   : "\n$$LeftClickToUse$$");
        }
        return text;
    }
    if (isLifeStone_) {
        text += entry->getString("Name");
        // The covenant label counts as extra information here, so noHints leaves just the name.
        if (noHints)
            return text;
        if (getCovenantIndex() != -1 && gGameClient)
            text += "\n" + gGameClient->getCovenantLabel(getCovenantIndex());
        if (isInPlayerCovenant()) {
            text += "\n$$SlowlyHealsCharactersWhenUsed$$";
            appendHints(text, noHints, "\n$$LeftClickToUse$$");
        } else {
            appendHints(text, noHints, "\n$$LeftClickToAttack$$");
        }
        return text;
    }
    if (isToggleUsable_) {
        text += entry->getString("Name");
        appendHints(text, noHints, "\n$$LeftClickToUse$$");
        return text;
    }
    // Monsters, townsfolk, other players, stashes and objects.
    if (isNpc_) {
        GameClient::getNpcName(this, text, withName, withTitle);
    } else if (isNetworkPlayer(this)) {
        gClientSystem->appendPlayerLabel(getEntityNumber(), withName, withTitle, text);
    } else {
        GameClient::decorateMonsterName(rarity_, entry->getString("Name"), isNpc_, text, withName, withTitle, level_);
    }
    // Callers who want only the name stop here; covenant, party and click lines follow.
    if (noHints)
        return text;
    if (isStash_)
        text += isBookshelf_ ? "$$BookshelfDesc$$" : isPlayerStash_ ? "$$PlayerStashDesc$$" : "$$SharedStashDesc$$";
    if (getCovenantIndex() != -1 && gGameClient)
        text += "\n" + gGameClient->getCovenantLabel(getCovenantIndex());
    if (isNpc_) {
        int member = -1;
        // Looks through the four party slots for this entity. Without a player the loop does not
        // run and member stays -1.
        for (int k = 0; player && k < 4; ++k)
            if (player->getPartyMember(k) == getEntityNumber())
                member = k;
        if (member != -1)
            text += "\n" +
                    Translation::makeToken("DropFoodOfPotionOnRecruitToHealShowKeys", "%d %d", member + 1, member + 6);
        else if (isInPlayerCovenant())
            text += "\n$$DropFoodOfPotionOnRecruitToHeal$$";
    }
    // The colour is set by hand instead of through appendHints because the description line must
    // appear even when simple tips are off.
    text += ColorSystem::getColorCode(kHintColour);
    if (!textFile_.empty() && gGameDefinitions && gGameDefinitions->getShowInGameDescriptions())
        text += "\n$$PressKeyForDescription$$";
    if (simpleTips()) {
        // Only one click line is added, so the narrower role has to come first: a gambler who is
        // also a vendor shows the gamble hint, and a stash that has quests shows the open hint.
        if (isGambler_)
            text += "\n$$LeftClickToGamble$$";
        else if (isVendor_)
            text += "\n$$LeftClickToBuyAndSell$$";
        else if (isNpcList_)
            text += "\nLeft click to manage npcs";
        else if (isStash_)
            text += "\n$$LeftClickToOpen$$";
        else if (isNpc_ || !quests_.empty())
            text += "\n$$LeftClickToTalk$$";
        else if (isAttackable())
            text += "\n$$LeftClickToAttack$$";
        if (gGameDefinitions && gGameDefinitions->getRightClickSelectsOnly())
            text += "\n$$RightClickToSelectOnly$$";
    }
    text += ColorSystem::getColorCode(kPopColour);
    return text;
}

bool EntityClient::isHoverable(bool useMode, bool monsters) const
{
    // Being hidden from the mini map also blocks the mouse unless showAltHelp_ is set. The alpha
    // test rejects fully faded entities.
    if ((hideFromMiniMap_ && !showAltHelp_) || !isShown() || !(getAlpha() > 0.0f) || hasFlag(kStateBitNoModel))
        return false;
    if (!hideWhenOutOfSight_ && gGameClient && !gGameClient->isPositionVisible(getPosition()))
        return false;
    if (useMode) {
        if (isItemLike() && isPickable())
            return true;
        if (getType() == kDatabaseEntryTypeChest && isSolid())
            return true;
        // This returns either way, so a usable object that must be solid and is not gets rejected
        // outright, even if it is a gate or monsters is set.
        if (isUsable_ || isToggleUsable_)
            return !useOnlyWhenSolid_ || isSolid();
        if (isGate_)
            return true;
    }
    // Outside use mode, or when nothing above matched, only living monster types react, and only
    // if the caller asks for them.
    return monsters && getType() == kDatabaseEntryTypeMonsterType && !isDead();
}
