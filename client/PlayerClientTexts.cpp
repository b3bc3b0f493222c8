// The texts the interface's lists and tooltips read from the player: the
// comparison with what the player or a recruit wears, the guard and relic
// slots, the quests' titles and descriptions, and the known gates.
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/RecruitClient.h"
#include "engine/core/ColorSystem.h"
#include "engine/loc/Translation.h"
#include "game/defs/InventoryBase.h"
#include "game/defs/ItemBase.h"

namespace {

constexpr int kHintColour = 8;
constexpr int kPopColour = 145;
constexpr int kBagEquipment = 1;
constexpr int kBagHouse = 24;
// Guards and relics share one bag: guards take slots 0 to 3 and relics 4 to 7, so this number is
// both the length of each cursor's cycle and the offset to the relics.
constexpr int kSlotCursors = 4;

// The flags a, b and c that the comparison methods pass along are repurchase, selling and summary,
// in that order. The sell value is asked for in each case.
void describe(ItemBase& item, ItemOwner* owner, bool a, bool b, bool c, String& text)
{
    ItemDescriptionContext context;
    context.repurchase = a;
    context.selling = b;
    context.summary = c;
    context.showSellValue = true;
    item.getDescription(owner, context, text);
}

String hints(const char* key)
{
    return ColorSystem::getColorCode(kHintColour) + key + ColorSystem::getColorCode(kPopColour);
}

} // namespace

// Appends to text and never clears it. Items with a guard monster and relics go to
// getGuardRelicComparisonText; the rest are compared with what the player, or the recruit under
// the cursor, has equipped. Without a covenant or an equip location nothing is appended.
void PlayerClient::getComparisonText(ItemBase* item, bool a, bool b, bool c, String& text)
{
    if (!item)
        return;
    // Stored before the early returns because cycleComparison uses it to choose which cursor to
    // move for the item last compared.
    comparisonMode_ = item->itemType;
    if (item->hasGuardMonster() || comparisonMode_ == kItemTypeRelic) {
        getGuardRelicComparisonText(item, a, b, c, text);
        return;
    }
    PlayerCovenantClient* covenant = gGameClient ? gGameClient->getPlayerCovenant() : nullptr;
    if (!covenant)
        return;
    const EquipedLocation location = item->getEquipLocation();
    if (location == kEquipedLocationNone)
        return;
    RecruitClient* recruit = nullptr;
    if (recruitCursor_ >= 0) {
        recruit = covenant->getRecruit(recruitCursor_);
        // A cursor left on a recruit who is gone or has no inventory goes back to -1, which stands
        // for the player.
        if (!recruit || !recruit->inventory)
            recruit = nullptr, recruitCursor_ = -1;
    }
    InventoryBase* inventory = recruit ? recruit->inventory : getInventory();
    if (recruit)
        text += Translation::makeToken("EquippedBy", "%s", recruit->getName().c_str());
    else
        text += "$$CurrentlyEquipped$$\n";
    text += hints("$$EquippedComparisonInstructions$$");
    bool described = false;
    // Describes one equipped slot if it holds an item. The shared flag puts a blank line between
    // two descriptions and afterwards tells whether there was anything to compare with.
    auto describeAt = [&](int slot) {
        ItemBase* worn = inventory ? inventory->getItem(kBagEquipment, slot) : nullptr;
        if (!worn)
            return;
        if (described)
            text += "\n\n";
        describe(*worn, this, a, b, c, text);
        described = true;
    };
    // An item for the first ring or jewelry slot is compared with both slots of its kind, so up to
    // two descriptions can follow.
    describeAt(location);
    if (location == kEquipedLocationRing1)
        describeAt(kEquipedLocationRing2);
    if (location == kEquipedLocationJewelry1)
        describeAt(kEquipedLocationJewelry2);
    if (described)
        return;
    // Reached only when nothing was described. For a recruit, an empty chest or hand slot reads as
    // nothing to compare, while another location, such as a ring, reads as something the recruit
    // can't hold.
    const bool recruitHolds = location == kEquipedLocationChest || location == kEquipedLocationHandPrimary ||
                              location == kEquipedLocationHandSecondary;
    text += recruit && !recruitHolds ? "  $$RecruitCantHold$$" : "  $$NoComparisonItem$$";
}

void PlayerClient::getGuardRelicComparisonText(ItemBase* item, bool a, bool b, bool c, String& text)
{
    if (!item || !gGameClient || !gGameClient->getPlayerCovenant())
        return;
    const bool guard = item->hasGuardMonster();
    // The cursor counts from 0 and the text from 1. A relic cursor of 2 is shown as 3 and reads
    // bag slot 2 + 4 = 6.
    const int s = guard ? guardSlotCursor_ : relicSlotCursor_;
    text += Translation::makeToken(guard ? "InGuardSlotX" : "InRelicSlotX", "%d", s + 1);
    text += hints(guard ? "$$GuardSlotCompareScroll$$" : "$$RelicSlotCompareScroll$$");
    InventoryBase* inventory = getInventory();
    ItemBase* held = inventory ? inventory->getItem(kBagHouse, guard ? s : s + kSlotCursors) : nullptr;
    if (held)
        describe(*held, this, a, b, c, text);
    else
        text += "  $$GuardRelicCompareNone$$";
}

void PlayerClient::cycleComparison(int step)
{
    PlayerCovenantClient* covenant = gGameClient ? gGameClient->getPlayerCovenant() : nullptr;
    if (!covenant || (step != 1 && step != -1))
        return;
    // The remainder of a negative number is negative in C++, so 4 is added before the second
    // remainder: -1 becomes 3, and 4 becomes 0.
    auto wrap = [](int v) { return (v % kSlotCursors + kSlotCursors) % kSlotCursors; };
    if (comparisonMode_ == kItemTypeGuard) {
        guardSlotCursor_ = wrap(guardSlotCursor_ + step);
        return;
    }
    if (comparisonMode_ == kItemTypeRelic) {
        relicSlotCursor_ = wrap(relicSlotCursor_ + step);
        return;
    }
    const int count = covenant->getRecruitCount();
    // The recruit cursor moves round a ring of -1 for the player and 0 to count - 1 for recruits,
    // passing over empty places. With three recruits, a step up from 2 lands on -1, and a step
    // down from -1 gives -2, which wraps to 2.
    int cursor = recruitCursor_;
    // Each slot is looked at once at most, so a covenant without recruits ends on the player.
    for (int n = 0; n <= count + 1; ++n) {
        cursor += step;
        if (cursor >= count)
            cursor = -1;
        else if (cursor < -1)
            cursor = count - 1;
        if (cursor == -1 || covenant->getRecruit(cursor))
            break;
    }
    recruitCursor_ = cursor;
}

String PlayerClient::getQuestTitle(int slot)
{
    // A slot number out of range is treated like an empty slot and gives an empty title.
    QuestClient* quest = slot >= 0 && slot < kNumQuestSlots ? quests_[slot] : nullptr;
    return quest ? quest->getTitle(false, getPosition()) : String();
}

String PlayerClient::getQuestText(int slot)
{
    QuestClient* quest = slot >= 0 && slot < kNumQuestSlots ? quests_[slot] : nullptr;
    if (!quest || !quest->isActive() || !gGameClient)
        return String();
    String text = quest->getDescription(getStat(kCharacterStatLevel), gGameClient->getGameTime(), getEntityName());
    if (quest->type == kQuestTypeRecruit) {
        const CovenantClient* leader = gGameClient->findLeadingCovenant();
        // A covenant can lead with a value of 0 when none has scored, so the line is added only
        // above zero.
        if (leader && leader->getCompetitionValue() > 0) {
            const int value = leader->getCompetitionValue();
            text += String::format("Leading enemy covenant: %s with %d kill%s\n",
                                   gGameClient->getCovenantLabel(leader->getOwnIndex()).c_str(), value,
                                   gTranslation ? gTranslation->getPluralEnding(value).c_str() : "");
        }
    }
    return text;
}

// Appends to out without clearing it. The value is the gate's index in knownGates_ as text, not
// the row in out, and the two differ once a missing gate is skipped. Gates not yet known are
// listed too, with the flag false.
void PlayerClient::getKnownGateInfos(Array<Info>& out)
{
    for (int i = 0; i < knownGates_.getNumGates(); ++i) {
        const GateInfo* gate = knownGates_.getGate(i);
        if (!gate)
            continue;
        Info info;
        info.label = gate->getLevelName();
        info.value = String::format("%d", i);
        info.flag = gate->known;
        out.push_back(info);
    }
}

CovenantClient* GameClient::findLeadingCovenant()
{
    CovenantClient* best = nullptr;
    for (int i = 0; i < covenantCount_; ++i) {
        CovenantClient* c = getCovenant(i, false);
        // The comparison is strict, so on a tie the covenant with the lower index stays ahead.
        // With no covenants the result is null, and callers must check for it.
        if (c && (!best || c->getCompetitionValue() > best->getCompetitionValue()))
            best = c;
    }
    return best;
}

void RecruitClient::updateName()
{
    const EntityClient* e = gGameClient ? gGameClient->getEntity(entityNumber_) : nullptr;
    // The name is built again only when it is empty or the monster level has changed. If the
    // entity can't be found, the last name stays, so a recruit out of reach still has one to show.
    if (!e || (!name_.empty() && nameLevel_ == e->getMonsterLevel()))
        return;
    name_ = e->getHoverText(true, true, true);
    // Must be stored together with the name; otherwise the test above would rebuild the text on
    // each call.
    nameLevel_ = e->getMonsterLevel();
}
