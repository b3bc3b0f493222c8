// What the skill rules read of the entities that own, use and receive skills.
// The shared entity base implements it; the skill records and skill lists know
// entities only through it.
#pragma once

#include "engine/core/Position.h"
#include "engine/core/Vector.h"
#include "game/enums/NameTables.h"

class Sentient;

class SkillEntity {
public:
    // The entity's value of a CharacterStat; 0 for an entity without stats.
    virtual int getStat(CharacterStat stat) const = 0;
    virtual const Position& getPosition() const = 0;
    virtual Direction getDirection() const = 0;
    // Distance between the two positions, less both collision radii when asked
    // (then it may be negative).
    virtual float getDistance(const SkillEntity* other, bool minusRadii) const = 0;
    virtual int getMaxHealth() const = 0;
    virtual bool canAttack(const SkillEntity* target) const = 0;
    virtual bool canTurn() const = 0;
    // The ItemRequirement of the item in the Equipment bag at an EquipedLocation
    // slot; -1 when the slot is empty.
    virtual int getEquippedItemRequirement(EquipedLocation slot) const = 0;
    // The creature this is, if it is one (the server's skills act through it);
    // what a cast would find, without a search of the class tree.
    virtual Sentient* asSentient() { return nullptr; }

protected:
    ~SkillEntity() = default;
};
