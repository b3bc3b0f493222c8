// A skill of a client character (SkillClient) and the list of them
// (SkillListClient): the definition's texts for the interface, the wait for
// the server's answer to a use, and the skill tree's layout.
#pragma once

#include "game/defs/SkillBase.h"

class SkillClient : public SkillBase {
public:
    // The flag of the use request that asks for no enemy in view.
    static constexpr uint32_t kUnseenFlag = 1u << 22;

    // Empty or 0 without a definition.
    String getName() const;
    String getIconName() const;
    int getMaxLevel() const;
    int getPowerCost() const;
    // The tooltip texts at the skill's own statistic.
    void getLevelHeaderText(String& out, const Stats& stats, const CharacterClass* characterClass,
                            bool skipMoney) const;
    void getNextPointCostText(String& out, const Stats& stats, bool skipMoney) const;
    void getDecreaseCostText(String& out, const Stats& stats) const;

    // The shared answer; a NoAttackers skill asked with the unseen flag is
    // refused as in view of enemies.
    int getUseResult(const SkillEntity* user, const Stats& stats, const SkillEntity* target, uint32_t flags) const;

    void setWaiting() { waiting_ = true; }
    // The server's answer: a use starts the reuse timer.
    void skillUsed(bool used);
    bool isWaiting() const { return waiting_; }

    float getColumn() const { return column_; }
    float getRow() const { return row_; }
    void setLayout(float column, float row)
    {
        column_ = column;
        row_ = row;
    }

private:
    bool waiting_ = false;
    float column_ = 0.0f;
    float row_ = 0.0f;
};

class SkillListClient : public SkillListBase {
public:
    static constexpr int kTreeCount = 4;

    SkillBase* createSkill() override { return new SkillClient; }
    void onRebuilt(SkillEntity*, const CharacterClass*) override { layoutTrees(); }
    // Each tree's skills in rows by rising BaseCost and in columns within a row,
    // both spread evenly over 0..1.
    void layoutTrees();
};
