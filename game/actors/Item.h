// The server's item: the shared item record, the ground entity that holds it
// while it lies in the world, and the skill it casts when used.
#pragma once

#include "engine/objects/SimpleData.h"
#include "game/defs/ItemBase.h"

class DamageList;
class GameBase;
class ItemGround;
class Player;
class Sentient;
class Skill;
class StatusEffectBase;

class Item : public ItemBase {
public:
    Item();
    ~Item() override;

    // Food and drink take the game's price factors.
    float getPriceMult() const override;
    // The shared step, then the skill that OnUseSkill names.
    void finishCreation() override;
    void reset() override;

    void identify() { identified = true; }
    // The server's game (its food and drink factors); null without one.
    GameBase* getGame() const;

    // The user uses the item where it lies in its bags: an item of a stash or a
    // body is taken, one that needs identifying starts its identification,
    // equipment in a carried bag is put on, anything else is consumed. True when
    // the item is used up: the caller empties its slot and deletes it.
    bool use(Sentient* user);
    // Into the user's carried bags; true when it stacked onto them whole.
    bool take(Sentient* user);
    void startIdentify(Sentient* user);
    void equipFromContainerBag(Sentient* user);
    // The entry's PickupText naming the item, as a notice to the player.
    void showPickupText(Player* player) const;
    // Mode 0 the raw stat; mode 1 the effective Armor, Defense and damage sums;
    // any other mode adds nothing. Returns the new total.
    int addStatToTotal(CharacterStat stat, int total, int mode) const;
    // addStatToTotal of every stat at once, in modes 0 and 1.
    void addAllStats(int64_t (&raw)[kCharacterStatNum], int64_t (&effective)[kCharacterStatNum]) const;
    // Mode 1 only: the item's damage range of each of the six types.
    void addDamageToList(int mode, DamageList& list) const;

    // The set's partial and full bonuses the creature wears enough pieces for;
    // true when any was added.
    bool applySetBonuses(Sentient* sentient) const;
    // The bonus's status effect at level 1, from the creature itself.
    bool applySetBonus(const StatusEffectBase* bonus, Sentient* sentient) const;

    ItemGround* getGround() const;
    void setGround(ItemGround* ground);
    Skill* getOnUseSkill() const { return onUseSkill_; }
    // The entry the item stands for in quests (a soul stone's is its player's); may be null.
    DatabaseEntry* getQuestEntry() const { return questEntry_; }
    void setQuestEntry(DatabaseEntry* entry) { questEntry_ = entry; }

    // A guard item's remembered guard health: a hurt guard comes back hurt.
    int32_t guardHealth = 1000000000;

private:
    // What mode 1 adds for a stat: Armor, Defense and the damage sums are
    // worth more than their raw value.
    int getEffectiveValue(int stat) const;

    SafePtr<ItemGround> ground_;
    Skill* onUseSkill_ = nullptr;
    DatabaseEntry* questEntry_ = nullptr;
};
