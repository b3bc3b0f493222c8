/*
 * Reads a skill tree from its database entry, resolving skill names to definitions by position,
 * and turns a tree position into a stat number.
 */
#include "game/defs/SkillTree.h"

#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/SkillDefinition.h"

void SkillTree::readDefinition(DatabaseEntry* entry)
{
    if (!entry)
        return;
    name = entry->getString("Name");
    Array<String> names;
    entry->getStringValues("Skill", names, true, false);
    skills.clear();
    for (const String& skill : names)
        skills.push_back(gGameDefinitions ? gGameDefinitions->findSkillDefinition(skill) : nullptr);
    startingSkills = entry->getInt("StartingSkills", 0);
}

int getSkillSlotStat(int tree, int index)
{
    if (tree < 0 || tree >= kSkillTreeCount || index < 0 || index >= kSkillsPerTree)
        return 0;
    // With 15 skills per tree, tree 2 and index 3 give kCharacterStatSkill1 + 33.
    return kCharacterStatSkill1 + kSkillsPerTree * tree + index;
}
