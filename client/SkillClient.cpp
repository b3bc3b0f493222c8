/*
 * Answers the interface's questions about a skill from its definition, tracks the wait for the
 * server's answer to a use, and places the skills of each tree. The getters and text methods
 * tolerate a skill without a definition. The list lays its trees out again whenever it is rebuilt,
 * and each skill stores its own column and row.
 */
#include "client/SkillClient.h"

#include <map>

String SkillClient::getName() const { return definition_ ? definition_->baseName : String(); }

String SkillClient::getIconName() const { return definition_ ? definition_->textureName : String(); }

int SkillClient::getMaxLevel() const { return definition_ ? definition_->getMaxLevel() : 0; }

int SkillClient::getPowerCost() const { return definition_ ? definition_->getPowerNeeded(getLevel()) : 0; }

void SkillClient::getLevelHeaderText(String& out, const Stats& stats, const CharacterClass* characterClass,
                                     bool skipMoney) const
{
    // Without a definition out is left as it was, not emptied; the two cost texts below do the
    // same.
    if (definition_)
        definition_->getDescriptionText(stats, characterClass, getSkillStat(), skipMoney, out);
}

void SkillClient::getNextPointCostText(String& out, const Stats& stats, bool skipMoney) const
{
    if (definition_)
        definition_->appendNextPointCostText(stats, getSkillStat(), skipMoney, out);
}

void SkillClient::getDecreaseCostText(String& out, const Stats& stats) const
{
    if (definition_)
        definition_->appendDecreaseCostText(stats, getSkillStat(), out);
}

int SkillClient::getUseResult(const SkillEntity* user, const Stats& stats, const SkillEntity* target,
                              uint32_t flags) const
{
    const int result = SkillBase::getUseResult(user, stats, target, flags);
    // Only a use the shared rules allow is looked at again, so their own reasons for refusal pass
    // through unchanged.
    if (result == kSkillUseOk && definition_ && definition_->noAttackers && (flags & kUnseenFlag))
        return kSkillUseInViewOfEnemies;
    return result;
}

void SkillClient::skillUsed(bool used)
{
    // Either answer ends the wait; a refused use leaves the reuse timer alone.
    waiting_ = false;
    if (used)
        startReuseTimer();
}

void SkillListClient::layoutTrees()
{
    for (int tree = 0; tree < kTreeCount; ++tree) {
        // Skills per BaseCost, in rising cost: the map's order gives the rows.
        std::map<int, int> counts;
        for (int i = 0; i < getNumSkills(); ++i)
            if (auto* skill = dynamic_cast<SkillClient*>(getSkill(i)); skill && skill->getTree() == tree)
                ++counts[skill->getDefinition() ? skill->getDefinition()->baseCost : 0];
        std::map<int, int> rank, placed;
        int row = 0;
        for (const auto& entry : counts)
            rank[entry.first] = row++;
        // Costs 1, 1 and 4 make two groups: the cost 1 skills get columns 1/3 and 2/3 in row 1/3,
        // the cost 4 skill column 1/2 in row 2/3. The added 1 keeps positions off the edges 0 and
        // 1.
        const auto groups = static_cast<float>(counts.size());
        for (int i = 0; i < getNumSkills(); ++i) {
            auto* skill = dynamic_cast<SkillClient*>(getSkill(i));
            if (!skill || skill->getTree() != tree)
                continue;
            // Must be the same cost as in the counting loop, with 0 for no definition, or the
            // lookups below would find no group.
            const int cost = skill->getDefinition() ? skill->getDefinition()->baseCost : 0;
            const int k = placed[cost]++;
            skill->setLayout(static_cast<float>(k + 1) / static_cast<float>(counts[cost] + 1),
                             static_cast<float>(rank[cost] + 1) / (groups + 1.0f));
        }
    }
}
