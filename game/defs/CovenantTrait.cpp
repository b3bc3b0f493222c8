/*
 * Turns one database entry into a trait and answers questions about it. readDefinition resolves
 * the status effect and the excluded trait from names to database entries, which needs gDatabase
 * to be there; conflictsWith later compares the excluded entry with the definitions of other
 * traits, by pointer.
 */
#include "game/defs/CovenantTrait.h"

#include "engine/database/Database.h"
#include "game/defs/KeyFamily.h"

// A factor of 1 changes nothing, so a multiplier type that the entry does not name has no effect.
CovenantTrait::CovenantTrait() { covMults_.fill(1.0f); }

void CovenantTrait::readDefinition(DatabaseEntry* entry)
{
    if (!entry)
        return;
    static const DatabaseKey kName("Name"), kDesc("Desc"), kTextureName("TextureName"), kStatusEffect("StatusEffect"),
        kConflictingTrait("ConflictingTrait");
    static const KeyFamily kCovMultKeys("CovMult", gCovenantMultiplierTypeTable);

    name_ = entry->getString(kName);
    description_ = entry->getString(kDesc);
    textureName_ = entry->getString(kTextureName);
    const String& statusEffect = entry->getString(kStatusEffect);
    // An entry without the name, or a missing database, leaves null, which stands for no status
    // effect.
    statusEffect_ = !statusEffect.empty() && gDatabase ? gDatabase->findEntry(statusEffect) : nullptr;
    // Only the factors the entry names change; the others stay 1.
    for (int i = 0; i < kCovMultKeys.count() && i < kCovenantMultiplierTypeCount; ++i)
        if (entry->findKeyValue(kCovMultKeys[i]))
            covMults_[static_cast<size_t>(i)] = entry->getFloat(kCovMultKeys[i], 0.0f);
    const String& conflicting = entry->getString(kConflictingTrait);
    conflictingTrait_ = !conflicting.empty() && gDatabase ? gDatabase->findEntry(conflicting) : nullptr;
}

float CovenantTrait::getCovMult(int multiplierType) const
{
    if (multiplierType < 0 || multiplierType >= kCovenantMultiplierTypeCount)
        return 1.0f;
    return covMults_[static_cast<size_t>(multiplierType)];
}

String CovenantTrait::getText() const
{
    if (description_.empty())
        return name_;
    return name_ + "\n" + description_;
}

bool CovenantTrait::conflictsWith(const Array<CovenantTrait*>& traits) const
{
    if (!conflictingTrait_)
        return false;
    // Looks one way only: when A excludes B but B excludes nothing, A conflicts with a list
    // holding B, while B does not conflict with a list holding A.
    for (const CovenantTrait* trait : traits)
        if (trait && trait->getDefinition() == conflictingTrait_)
            return true;
    return false;
}
