// The shown names of monsters and townsfolk: the rarity's colour and word, an
// NPC's name and title, and a saved monster's line on the statistics pages.
// All of them are texts with translation tokens, translated where shown.
#include "client/GameClient.h"
#include "engine/core/ColorSystem.h"
#include "engine/loc/Translation.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterType.h"
#include "game/enums/GameEnums.h"

namespace {

// Builds display texts for monsters and NPCs by joining colour codes, names and translation
// tokens, leaving the tokens unresolved. Most of the work lies in choosing the pieces: rarity
// decides colour and word, and the NPC's state and type decide its title. A saved monster is
// unpacked from one integer and then named through the same rarity rules as a living one. Callers
// pass in the text to extend, so what it already holds can affect the result.
constexpr int kPopColour = 145;
constexpr int kMaxRarity = 7;
constexpr int kNpcTypeOneShotValue = 5;
constexpr int kNpcTypeRecruitValue = 4;

bool knownRarity(int rarity) { return rarity >= 1 && rarity <= kMaxRarity; }

const char* rarityWord(int rarity)
{
    switch (rarity) {
    case 1:
    case 2: return "$$Champion$$";
    case 3:
    case 4: return "$$Elite$$";
    case 5: return "$$Unique$$";
    case 6: return "$$Legend$$";
    case 7: return "$$Boss$$";
    default: return "";
    }
}

} // namespace

// With nameForm, rarity 3 and the name Wolf give the colour and "$$Elite$$ Wolf", and rarity 1
// gives "Wolf $$Champion$$"; rarities 5 to 7 add no word there and differ by colour alone. Without
// nameForm the name is left out: level 12 and rarity 5 give the colour and "$$LevelAbrev$$ 12
// $$Unique$$".
void GameClient::decorateMonsterName(int rarity, const String& name, bool isNpc, String& text, bool nameForm,
                                     bool withRarity, int level)
{
    // A rarity the table does not know has neither a colour nor a word.
    const bool known = knownRarity(rarity);
    // This assigns where the later steps append, so for a known rarity the caller's earlier text
    // is replaced; for an unknown one it stays in front.
    if (known && gGameDefinitions)
        text = gGameDefinitions->getMonsterColor(rarity);
    if (nameForm) {
        if (withRarity && !isNpc && (rarity == 3 || rarity == 4))
            text += "$$Elite$$ ";
        text += name;
        if (withRarity && !isNpc && (rarity == 1 || rarity == 2))
            text += " $$Champion$$";
        return;
    }
    if (!withRarity || isNpc)
        return;
    if (level > 0) {
        text += String::format("$$LevelAbrev$$ %d", level);
        if (known)
            text += " ";
    }
    text += rarityWord(rarity);
}

void GameClient::getNpcName(const EntityClient* npc, String& text, bool withName, bool withTitle)
{
    if (!npc || !npc->getDefinition())
        return;
    const bool ghost = npc->isNpcGhost();
    if (withName) {
        // The entity's own name wins, then its definition's, and last the player name of its
        // character class; if all are empty, nothing is added for the name.
        String name = npc->getEntityName();
        if (name.empty())
            name = npc->getDefinition()->getString("Name");
        if (name.empty() && npc->getCharacterClass() && npc->getCharacterClass()->getDefinition())
            name = npc->getCharacterClass()->getDefinition()->getString("PlayerName");
        text += name;
        if (ghost)
            text += "$$NPCsGhost$$";
    }
    // A ghost gets no title, since its token above already follows the name.
    if (!withTitle || ghost || static_cast<int>(npc->getNpcType()) == kNpcTypeOneShotValue)
        return;
    // Renegade and thief are tested before the type, so either state replaces the title the type
    // would give.
    if (npc->isNpcRenegade()) {
        text += " $$TheRenegade$$";
    } else if (npc->isNpcThief()) {
        text += " $$TheThief$$";
    } else if (const int type = static_cast<int>(npc->getNpcType()); type == 0 || type == kNpcTypeRecruitValue) {
        if (!text.empty())
            text += " ";
        const CharacterClass* c = npc->getCharacterClass();
        const int level = npc->getMonsterLevel();
        // The suffix is passed separately from the number: level 3 with a suffix of "rd" and a
        // class named Warrior fills the token's arguments as "3rd Warrior".
        const String suffix = gTranslation ? gTranslation->getOrdinalSuffix(level) : String();
        text += Translation::makeToken("RecruitTitle", "%d%s %s", level, suffix.c_str(), c ? c->name.c_str() : "");
    } else {
        const String kindName = gNpcTypeTable.numToName(npc->getNpcType());
        // Built in the form it would have at the end of the text. The lengths are compared first,
        // because a shorter text would put the start of the comparison before its beginning.
        const String kind = "$$NpcType" + kindName + "$$";
        // A town NPC named by its kind is not titled by it again; another's title follows its name.
        if (text.size() >= kind.size() && text.compare(text.size() - kind.size(), kind.size(), kind) == 0)
            return;
        if (!text.empty())
            text += " ";
        text += Translation::makeToken("NpcTitle", "$$NpcType%s$$", kindName.c_str());
    }
}

String GameClient::getSavedMonsterText(int monsterEntry, int packed, bool withAtLevel)
{
    const MonsterType* type =
        monsterEntry == -1 || !gGameDefinitions ? nullptr : gGameDefinitions->getMonsterTypeByEntry(monsterEntry);
    if (!type)
        return "$$SavedMonsterTextNone$$";
    // Three bytes from the lowest up: level, rarity and the level shown last. For example 0x0A030C
    // unpacks to level 12, rarity 3 and atLevel 10.
    const int level = packed & 0xff;
    const int rarity = (packed >> 8) & 0xff;
    const int atLevel = (packed >> 16) & 0xff;
    String text;
    if (type->archetype && type->archetype->npcRenegade)
        text = "$$SavedMonsterTextRenegade$$";
    else if (type->archetype && type->archetype->npcThief)
        text = "$$SavedMonsterTextThief$$";
    else
        decorateMonsterName(rarity, type->name, false, text, true, true, 0);
    if (knownRarity(rarity))
        text += ColorSystem::getColorCode(kPopColour);
    if (!text.empty()) {
        text += String::format(" ($$SavedMonsterTextLevel$$ %d)", level);
        if (withAtLevel)
            text += String::format(" $$SavedMonsterTextAtLevel$$ %d", atLevel);
    }
    return text;
}

// Takes the name from the definition alone, while getNpcName prefers the name the entity itself
// carries. An empty slot or a missing definition gives an empty string.
String GameClient::getEntityRecordName(int entityNumber) const
{
    const EntityClient* e = getEntity(entityNumber);
    return e && e->getDefinition() ? e->getDefinition()->getString("Name") : String();
}
