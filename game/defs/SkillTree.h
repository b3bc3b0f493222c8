// One of a class's skill trees: up to fifteen skills in order. A skill of tree t
// at index i keeps its points in the character's stat Skill1 + 15 x t + i.
// One record per entry of type SkillTree, loaded after every skill definition.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/objects/SimpleData.h"

class SkillDefinition;

class SkillTree : public SimpleData {
public:
    SkillTree() = default;
    ~SkillTree() override = default;

    // "Name", every "Skill" value (an unknown name keeps its position, empty),
    // then "StartingSkills".
    void readDefinition(DatabaseEntry* entry) override;

    // Null for an index outside the list and for an empty position.
    SkillDefinition* getSkill(int i) const { return skills.validIndex(i) ? skills[static_cast<size_t>(i)] : nullptr; }
    int getNumSkills() const { return skills.count(); }

    String name;
    // How many of the first skills a character taking the class starts with a point in.
    int startingSkills = 0;
    // Not owned; an element may be null.
    Array<SkillDefinition*> skills;
};

// The stat that holds the points of a skill at a tree position; 0 when the
// position has no slot (a tree above 3, an index above 14, or unplaced).
int getSkillSlotStat(int tree, int index);
