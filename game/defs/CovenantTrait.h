// A named property a covenant can have (an icon with a tooltip): factors on
// some of the covenant's activities, perhaps a status effect, perhaps a trait
// it excludes. One per database entry of type CovenantTrait, read once when the
// game definitions load and read-only afterwards.
#pragma once

#include <array>

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/objects/SimpleData.h"
#include "game/enums/GameEnums.h"

class CovenantTrait : public SimpleData {
public:
    CovenantTrait();
    ~CovenantTrait() override = default;

    // Reads "Name", "Desc", "TextureName", "StatusEffect", a "CovMult" + type
    // name for each multiplier type the entry has, and "ConflictingTrait".
    void readDefinition(DatabaseEntry* entry) override;

    // 1 for a type outside the enumeration.
    float getCovMult(int multiplierType) const;
    // The name, and on a line of its own the description when there is one.
    String getText() const;
    // Whether any of the traits is the one this trait excludes.
    bool conflictsWith(const Array<CovenantTrait*>& traits) const;

    // The position in the game definitions' trait list; -1 until it is stored.
    int getIndex() const { return index_; }
    void setIndex(int index) { index_ = index; }
    const String& getDisplayName() const { return name_; }
    const String& getDescription() const { return description_; }
    const String& getTextureName() const { return textureName_; }
    DatabaseEntry* getStatusEffect() const { return statusEffect_; }
    DatabaseEntry* getConflictingTrait() const { return conflictingTrait_; }

private:
    int index_ = -1;
    String name_;
    String description_;
    String textureName_;
    DatabaseEntry* statusEffect_ = nullptr;
    std::array<float, kCovenantMultiplierTypeCount> covMults_;
    DatabaseEntry* conflictingTrait_ = nullptr;
};
