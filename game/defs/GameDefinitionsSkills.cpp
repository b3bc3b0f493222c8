// The skill definitions and skill trees of the game definitions.
#include "game/defs/GameDefinitions.h"
#include "game/defs/SkillDefinition.h"
#include "game/defs/SkillTree.h"

namespace {

// The first record whose entry has exactly the name; -1 when none.
template <class Record>
int findExact(const Array<Record*>& records, const String& name)
{
    const uint32_t hash = name.getHash();
    for (int i = 0; i < records.count(); ++i) {
        const DatabaseEntry* e = records[static_cast<size_t>(i)]->getDefinition();
        if (e && e->getNameHash() == hash && e->getName() == name)
            return i;
    }
    return -1;
}

} // namespace

// Each record reads its entry before it joins the list, so a skill finds only
// the records made before it: per-level entries must come first.
void GameDefinitions::loadSkillDefinitions() { loadDefinitionList(kDatabaseEntryTypeSkill, skillDefinitions_); }

void GameDefinitions::loadSkillTrees() { loadDefinitionList(kDatabaseEntryTypeSkillTree, skillTrees_); }

SkillDefinition* GameDefinitions::getSkillDefinition(int index) const
{
    return skillDefinitions_.validIndex(index) ? skillDefinitions_[static_cast<size_t>(index)] : nullptr;
}

int GameDefinitions::getSkillIndex(const String& name) const { return findExact(skillDefinitions_, name); }

SkillDefinition* GameDefinitions::findSkillDefinition(const String& name) const
{
    return getSkillDefinition(getSkillIndex(name));
}

SkillTree* GameDefinitions::findSkillTree(const String& name) const
{
    const int i = findExact(skillTrees_, name);
    return i >= 0 ? skillTrees_[static_cast<size_t>(i)] : nullptr;
}
