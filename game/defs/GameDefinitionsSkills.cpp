// The skill definitions and skill trees of the game definitions.
#include "game/defs/GameDefinitions.h"
#include "game/defs/SkillDefinition.h"
#include "game/defs/SkillTree.h"

SkillDefinition* GameDefinitions::getSkillDefinition(int index) const { return skillDefinitions_.at(index); }

// The number returned is a position in skillDefinitions_, the same container getSkillDefinition
// reads with at(), so it should not be kept across a change to that container, which may move the
// entries.
int GameDefinitions::getSkillIndex(const String& name) const { return skillDefinitions_.indexOfEntryName(name); }

SkillDefinition* GameDefinitions::findSkillDefinition(const String& name) const
{
    return skillDefinitions_.findByEntryName(name);
}

SkillTree* GameDefinitions::findSkillTree(const String& name) const { return skillTrees_.findByEntryName(name); }
