// Which entities the maps mark, and in which colour.
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "engine/core/ColorType.h"
#include "engine/database/Database.h"
#include "net/ClientSystem.h"

namespace {

// The mirrored record of the player's covenant holds its treaties.
CovenantBase* playerCovenant(int index)
{
    // Passing false keeps a colour query from adding a covenant record. When the index has no
    // record yet, the player's own covenant object answers instead.
    if (CovenantClient* c = gGameClient->getCovenant(index, false))
        return c;
    return gGameClient->getPlayerCovenant();
}

bool isLocalPlayer(const EntityClient* e)
{
    const int number = e->getEntityNumber();
    // The -1 test keeps an entity numbered -1 from matching a local number that is also -1.
    return e == gGameClient->getPlayer() || e == gGameClient->getPlayerBody() ||
           (number != -1 && number == gGameClient->getLocalEntityNumber());
}

bool isOtherPlayer(const EntityClient* e)
{
    return gClientSystem && gClientSystem->isNetworkPlayer(e->getEntityNumber());
}

bool isPartyMember(const EntityClient* e)
{
    for (int i = 0; i < 4; ++i)
        if (gGameClient->getPartyMember(i) == e)
            return true;
    return false;
}

bool inPlayerCovenant(const EntityClient* e, int own) { return own != -1 && e->getCovenantIndex() == own; }

// A quest item the local player dropped names the player's own entry.
bool isOwnDroppedItem(const EntityClient* e)
{
    const EntityBase* player = gGameClient->getPlayerEntity();
    if (!player)
        player = gGameClient->getPlayer();
    // The item's entry is tested first, or a null entry would equal the null definition of a
    // player that has none.
    return e->getQuestItemEntry() && player && e->getQuestItemEntry() == player->getDefinition();
}

const EntityClient* endOfLinks(const EntityClient* e)
{
    // Bounded, so that links running in a circle end.
    for (int i = 0; i < GameClient::kEntitySlots; ++i) {
        const EntityClient* next = e->getLinkedEntity();
        if (!next || next == e)
            break;
        e = next;
    }
    return e;
}

} // namespace

// The order of the tests is the priority: the first match decides. They look at the entity at the
// end of the links, so a linked entity takes the colour of the one it leads to.
int EntityClient::getMapColorIndex() const
{
    if (!gGameClient)
        return kColorNone;
    const EntityClient* e = endOfLinks(this);
    if (e->isStash_ || e->isNpcList_ || e->isUsable_ || e->isVendor_ || e->isToggleUsable_)
        return kColorCyan;
    if (isLocalPlayer(e) || isOtherPlayer(e))
        return kColorGreen;
    if (isOwnDroppedItem(e))
        return kColorWhite;
    const int own = gGameClient->getPlayerCovenantIndex();
    const int covenant = e->getCovenantIndex();
    // Without a covenant of the player's own there is nothing to compare with.
    if (own != -1 && covenant != -1 && covenant != own) {
        // With own 2 and covenant 3, the entity is red if covenant 2 is hostile to 3 and orange
        // otherwise, also when no covenant object is found. This comes before the NPC test, so
        // another covenant's NPC is not blue.
        CovenantBase* mine = playerCovenant(own);
        return mine && mine->isHostile(covenant) ? kColorRed : kColorOrange;
    }
    if (e->isNpc_) {
        if (isPartyMember(e) || inPlayerCovenant(e, own))
            return kColorGreen;
        return e->npcRenegade_ || e->npcThief_ ? kColorRed : kColorBlue;
    }
    const DatabaseEntry* entry = e->getDefinition();
    if (!entry || entry->getType() != kDatabaseEntryTypeMonsterType || e->isDead())
        return kColorNone;
    if (!e->quests_.empty())
        return kColorBlue;
    // Reached by living monsters without quests: one that shares the player's covenant is green,
    // the rest red.
    return inPlayerCovenant(e, own) ? kColorGreen : kColorRed;
}

bool EntityClient::getMapColor(Color& out) const
{
    if (!showBlip_)
        return false;
    const int index = getMapColorIndex();
    if (index == kColorNone)
        return false;
    // Written on success alone, so the caller's colour is unchanged after a false.
    out = Color(index);
    return true;
}

bool EntityClient::isShownOnMap(bool strict) const
{
    if (hideFromMiniMap_ || getAlpha() <= 0.0f)
        return false;
    if (isAlwaysRelevant())
        return true;
    int link = -1, tag = -1;
    getLinkIds(link, tag);
    Color color;
    // The colour is dropped here; getMapColor is called for its verdict. An always relevant entity
    // has returned above, so it skips this test and the visibility test.
    if (isDead() || link != -1 || !getMapColor(color) || isHidden())
        return false;
    if (!gGameClient || !gGameClient->isPositionVisible(Position(getPosition())) || isSecret_)
        return false;
    if (!strict)
        return true;
    // Strict narrows the answer to party NPCs, the player's own dropped quest items and other
    // network players.
    return (isNpc_ && isPartyMember(this)) || isOwnDroppedItem(this) || isOtherPlayer(this);
}
