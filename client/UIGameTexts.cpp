// The client's text sources of the widgets: the player, entities, quests,
// covenants, time, victory bonuses and the user profile. Names that players
// chose are escaped before they enter a display text.
#include <string>

#include "client/CovenantClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/QuestClient.h"
#include "client/RecruitClient.h"
#include "client/SkillClient.h"
#include "client/UIGameBindings.h"
#include "client/UserProfile.h"
#include "engine/core/ColorSystem.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/Money.h"
#include "game/defs/SkillTree.h"
#include "game/enums/NameTables.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "net/MasterServerClient.h"
#include "net/ServerSystem.h"
#include "net/transport/NetworkSystem.h"
#include "ui/UIBindings.h"
#include "ui/UIWidget.h"

namespace {

// Each row receives the widget, a number and a name, and uses whichever its source needs. Rows
// that leave those parameters unnamed give the same text for every widget.
void setTextSource(UITextSource source, UIBindings::TextRow row) { UIBindings::setTextSource(source, std::move(row)); }

// These are indices into ColorSystem's colour codes. colorCode turns one into text that is put in
// front of what it should colour.
constexpr int kColorRed = 1;
constexpr int kColorGreen = 2;
constexpr int kColorGrey = 4;
constexpr int kColorYellow = 5;
constexpr int kColorOrange = 6;
constexpr int kColorPurple = 7;
constexpr int kColorPop = 145;

// This and profile() are read again on each call, so the rows can be registered before there is a
// game client. A non-null result also proves that gGameClient is set, which rows below use to skip
// a second test.
PlayerClient* player() { return gGameClient ? gGameClient->getPlayer() : nullptr; }
UserProfile* profile() { return gGameClient ? gGameClient->getUserProfile() : nullptr; }
String colorCode(int index) { return ColorSystem::getColorCode(index); }

// Null without a player or while the player has no class, so rows need only this one test before
// reading class fields.
const CharacterClass* playerClass()
{
    const PlayerClient* p = player();
    return p ? p->getCharacterClass() : nullptr;
}

String clockText(const Time& time) { return time.toString(true, 0.0f); }

// "+50%" for a multiplier above one, the no-bonus key at exactly one.
String scoreBonus(float mult)
{
    // The exact comparison works because callers pass the literal 1.0f for a bonus that was not
    // earned. A multiplier merely close to one, such as 1.001, would print as +0%.
    if (mult == 1.0f)
        return "$$NoScoreBonus$$";
    return String::format("+%.0f%%", static_cast<double>((mult - 1.0f) * 100.0f));
}

// A character statistic by its name; false for a name the table does not hold.
bool statByName(const String& name, int& stat)
{
    // stat is written even when the result is false, so callers must test the result before using
    // it.
    stat = characterStatFromName(name);
    // Comparing the name with the table rejects a number that characterStatFromName may return for
    // a name it does not know. The range tests must come first, since they keep the table index
    // within bounds.
    return stat >= 0 && stat < kCharacterStatCount && name.compareNoCase(gCharacterStatNames[stat]) == 0;
}

// Same check as statByName, but against the fun statistics. The two tables number their entries
// separately, so a number from one means something else in the other.
bool funStatByName(const String& name, int& stat)
{
    stat = characterFunStatFromName(name);
    return stat >= 0 && stat < kCharacterFunStatCount && name.compareNoCase(gCharacterFunStatNames[stat]) == 0;
}

String number(int value) { return String(std::to_string(value)); }

void registerPlayerTexts()
{
    // The name is escaped because a player chose it. Otherwise markup typed into a name would be
    // read as colour codes or translation keys.
    setTextSource(kSourcePlayerName, [](const UIWidget&, int, const String&) -> String {
        return player() ? Translation::escapeText(player()->getEntityName()) : String();
    });
    setTextSource(kSourcePlayerNameAndTitle, [](const UIWidget&, int, const String&) -> String {
        return player() ? player()->getNameAndTitle() : String();
    });
    setTextSource(kSourcePlayerTitle, [](const UIWidget&, int, const String&) -> String {
        return player() ? player()->getTitle() : String();
    });
    setTextSource(kSourcePlayerClassName, [](const UIWidget&, int, const String&) -> String {
        const CharacterClass* characterClass = playerClass();
        return characterClass ? characterClass->name : String();
    });
    setTextSource(kSourceAreaName, [](const UIWidget&, int, const String&) -> String {
        const PlayerClient* p = player();
        if (!p || !gWorld)
            return String();
        // The player's level in the world decides the colour: the area name turns green when an
        // active, unfinished quest belongs to this level.
        const int level = p->getPosition().level;
        String text;
        for (int slot = 0; slot < 6; ++slot) {
            QuestClient* quest = p->getQuest(slot);
            // isQuestActive must stay first, because the quest pointer is used only after the slot
            // is known to hold an active quest.
            if (p->isQuestActive(slot) && !quest->isComplete() && quest->isQuestLevel(level)) {
                text = colorCode(kColorGreen);
                break;
            }
        }
        // text is either the green code or empty, so without a matching quest the name keeps the
        // colour of its surroundings.
        return text + gWorld->getPositionLevelName(p->getPosition());
    });
    setTextSource(kSourceSkillTreeName, [](const UIWidget&, int param, const String&) -> String {
        const CharacterClass* characterClass = playerClass();
        // The number from the widget's text chooses the tree; a tree the class does not have gives
        // an empty text.
        const SkillTree* tree = characterClass ? characterClass->getSkillTree(param) : nullptr;
        return tree ? tree->name : String();
    });
    setTextSource(kSourceSkillName, [](const UIWidget&, int param, const String&) -> String {
        const SkillClient* skill = player() ? player()->getSkill(0, param) : nullptr;
        return skill ? skill->getName() : String();
    });
    // The statistic is chosen by name in the widget's text. An unknown name gives an empty text
    // instead of 0, so it can be told apart from a statistic that is really 0.
    setTextSource(kSourcePlayerStat, [](const UIWidget&, int, const String& name) -> String {
        int stat = 0;
        if (!player() || !statByName(name, stat))
            return String();
        return Translation::formatNumber(player()->getStat(static_cast<CharacterStat>(stat)));
    });
    setTextSource(kSourceBagCapacity, [](const UIWidget&, int, const String&) -> String {
        PlayerClient* p = player();
        if (!p)
            return String();
        int used = 0;
        int size = 0;
        // Sums over the four bags, relying on their group indices being consecutive. Only these
        // groups count, so equipment and bookshelf are left out.
        for (int bag = kInventoryGroupIndexBag1; bag <= kInventoryGroupIndexBag4; ++bag) {
            used += p->getInventoryClient().countItems(bag);
            size += p->getBagSize(bag);
        }
        // Red starts above nine tenths: 19 of 20 is 0.95 and turns red, 18 of 20 does not. The
        // size test comes first, so having no bags does not divide by zero.
        const bool full = size >= 1 && static_cast<float>(used) / static_cast<float>(size) > 0.9f;
        return (full ? colorCode(kColorRed) : String()) + String(std::to_string(used) + "/" + std::to_string(size));
    });
    setTextSource(kSourceIdentifyAll, [](const UIWidget&, int, const String&) -> String {
        PlayerClient* p = player();
        if (!p || !gGameDefinitions)
            return String();
        // The price is worked out from the inventory each time the text is asked for, so it
        // follows items as they are identified or dropped.
        return "$$IdentifyAllYourItemsFor$$ " +
               formatMoneyShort(gGameDefinitions->getIdentifyAllCost(p->getInventory()));
    });
    setTextSource(kSourceTomesOnBookshelf, [](const UIWidget&, int, const String&) -> String {
        // Without definitions the size is 0 and the text reads 0 of 0. Unlike most player texts,
        // this one is not empty when there is no player; it just counts no books.
        const int size = gGameDefinitions ? gGameDefinitions->getBookshelfSize() : 0;
        int filled = 0;
        if (PlayerClient* p = player())
            for (int slot = 0; slot < size; ++slot)
                filled += p->getItem(kInventoryGroupIndexBookshelf, slot) ? 1 : 0;
        // The format string lists the values for the token, separated by a space: 3 books on a
        // shelf of 20 are passed as "3 20", and the translation puts them into its sentence.
        return Translation::makeToken("TomesXOfY", "%d %d", filled, size);
    });
}

// hints is inverted on the way, because the first argument of getHoverText leaves the hints out.
// Calling with hints set asks for the same text as the mouse tooltip in UIGameBindings.cpp.
String hoverText(const EntityClient* entity, bool hints, bool withName, bool withTitle)
{
    return entity ? entity->getHoverText(!hints, withName, withTitle) : String();
}

// Requires a player as well, matching the function of the same name in UIGameBindings.cpp, so that
// texts and conditions agree on when a character is selected.
const EntityClient* selectedNpc() { return gGameClient && player() ? gGameClient->getSelectedNpc() : nullptr; }

void registerEntityTexts()
{
    // The three texts for the selected character differ only in the last two flags: both name and
    // title, the name alone, or the title alone. None of them shows hints.
    setTextSource(kSourceSelectedFullName, [](const UIWidget&, int, const String&) -> String {
        return hoverText(selectedNpc(), false, true, true);
    });
    setTextSource(kSourceSelectedName, [](const UIWidget&, int, const String&) -> String {
        return hoverText(selectedNpc(), false, true, false);
    });
    setTextSource(kSourceSelectedTitle, [](const UIWidget&, int, const String&) -> String {
        return hoverText(selectedNpc(), false, false, true);
    });
    setTextSource(kSourceEntityName, [](const UIWidget& widget, int, const String&) -> String {
        // With hints, unlike kSourceEntityNameSimple below, which is otherwise the same. An entity
        // that is not an EntityClient becomes null in the cast and gives an empty text.
        return hoverText(dynamic_cast<const EntityClient*>(widget.getEntity()), true, true, true);
    });
    setTextSource(kSourceEntityNameSimple, [](const UIWidget& widget, int, const String&) -> String {
        return hoverText(dynamic_cast<const EntityClient*>(widget.getEntity()), false, true, true);
    });
    setTextSource(kSourcePowerName, [](const UIWidget& widget, int, const String&) -> String {
        const auto* entity = dynamic_cast<const EntityClient*>(widget.getEntity());
        const CharacterClass* characterClass = entity ? entity->getCharacterClass() : nullptr;
        return characterClass ? characterClass->powerName : String();
    });
    setTextSource(kSourcePowerSources, [](const UIWidget& widget, int, const String&) -> String {
        const auto* entity = dynamic_cast<const EntityClient*>(widget.getEntity());
        const CharacterClass* c = entity ? entity->getCharacterClass() : nullptr;
        if (!c)
            return String();
        // Pairs each translation key with the class's gain for that event. The order here is the
        // order on screen, and a new way to gain power needs a line here to be shown.
        const std::pair<const char*, float> gains[] = {
            {"PowerSourceOnHit", c->powerGainOnHit},
            {"PowerSourceOnDamage", c->powerGainOnDamage},
            {"PowerSourceOnBlockOrParry", c->powerGainOnBlockOrParry},
            {"PowerSourceOnCriticalHit", c->powerGainOnCriticalHit},
            {"PowerSourceOnCrushingBlow", c->powerGainOnCrushingBlow},
            {"PowerSourceOnDeepWounds", c->powerGainOnDeepWounds},
            {"PowerSourceOnKill", c->powerGainOnKill},
        };
        String text;
        for (const auto& [key, gain] : gains)
            if (gain > 0.0f)
                text += Translation::makeToken(key, "%s %.1f", c->powerName.c_str(), static_cast<double>(gain));
        return text;
    });
    setTextSource(kSourceTimedEventType, [](const UIWidget& widget, int, const String&) -> String {
        const EntityClient* entity = dynamic_cast<const EntityClient*>(widget.getEntity());
        // The player object's timed action runs on its body.
        if (entity && entity == player())
            entity = gGameClient->getPlayerBody();
        // Tests for null again, because the player may have no body at the moment. Kind 0 means no
        // timed action and gives an empty text, not a name.
        const int kind = entity ? entity->getTimerKind() : 0;
        return kind == 0 ? String() : timedActionName(kind, true);
    });
    setTextSource(kSourceRecruitSkills, [](const UIWidget& widget, int, const String&) -> String {
        // Answers only for a widget bound to the selected recruit, and needs a player as
        // selectedNpc() does. In other cases recruit is null and the loop below does not run.
        const RecruitClient* recruit = widget.getEntityType() == kEntitySelectedRecruit && gGameClient && player()
                                           ? gGameClient->getSelectedRecruit()
                                           : nullptr;
        String text;
        // The null tests sit in the loop condition, ahead of getNumSkills, so a missing recruit or
        // database yields an empty text. A skill whose entry is not found is skipped, and the
        // others are still listed.
        for (int i = 0; recruit && gDatabase && i < recruit->getNumSkills(); ++i)
            if (const DatabaseEntry* skill = gDatabase->getEntry(recruit->getSkill(i)))
                text += skill->getString("BaseName") + "\n";
        return text;
    });
    setTextSource(kSourceEntityLevel, [](const UIWidget& widget, int, const String&) -> String {
        if (!widget.getEntity())
            return String();
        // The colour shows how the entity's level compares: -5 or less is grey, -4 to -2 green, -1
        // to 2 yellow, 3 and 4 orange, exactly 5 red and 6 or more purple. The tests run upwards,
        // so each needs only its upper limit.
        const int d = widget.getLevelDifference();
        const int color = d <= -5   ? kColorGrey
                          : d <= -2 ? kColorGreen
                          : d <= 2  ? kColorYellow
                          : d <= 4  ? kColorOrange
                          : d == 5  ? kColorRed
                                    : kColorPurple;
        return colorCode(color) + number(widget.getEntityLevel());
    });
}

// The first of the player's slots whose quest is complete and that the selected character gave; -1 for none.
int solvedQuestSlot()
{
    const PlayerClient* p = player();
    const EntityClient* npc = p ? gGameClient->getSelectedNpc() : nullptr;
    // The match is made from the character's quest list, so a quest completed for someone else
    // does not count. A result other than -1 also proves that there is a player, which the two
    // solved quest texts rely on.
    return npc ? p->findCompletedQuestSlot(npc->getQuests()) : -1;
}

void registerQuestTexts()
{
    setTextSource(kSourceQuestText, [](const UIWidget& widget, int, const String&) -> String {
        PlayerClient* p = player();
        if (!p)
            return String();
        // With no active quest the user variable is not read, and a fixed message replaces the
        // quest text. Having no player at all gives an empty text.
        if (p->getNumActiveQuests() == 0)
            return "$$NoActiveQuests$$";
        return p->getQuestText(widget.getUserVarValue().toInt());
    });
    setTextSource(kSourceQuestTitle, [](const UIWidget&, int param, const String&) -> String {
        return player() ? player()->getQuestTitle(param) : String();
    });
    // This and kSourceSolvedQuestTitle each look the slot up anew through solvedQuestSlot(), so
    // the text and title on one page describe the same quest as long as the selection stays the
    // same.
    setTextSource(kSourceSolvedQuestText, [](const UIWidget&, int, const String&) -> String {
        const int slot = solvedQuestSlot();
        return slot == -1 ? String() : player()->getQuestText(slot);
    });
    setTextSource(kSourceSolvedQuestTitle, [](const UIWidget&, int, const String&) -> String {
        const int slot = solvedQuestSlot();
        return slot == -1 ? String() : player()->getQuestTitle(slot);
    });
    setTextSource(kSourceShortestTimeQuestTitle, [](const UIWidget&, int, const String&) -> String {
        // The quest shown is the one findMostUrgentQuest returns, the same call that
        // kCondTimedQuest tests. A widget shown under that condition therefore has a title.
        QuestClient* quest = player() ? player()->findMostUrgentQuest() : nullptr;
        return quest ? quest->getTitle(false, Position()) : String();
    });
    setTextSource(kSourceShortestTimeQuestTime, [](const UIWidget&, int, const String&) -> String {
        const QuestClient* quest = player() ? player()->findMostUrgentQuest() : nullptr;
        // gGameClient needs no test of its own, since a quest can only have come from a player,
        // and a player only from a game client. The time left is measured against the game's
        // clock, not the real one.
        return quest ? Time::secondsToString(quest->getTimeLeft(gGameClient->getGameTime()), true, 0.0f) : String();
    });
}

// The label comes from the game client by covenant index. The rows below put it into their
// sentences as it is, without adding a colour code of their own.
String coloredLabel(int index) { return gGameClient ? gGameClient->getCovenantLabel(index) : String(); }

// The covenant whose trade offer is on screen; -1 while there is none.
int offeringCovenant()
{
    const int partner = gGameClient ? gGameClient->getTradePartner() : -1;
    // A partner number with no covenant behind it counts as no offer. Callers may therefore use
    // getCovenant(partner, false) without testing it, as the rumour text does.
    return partner != -1 && gGameClient->getCovenant(partner, false) ? partner : -1;
}

void registerCovenantTexts()
{
    setTextSource(kSourceCovenantName, [](const UIWidget& widget, int, const String&) -> String {
        const CovenantBase* covenant = widget.getCovenant();
        if (!covenant)
            return String();
        // A player covenant's name is its founder's choice, shown as written.
        const String name = Translation::escapeText(covenant->getName());
        // Other covenants' names are translation tokens. Treating a player's name that way could
        // replace it with an unrelated translation, so it is used as typed, after escaping.
        return covenant->playerControlled() ? name : Translation::makeToken(name);
    });
    setTextSource(kSourceCovenantShortName, [](const UIWidget& widget, int, const String&) -> String {
        const CovenantBase* covenant = widget.getCovenant();
        return covenant ? covenant->getShortName() : String();
    });
    setTextSource(kSourceColoredCovenantName, [](const UIWidget& widget, int, const String&) -> String {
        const CovenantBase* covenant = widget.getCovenant();
        return covenant ? coloredLabel(covenant->getOwnIndex()) : String();
    });
    setTextSource(kSourceColoredCovenantShortName, [](const UIWidget& widget, int, const String&) -> String {
        if (!widget.getCovenant() || !gGameClient)
            return String();
        // Only an enemy widget names its covenant by index. The other types take the last entry in
        // the list, which is where this file expects the player's covenant.
        const int index = widget.getEntityType() == kEntityEnemyCovenant ? widget.getEntityIndex()
                                                                         : gGameClient->getCovenantCount() - 1;
        return gGameClient->getCovenantShortLabel(index);
    });
    setTextSource(kSourceCovenantInfluenceRank, [](const UIWidget& widget, int, const String&) -> String {
        const int index = widget.getCovenantIndex();
        if (index == -1)
            return String();
        // Ranks count from 0 in the game client and from 1 on screen, so the leading covenant
        // shows as #1. kSourceCovenantPowerRank does the same.
        return String::format("$$InfluenceAbrev$$: #%d", 1 + gGameClient->getInfluenceRank(index));
    });
    setTextSource(kSourceCovenantPowerRank, [](const UIWidget& widget, int, const String&) -> String {
        const int index = widget.getCovenantIndex();
        if (index == -1)
            return String();
        return String::format("$$PowerAbrev$$: #%d", 1 + gGameClient->getPowerRank(index));
    });
    // The three tax texts differ in detail: this one and the next print the total income as one
    // figure, while the verbose one splits it into base taxes, trade routes and guard costs.
    setTextSource(kSourceCovenantTaxesSimple, [](const UIWidget& widget, int, const String&) -> String {
        const CovenantBase* covenant = widget.getCovenant();
        return covenant ? String::format("%d $$Taxes$$", covenant->getIncome()) : String();
    });
    setTextSource(kSourceCovenantTaxes, [](const UIWidget& widget, int, const String&) -> String {
        const CovenantBase* covenant = widget.getCovenant();
        return covenant ? String::format("$$TaxesAbrev$$: %d", covenant->getIncome()) : String();
    });
    setTextSource(kSourceCovenantTaxesVerbose, [](const UIWidget& widget, int, const String&) -> String {
        CovenantBase* covenant = widget.getCovenant();
        if (!covenant || !gGameClient)
            return String();
        String text = String::format("$$BaseTaxes$$: %d\n", covenant->getTaxes());
        bool anyRoute = false;
        // Walks the whole covenant list and writes a line for each partner with a trade route.
        // anyRoute remembers whether there was one, so that the list is not simply blank when
        // there is none.
        for (int i = 0; i < gGameClient->getCovenantCount(); ++i) {
            if (covenant->getTradeRoute(i) == kTradeRouteNone)
                continue;
            text +=
                String::format("$$TradeWith$$ %s: %d\n", coloredLabel(i).c_str(), covenant->getTradeRouteIncomeWith(i));
            anyRoute = true;
        }
        if (!anyRoute)
            text += "$$NoTradeRoutes$$\n";
        const int guards = covenant->getGuardCosts();
        // The minus sign is part of the format, so the cost must be positive there. Costs below 1
        // are written as a plain 0; otherwise no guards would read as -0.
        text += guards < 1 ? String("$$GuardCosts$$: 0\n") : String::format("$$GuardCosts$$: -%d\n", guards);
        return text;
    });
    setTextSource(kSourceRelationWithPlayerCovenant, [](const UIWidget& widget, int, const String&) -> String {
        CovenantBase* covenant = widget.getCovenant();
        const PlayerCovenantClient* own = gGameClient ? gGameClient->getPlayerCovenant() : nullptr;
        // The player's covenant has no relation with itself, and it can arrive as either of two
        // objects, hence the test by pointer and by index. Eliminated covenants also get an empty
        // text.
        if (!covenant || !own || covenant->isEliminated() || covenant == own ||
            covenant->getOwnIndex() == own->getOwnIndex())
            return String();
        // The last entry in the list is taken to be the player's covenant. Its relation forms the
        // heading line, and the loop below stops before it so that it is not listed twice.
        const int last = gGameClient->getCovenantCount() - 1;
        String text =
            String::format("$$RelationWith$$ %s %.1f (max 100.0)\n", Translation::escapeText(own->getName()).c_str(),
                           static_cast<double>(covenant->getRelation(last)));
        for (int i = 0; i < last; ++i) {
            // Leaves out gaps in the list, the covenant being described and those already
            // eliminated, so only relations that still matter are listed.
            const CovenantClient* other = gGameClient->getCovenant(i, false);
            if (!other || other == covenant || other->isEliminated())
                continue;
            text += String::format("  $$ShortRelationWith$$ %s %.1f\n", coloredLabel(i).c_str(),
                                   static_cast<double>(covenant->getRelation(i)));
        }
        return text;
    });
    setTextSource(kSourceCovenantHas, [](const UIWidget&, int, const String&) -> String {
        const int partner = offeringCovenant();
        return partner == -1 ? String() : Translation::makeToken("XCovenantHas", "%s", coloredLabel(partner).c_str());
    });
    setTextSource(kSourceCovenantOffers, [](const UIWidget&, int, const String&) -> String {
        const int partner = offeringCovenant();
        return partner == -1 ? String()
                             : Translation::makeToken("XCovenantOffers", "%s", coloredLabel(partner).c_str());
    });
    setTextSource(kSourceRumorText, [](const UIWidget&, int param, const String&) -> String {
        const PlayerCovenantClient* own = gGameClient ? gGameClient->getPlayerCovenant() : nullptr;
        const int partner = offeringCovenant();
        // Only the three rumours 0 to 2 exist. Testing param here keeps a wrong number in a menu
        // from reaching getRumorCost or building a key that has no translation.
        if (!own || partner == -1 || param < 0 || param > 2 || !gGameDefinitions)
            return String();
        const int cost = gGameDefinitions->getRumorCost(param, gGameClient->getCovenant(partner, false)->getLevel());
        // The price turns red when the player's covenant cannot pay it. Having exactly the price
        // is enough, so it stays uncoloured.
        const String costColor = cost > own->getMoney() ? colorCode(kColorRed) : String();
        // Rumours count from 0 here and from 1 in the translation keys: param 0 uses the key
        // RumorText1 and param 2 uses RumorText3.
        return String::format("$$RumorText%d$$", param + 1) +
               Translation::makeToken("RumorCost", "%s%d", costColor.c_str(), cost);
    });
    setTextSource(kSourceDiplomacyResponse, [](const UIWidget&, int, const String&) -> String {
        return gGameClient ? gGameClient->getDiplomacyResponse() : String();
    });
    setTextSource(kSourceNpcChatText, [](const UIWidget&, int, const String&) -> String {
        return gGameClient ? gGameClient->getNpcChatText() : String();
    });
    setTextSource(kSourceRaidingCovenant, [](const UIWidget& widget, int, const String&) -> String {
        const CovenantBase* covenant = widget.getCovenant();
        // Stays -1 when there is no covenant or no raider. The lookup below turns both cases into
        // an empty text, counting on getCovenant returning null for -1.
        const int raider = covenant ? covenant->getRaidingCovenant() : -1;
        if (!gGameClient || !gGameClient->getCovenant(raider, false))
            return String();
        return Translation::makeToken("RaidingCovenant", "%s", coloredLabel(raider).c_str());
    });
}

void registerTimeTexts()
{
    setTextSource(kSourceWorldName, [](const UIWidget&, int, const String&) -> String {
        // The world's name is only the key of its database entry; the name shown to the player is
        // that entry's Name field. A world without an entry gives an empty text.
        const DatabaseEntry* adventure = gWorld && gDatabase ? gDatabase->findEntry(gWorld->getName()) : nullptr;
        return adventure ? adventure->getString("Name") : String();
    });
    setTextSource(kSourceGameTime, [](const UIWidget&, int, const String&) -> String {
        return gGameClient ? clockText(gGameClient->getGameTime()) : String();
    });
    setTextSource(kSourceColoredGameTime, [](const UIWidget&, int, const String&) -> String {
        if (!gGameClient)
            return String();
        const Time& now = gGameClient->getGameTime();
        // The great time is tested first, so a time that satisfies both tests shows green and not
        // yellow. Without a world neither test can pass, and the clock is orange.
        const int color = gWorld && gWorld->isGreatTime(now)  ? kColorGreen
                          : gWorld && gWorld->isGoodTime(now) ? kColorYellow
                                                              : kColorOrange;
        return colorCode(color) + clockText(now);
    });
    setTextSource(kSourceWorldTimes, [](const UIWidget&, int, const String&) -> String {
        if (!gGameClient || !gWorld)
            return String();
        const Time& now = gGameClient->getGameTime();
        auto goal = [&now](const char* key, int seconds) {
            // A goal stays green only while its time lies ahead; at the exact second it turns red.
            // The comparison is made in double, the type that toSeconds is compared in, with no
            // rounding of the clock.
            const bool ahead = static_cast<double>(seconds) > now.toSeconds();
            const String clock = Time::secondsToString(static_cast<float>(seconds), true, 0.0f);
            // Each goal ends with the code that takes its colour off again, so the green or red
            // does not run on into the next line.
            return colorCode(ahead ? kColorGreen : kColorRed) + Translation::makeToken(key, "%s", clock.c_str()) +
                   colorCode(kColorPop);
        };
        return Translation::makeToken("CurrentTime", "%s", clockText(now).c_str()) + "\n\n" +
               goal("GreatTime", gWorld->getGreatTimeInSeconds()) + "\n" +
               goal("GoodTime", gWorld->getGoodTimeInSeconds());
    });
    setTextSource(kSourceAdventureNumSecrets, [](const UIWidget& widget, int, const String&) -> String {
        const String name = widget.getUserVarValue();
        // An empty user variable means the adventure being played, whose count comes from the
        // world itself. Otherwise the variable names an adventure and the count is read from the
        // database, which works from a menu with no world loaded.
        if (name.empty())
            return number(gWorld ? gWorld->getNumSecrets() : 0);
        const DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(name) : nullptr;
        return number(entry ? entry->getInt("NumSecrets") : 0);
    });
    setTextSource(kSourceAdventureEpilog, [](const UIWidget&, int, const String&) -> String {
        return gWorld ? gWorld->getEpilogText() : String();
    });
    setTextSource(kSourceWonGameText, [](const UIWidget&, int, const String&) -> String {
        return gGameClient ? gGameClient->getWinText() : String();
    });
    setTextSource(kSourceLostGameText, [](const UIWidget&, int, const String&) -> String {
        return gGameClient ? gGameClient->getLossText() : String();
    });
    setTextSource(kSourceTimeScoreBonus, [](const UIWidget&, int, const String&) -> String {
        if (!gWorld || !gGameClient)
            return String();
        // Uses the current game time, so the bonus shown shrinks or vanishes while the player
        // watches, following the world's own rule.
        return scoreBonus(gWorld->getTimeScoreMult(gGameClient->getGameTime()));
    });
    setTextSource(kSourceDeathsScoreBonus, [](const UIWidget&, int, const String&) -> String {
        const PlayerClient* p = player();
        if (!p || !gGameDefinitions)
            return String();
        return scoreBonus(gGameDefinitions->getDeathScoreMult(p->getFunStats().get(kCharacterFunStatDeaths)));
    });
    setTextSource(kSourceKillAllMonstersScoreBonus, [](const UIWidget&, int, const String&) -> String {
        const PlayerClient* p = player();
        if (!p || !gGameDefinitions)
            return String();
        // A count of 0 shows the message for no bonus; any other count shows the full multiplier.
        // There is nothing in between.
        if (p->getFunStats().get(kCharacterFunStatDestroyedByMonsters) == 0)
            return scoreBonus(1.0f);
        return scoreBonus(gGameDefinitions->getKillAllMonstersScoreMult());
    });
    setTextSource(kSourceFoundAllSecretsScoreBonus, [](const UIWidget&, int, const String&) -> String {
        const PlayerClient* p = player();
        if (!p || !gGameDefinitions || !gWorld)
            return String();
        // All or nothing: in a world with 5 secrets, 4 found show no bonus and 5 show the full
        // one.
        if (p->getStat(kCharacterStatSecretsFound) < gWorld->getNumSecrets())
            return scoreBonus(1.0f);
        return scoreBonus(gGameDefinitions->getFoundAllSecretsScoreMult());
    });
}

// The player covenant's standing for the victory texts; false without a player covenant in the list.
struct Standing {
    // Filled from countEliminatedCovenants; the first part of each progress text.
    int destroyed = 0;
    // Filled from countActiveCovenants. It still includes the allies, so texts about covenants
    // left to destroy must subtract them where allies may stay.
    int remaining = 0;
    int allies = 0;
    // The power rank, counted from 0. Texts show it plus one, and 0 means that the covenant
    // already leads.
    int rank = 0;
};

bool standing(Standing& out)
{
    const int index = gGameClient ? gGameClient->getPlayerCovenantIndex() : -1;
    // The covenant is taken from the list by its index, because the counting calls below expect a
    // CovenantClient. An index without an entry makes the result false and leaves out at its
    // defaults.
    CovenantClient* own = index == -1 ? nullptr : gGameClient->getCovenant(index, false);
    if (!own)
        return false;
    out.destroyed = gGameClient->countEliminatedCovenants(own);
    out.remaining = gGameClient->countActiveCovenants(own);
    out.allies = gGameClient->countAllies(own);
    out.rank = gGameClient->getPowerRank(index);
    return true;
}

// Chooses between two translation keys, since languages form singular and plural differently. Only
// exactly 1 takes the singular; 0 goes with the plural key.
String countToken(const char* one, const char* many, int count)
{
    return count == 1 ? Translation::makeToken(one, "%d", 1) : Translation::makeToken(many, "%d", count);
}

// Carries the opening words as well as the count, so it has to be the first piece of a progress
// text. alliancePiece starts with a separator and has to follow another piece.
String destroyedPiece(const Standing& s)
{
    return Translation::makeToken("WinProgressStart") +
           countToken("WinProgressOneDestroyed", "WinProgressDestroyed", s.destroyed);
}

String alliancePiece(const Standing& s)
{
    return Translation::makeToken("WinProgressSeperator") +
           countToken("WinProgressOneAlliance", "WinProgressAlliance", s.allies);
}

String allyRemainingPiece(const Standing& s)
{
    // Allies need not be destroyed for the diplomatic and alliance victories. With 5 covenants
    // remaining and 2 of them allies, the text asks for 3. The military victory passes the full
    // number instead.
    return countToken("WinRemainingOneDestroyAlly", "WinRemainingDestroyAlly", s.remaining - s.allies);
}

// Wraps a plain function, so the builders below must be lambdas that capture nothing. The standing
// is counted anew for each text and the builder runs only if it could be filled, so no builder has
// to test for a missing game.
void setVictoryText(UITextSource source, String (*build)(const Standing&))
{
    setTextSource(source, [build](const UIWidget&, int, const String&) -> String {
        Standing s;
        return standing(s) ? build(s) : String();
    });
}

void registerVictoryTexts()
{
    setVictoryText(kSourceMilitaryWinProgress, [](const Standing& s) -> String { return destroyedPiece(s); });
    setVictoryText(kSourceMilitaryWinRemaining, [](const Standing& s) -> String {
        return Translation::makeToken("ForMilitaryWin") +
               countToken("WinRemainingOneDestroy", "WinRemainingDestroy", s.remaining);
    });
    setVictoryText(kSourceDiplomaticWinProgress, [](const Standing& s) -> String {
        // The suffix belongs to the number as shown, so it is asked for with rank + 1: rank 0 asks
        // for the suffix of 1. Without translations the number stands alone.
        const String suffix = gTranslation ? gTranslation->getOrdinalSuffix(s.rank + 1) : String();
        return destroyedPiece(s) + alliancePiece(s) + Translation::makeToken("WinProgressSeperator") +
               Translation::makeToken("WinProgressRank", "%d%s", s.rank + 1, suffix.c_str());
    });
    setVictoryText(kSourceDiplomaticWinRemaining, [](const Standing& s) -> String {
        return Translation::makeToken("ForDiplomaticWin") + allyRemainingPiece(s) +
               (s.rank != 0 ? Translation::makeToken("WinRemainingRank") : String());
    });
    setVictoryText(kSourceAllianceWinProgress,
                   [](const Standing& s) -> String { return destroyedPiece(s) + alliancePiece(s); });
    setVictoryText(kSourceAllianceWinRemaining, [](const Standing& s) -> String {
        return Translation::makeToken("ForAllianceWin") + allyRemainingPiece(s);
    });
}

// This machine's address as the host shows it, looked up once: the lookup may wait on the resolver.
const String& localAddressText()
{
    // A static local is initialised on the first call only, and an empty answer is kept as well. A
    // change of address while the program runs is therefore not noticed.
    static const String text = [] {
        String address = NetworkSystem::getLocalHostAddress();
        // Line ends at the end of the address would break the layout of the text around it. The
        // empty test comes first, because back() on an empty string is not allowed.
        while (!address.empty() && (address.back() == '\n' || address.back() == '\r'))
            address.pop_back();
        return address;
    }();
    return text;
}

void registerNetworkTexts()
{
    setTextSource(kSourceNetworkInfo, [](const UIWidget&, int, const String&) -> String {
        const bool clientNetwork = gClientSystem && gClientSystem->isNetworkGameActive();
        // Shows nothing in a local game. Either end being in a network game is enough, so a server
        // without an active client is covered too.
        if (!clientNetwork && !(gServerSystem && gServerSystem->isNetworkGame()))
            return String();
        String text;
        // Anyone who did not join another machine's game is the host. This includes a process
        // without a client system, which can get here only as a server.
        if (!gClientSystem || !gClientSystem->isNetworkJoin())
            text += "$$HostingGame$$\n";
        // Adds to the text already begun, so the server's details come after the hosting line.
        if (gClientSystem)
            gClientSystem->getServerInfoText(text);
        text += "\n$$IpAddress$$: " + localAddressText() + "\n\n$$LeftClickForMultMenu$$";
        return text;
    });
    setTextSource(kSourceMasterServerZoneName, [](const UIWidget&, int, const String&) -> String {
        return gMasterServerClient ? "$$" + gMasterServerClient->getZoneName() + "$$" : String();
    });
}

int trophyBandCount(const UserProfile& user, const String& trophy)
{
    // Gives the profile the tier above as well, as bestTrophy does for the conditions: bronze is
    // asked with silver, silver with gold. Case is ignored, since the name comes from a menu's
    // text. Gold has no tier above it to name.
    const char* next = trophy.compareNoCase("bronze") == 0   ? "silver"
                       : trophy.compareNoCase("silver") == 0 ? "gold"
                                                             : "";
    int count = 0;
    for (int i = 0; i < user.getNumAdventures(); ++i)
        count += user.getTrophyScore(i, trophy, next) ? 1 : 0;
    return count;
}

void registerProfileTexts()
{
    setTextSource(kSourceUserName, [](const UIWidget&, int, const String&) -> String {
        return profile() ? Translation::escapeText(profile()->getName()) : String();
    });
    setTextSource(kSourceUserDifficulty, [](const UIWidget&, int, const String&) -> String {
        // Builds the translation key from the name of the difficulty level followed by Diff, so
        // each level name needs a translation under that key.
        return profile() ? "$$" + worldDifficultyLevelName(profile()->getDifficulty()) + "Diff$$" : String();
    });
    setTextSource(kSourceUserTotalScore, [](const UIWidget&, int, const String&) -> String {
        return profile() ? number(profile()->getTotalAdventureStat(kCharacterStatScore, true, true)) : String();
    });
    setTextSource(kSourceUserTotalStat, [](const UIWidget&, int, const String& name) -> String {
        int stat = 0;
        // The last argument says which table the number belongs to: true for character statistics,
        // false for fun statistics. It must match the lookup used, because the same number is
        // valid in both tables.
        return profile() && statByName(name, stat) ? number(profile()->getTotalAdventureStat(stat, true, true))
                                                   : String();
    });
    setTextSource(kSourceUserTotalFunStat, [](const UIWidget&, int, const String& name) -> String {
        int stat = 0;
        return profile() && funStatByName(name, stat) ? number(profile()->getTotalAdventureStat(stat, true, false))
                                                      : String();
    });
    // Best and total texts follow the same pattern and differ only in the profile call: this one
    // asks for the best adventure, the rows above for the sum.
    setTextSource(kSourceUserBestStat, [](const UIWidget&, int, const String& name) -> String {
        int stat = 0;
        return profile() && statByName(name, stat) ? number(profile()->getBestAdventureStat(stat, true, true))
                                                   : String();
    });
    setTextSource(kSourceUserBestFunStat, [](const UIWidget&, int, const String& name) -> String {
        int stat = 0;
        return profile() && funStatByName(name, stat) ? number(profile()->getBestAdventureStat(stat, true, false))
                                                      : String();
    });
    // The adventure record that the user variable names; a statistic name no table holds gives nothing.
    auto adventureStat = [](UITextSource source, bool highest, bool characterBlock) {
        // The two flags are copied into the row, which lives on after registerProfileTexts has
        // returned. Capturing them by reference would leave it reading variables that no longer
        // exist.
        setTextSource(source, [highest, characterBlock](const UIWidget& widget, int, const String& name) -> String {
            int stat = 0;
            // characterBlock picks the name table here and is passed on to getAdventureStat below,
            // so the number and the table it came from cannot drift apart.
            if (!profile() || !(characterBlock ? statByName(name, stat) : funStatByName(name, stat)))
                return String();
            const int record = profile()->findAdventureIndexByName(widget.getUserVarValue());
            return number(profile()->getAdventureStat(record, stat, highest, characterBlock));
        });
    };
    // The second argument chooses the highest or lowest record, the third character or fun
    // statistics; together the four rows cover each combination once.
    adventureStat(kSourceAdventureHighestStat, true, true);
    adventureStat(kSourceAdventureLowestStat, false, true);
    adventureStat(kSourceAdventureHighestFunStat, true, false);
    adventureStat(kSourceAdventureLowestFunStat, false, false);
    setTextSource(kSourceUserMonsterStatKills, [](const UIWidget&, int, const String& varName) -> String {
        // Two steps: the text in the menu names a user variable, and that variable holds the name
        // whose kills are counted. The row thus follows whatever monster the menu has stored
        // there.
        return profile() && gUserVarSystem ? number(profile()->getKillCount(gUserVarSystem->getString(varName)))
                                           : String();
    });
    setTextSource(kSourceUserMonsterStatDeaths, [](const UIWidget&, int, const String& varName) -> String {
        return profile() && gUserVarSystem ? number(profile()->getDeathCount(gUserVarSystem->getString(varName)))
                                           : String();
    });
    setTextSource(kSourceNumTrophies, [](const UIWidget&, int, const String& trophy) -> String {
        // Shows 0 without a profile, where most profile texts are empty, so a count is always a
        // number. kSourceNumAdventuresClassWon does the same.
        return profile() ? number(trophyBandCount(*profile(), trophy)) : String("0");
    });
    setTextSource(kSourceNumAdventuresClassWon, [](const UIWidget&, int, const String&) -> String {
        const UserProfile* user = profile();
        if (!user)
            return String("0");
        // The class comes from the user variable PlayerClass, the choice made in the menus, and
        // not from the current character.
        const String className = gUserVarSystem ? gUserVarSystem->getString("PlayerClass") : String();
        int count = 0;
        for (int i = 0; i < user->getNumAdventures(); ++i)
            count += user->hasWonAdventureWithClass(i, className) ? 1 : 0;
        return number(count);
    });
    setTextSource(kSourceNewUnlocks, [](const UIWidget&, int, const String&) -> String {
        String text;
        if (profile())
            profile()->awardUnlocks(text);
        return text;
    });
    // The flag passed to describeUnlock is the only difference between this text and
    // kSourceUnlockTextSimple. The unlock's name comes from the widget, not from the text's own
    // parameters.
    setTextSource(kSourceUnlockText, [](const UIWidget& widget, int, const String&) -> String {
        String text;
        if (gGameClient)
            gGameClient->describeUnlock(widget.getUnlockName(), true, text);
        return text;
    });
    setTextSource(kSourceUnlockTextSimple, [](const UIWidget& widget, int, const String&) -> String {
        String text;
        if (gGameClient)
            gGameClient->describeUnlock(widget.getUnlockName(), false, text);
        return text;
    });
    setTextSource(kSourceTrophyScores, [](const UIWidget& widget, int, const String&) -> String {
        // Same order as adventureNameOf in UIGameBindings.cpp: the condition text first, then the
        // user variable. Keeping the two alike makes a widget's trophy conditions and its scores
        // speak of the same adventure.
        const String name = widget.getConditionText().empty() ? widget.getUserVarValue() : widget.getConditionText();
        const DatabaseEntry* adventure = gDatabase ? gDatabase->findEntry(name) : nullptr;
        // An adventure that awards no trophies gives an empty text, in line with scoreTrophy,
        // which refuses it as well.
        if (!adventure || adventure->getInt("AwardTrophy") == 0)
            return String();
        String text;
        for (const char* trophy : {"Bronze", "Silver", "Gold"}) {
            // The tier's name forms both keys: "Bronze" reads the field BronzeTrophyMinScore and
            // fills the token ScoreForBronzeTrophy. Changing a name in the list therefore changes
            // a database field and a translation key together.
            const String minimum = Translation::formatNumber(adventure->getInt(String(trophy) + "TrophyMinScore"));
            text += Translation::makeToken(String("ScoreFor") + trophy + "Trophy", "%s", minimum.c_str());
        }
        return text;
    });
}

} // namespace

// Called from registerClientBindings. It only stores rows and reads nothing of the game, and the
// groups fill separate sources, so their order does not matter.
void registerClientTextSources()
{
    registerPlayerTexts();
    registerEntityTexts();
    registerQuestTexts();
    registerCovenantTexts();
    registerTimeTexts();
    registerVictoryTexts();
    registerProfileTexts();
    registerNetworkTexts();
}
