// The town's NPCs and what they say: one NPC for each kind the settings list,
// their introductions and lines, and the store of dynamic chat lines that the
// world's events fill.
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/loc/Translation.h"
#include "game/actors/Actor.h"
#include "game/actors/Player.h"
#include "game/actors/Vendor.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterType.h"
#include "game/defs/NameGenerator.h"
#include "game/server/Game.h"

namespace {

// Within this many rings of its town position an NPC finds a free spot.
constexpr int kTownNpcRings = 4;

} // namespace

Actor* Game::createTownNpc(NpcType type)
{
    // The type's table name with a prefix is the monster type's name, so a new NPC kind needs an
    // entry under that exact name. Without it the NPC is reported and left out, and the others are
    // still made.
    const String typeName = "Npc" + gNpcTypeTable.numToName(type);
    const MonsterType* monsterType = gGameDefinitions ? gGameDefinitions->findMonsterType(typeName) : nullptr;
    if (!monsterType) {
        reportError("Couldn't create the town NPC %s: no such monster type\n", typeName.c_str());
        return nullptr;
    }
    Actor* npc = nullptr;
    // The vendor flag decides the class, which cannot be changed later. A vendor also loads its
    // own data from the type's entry, after the monster setup.
    if (monsterType->vendor) {
        auto* vendor = new Vendor();
        vendor->setupMonster(monsterType, 1, false);
        vendor->load(monsterType->entry);
        npc = vendor;
    } else {
        npc = new Actor();
        npc->setupMonster(monsterType, 1, false);
    }
    const Position home = gGameDefinitions->getNpcPosition(type);
    // Starts as the home position, so the NPC has a valid place even if the search leaves the
    // result untouched.
    Position spot = home;
    findFreePosition(home, kTownNpcRings, spot, npc, false, false, true, 0);
    npc->setPosition(spot);
    npc->setMovePosition(spot);
    npc->setDirection(gGameDefinitions->getNpcDirection(type));
    npc->addStatusEffect("EnhancementTownNpc", npc, 1);
    // The town's folk start unhurt, whatever their effect adds.
    npc->updateStats(true);
    // A negative number means the entity table did not take the NPC. It still belongs to this
    // method then and must be deleted here.
    if (addEntity(npc) < 0) {
        delete npc;
        return nullptr;
    }
    return npc;
}

// Replaces whatever the slot held. A failed creation stores null and keeps the slot, so the
// indices of the other NPCs do not shift.
void Game::createListedNpc(int index)
{
    if (!npcs_.validIndex(index))
        return;
    npcs_[static_cast<size_t>(index)] = createTownNpc(getNpcTypeAt(index));
}

// Keeps npcs_ parallel to mNpcType: the same index means the same NPC in both. Clearing before
// resizing makes every slot start out null instead of keeping an earlier NPC.
void Game::createTownNpcs()
{
    npcs_.clear();
    npcs_.resize(static_cast<size_t>(mNpcType.count()));
    for (int i = 0; i < npcs_.count(); ++i)
        createListedNpc(i);
}

Actor* Game::getNpc(int index) const
{
    return npcs_.validIndex(index) ? npcs_[static_cast<size_t>(index)].get() : nullptr;
}

// An index outside the list gives kNpcTypeNone, which createListedNpc never passes on because it
// checks the index first.
NpcType Game::getNpcTypeAt(int index) const
{
    return mNpcType.validIndex(index) ? gNpcTypeTable.nameToNum(mNpcType[static_cast<size_t>(index)]) : kNpcTypeNone;
}

int Game::findNpcTypeIndex(NpcType type) const
{
    for (int i = 0; i < mNpcType.count(); ++i)
        if (getNpcTypeAt(i) == type)
            return i;
    return -1;
}

// A type that is not listed gives index -1, which getNpc turns into null. Null also comes back for
// a listed NPC that could not be created.
Actor* Game::getNpcByType(NpcType type) const { return getNpc(findNpcTypeIndex(type)); }

int Game::countLivingNpcs() const
{
    int count = 0;
    for (const SafePtr<Actor>& npc : npcs_)
        if (npc && npc->isAlive())
            ++count;
    return count;
}

Actor* Game::getRandomLivingNpc() const
{
    // The living are gathered first so that each has the same chance; drawing from npcs_ directly
    // could hit an empty slot or a dead NPC.
    Array<Actor*> living;
    for (const SafePtr<Actor>& npc : npcs_)
        if (npc && npc->isAlive())
            living.push_back(npc.get());
    return living.empty() ? nullptr : living[static_cast<size_t>(RandomSystem::randomInt(living.count()))];
}

Actor* Game::getTutor() const { return tutor_.get(); }

String Game::generateNpcName() const
{
    // Two separate draws: the first picks the male or female list at even odds, the second feeds
    // the name generator.
    const char* list = RandomSystem::randomFloat(0) < 0.5f ? "npcsMale" : "npcsFemale";
    return gNameGenerator ? gNameGenerator->generateName(list, RandomSystem::randomRaw(0)) : String();
}

// Chooses what an NPC says. For the Any type an unsaid introduction comes first, then perhaps a
// dynamic line, then the archetype's own chats; a specific type goes straight to those chats. The
// record is set only for a line from the archetype. An empty text means there is nothing to say.
void Game::pickNpcChat(Actor* npc, Player* player, ChatDialogType type, String& text, const NpcChat** record)
{
    if (record)
        *record = nullptr;
    text.clear();
    const MonsterArchetype* archetype = npc ? npc->getArchetype() : nullptr;
    if (!player || !archetype)
        return;
    const int level = player->getStat(kCharacterStatLevel);
    if (type == kChatDialogTypeAny) {
        if (npc->isIntroSaid()) {
            // The chance is rolled before the store is searched. If the roll fails or no line is
            // waiting, control falls through to the archetype's chats. A line taken here is
            // consumed, so it is said once.
            if (RandomSystem::randomFloat() < mDynamicChatChance && hasDynamicNpcChat(npc->getNpcType())) {
                takeDynamicNpcChat(npc->getNpcType(), true, text);
                return;
            }
        } else {
            text = Translation::joinToken(archetype->introText,
                                          Translation::formatArgs("%s", player->getEntityName().c_str()));
            // Changes the NPC, so merely asking for an Any line uses up the introduction.
            npc->setIntroSaid(true);
            return;
        }
    }
    const NpcChat* chosen = chooseNpcChat(archetype->npcChats, type, level);
    if (!chosen)
        return;
    if (record)
        *record = chosen;
    text = chosen->makeLine(player->getEntityName());
}

// Turns an event into lines the NPCs may say later; nothing is spoken here. The first player slot
// supplies the level and name for the choice, so with that slot empty the event passes without
// lines.
void Game::triggerNpcChat(ChatDialogType type, const String& argument, NpcType only)
{
    Player* player = getPlayer(0);
    if (!player)
        return;
    for (const SafePtr<Actor>& npc : npcs_) {
        if (!npc || (only != kNpcTypeNone && npc->getNpcType() != only))
            continue;
        String text;
        const NpcChat* record = nullptr;
        pickNpcChat(npc.get(), player, type, text, &record);
        // The record is null for introductions and for lines already taken from the store, so
        // neither is stored again. The record also gives the odds and how long the line stays
        // current.
        if (!text.empty() && record && RandomSystem::randomFloat() < record->getDynamicChance())
            addDynamicNpcChat(npc->getNpcType(), Translation::joinToken(text, argument), record->getDynamicTimeLimit());
    }
}

void Game::raiseNpcsToPlayerLevel(const Sentient* player)
{
    if (!player)
        return;
    const int target = player->getStat(kCharacterStatLevel);
    for (const SafePtr<Actor>& npc : npcs_) {
        if (!npc)
            continue;
        // One level at a time until the target is reached or the NPC can go no higher. NPCs
        // already above the player are left as they are.
        while (npc->getStat(kCharacterStatLevel) < target && npc->canLevelUp()) {
            const int maximum = npc->getMaxHealth();
            // Levelling up must not heal or hurt, so the share of health is kept. With 30 of 40
            // the share is 0.75, and a new maximum of 50 gives 37.5, rounded up to 38. Rounding up
            // also keeps a living NPC from dropping to zero.
            const double fraction = maximum > 0 ? static_cast<double>(npc->getHealth()) / maximum : 1.0;
            npc->levelUp();
            npc->setHealth(static_cast<int>(std::ceil(fraction * npc->getMaxHealth())));
        }
    }
}

void Game::addDynamicNpcChat(int npcType, const String& text, float duration)
{
    DynamicNpcChat line;
    line.npcType = npcType;
    line.text = text;
    line.timeLeft = duration;
    // A line that has run out gives up its slot, so the array grows only when every stored line is
    // still running.
    for (DynamicNpcChat& chat : npcChats_)
        if (!chat.isRunning()) {
            chat = line;
            return;
        }
    npcChats_.push_back(line);
}

bool Game::hasDynamicNpcChat(int npcType) const
{
    for (const DynamicNpcChat& chat : npcChats_)
        if (chat.isRunning() && chat.isFor(npcType))
            return true;
    return false;
}

// Of the running lines for this NPC the one with the most time left wins; on a tie the earlier
// slot does. When there is none, the output is left untouched.
bool Game::takeDynamicNpcChat(int npcType, bool consume, String& out)
{
    DynamicNpcChat* best = nullptr;
    for (DynamicNpcChat& chat : npcChats_)
        if (chat.isRunning() && chat.isFor(npcType) && (!best || chat.timeLeft > best->timeLeft))
            best = &chat;
    if (!best)
        return false;
    out = best->text;
    // The line is ended in place and not erased.
    if (consume)
        best->timeLeft = 0.0f;
    return true;
}

void Game::updateDynamicNpcChats(float dt)
{
    for (DynamicNpcChat& chat : npcChats_)
        if (chat.isRunning())
            chat.update(dt);
}
