// One skill of one character (SkillBase) and a character's skills (SkillListBase):
// what the server's and the client's skill objects and lists share. The
// subclasses make the concrete skills and react to a rebuilt list.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/Timer.h"
#include "game/defs/SkillDefinition.h"

class CharacterClass;
class SkillEntity;
class Stats;

class SkillListBase;

class SkillBase {
public:
    SkillBase();
    virtual ~SkillBase() = default;
    SkillBase(const SkillBase&) = delete;
    SkillBase& operator=(const SkillBase&) = delete;

    // Advances the reuse timer.
    virtual void update(float seconds);
    // Whether update has work while the reuse timer stands still; asked by the
    // list once the skill has its definition and owner.
    virtual bool stepsWhileReady() const { return false; }
    // The reuse countdown has time left to take off.
    bool isReuseCounting() const { return reuseTimer_.getRemaining() != 0.0f; }
    // Called once the skill has its definition and position.
    virtual void build() {}
    virtual void setParent(SkillEntity* owner) { owner_ = owner; }
    // Called by the server after it raised the skill by one point.
    virtual void onLevelRaised(int newPoints) { (void)newPoints; }

    const SkillDefinition* getDefinition() const { return definition_; }
    void setDefinition(const SkillDefinition* definition) { definition_ = definition; }
    int getTree() const { return tree_; }
    int getIndex() const { return index_; }
    void setPosition(int tree, int index)
    {
        tree_ = tree;
        index_ = index;
    }
    SkillEntity* getOwner() const { return owner_; }
    // The skill whose slot this one shares; set by the list from "Linked".
    SkillBase* getLink() const { return link_; }
    void setLink(SkillBase* link) { link_ = link; }

    // The stat holding the skill's points: the slot of the skill at the end of
    // its link chain. 0 when a skill of the chain is a BasicSkill or unplaced,
    // and when the chain leads round in a circle.
    int getSkillStat() const;
    int getLevel() const;
    // Skill points for the next point when the skill has `points`.
    int getCostForLevel(int points) const;

    void startReuseTimer();
    bool isReady() const { return !reuseTimer_.isActive() || reuseTimer_.isExpired(); }
    float getReuseRemaining() const { return reuseTimer_.getRemaining(); }
    // Remaining over the reuse time at the skill's level; 0 when not running.
    float getReuseFraction() const;

    // 12 when the weapon requirement fails, else the definition's use check at
    // the skill's level; 4 without a definition.
    SkillUseResult getUseResult(const SkillEntity* user, const Stats& stats, const SkillEntity* target,
                                uint32_t stateMask) const;
    bool meetsWeaponRequirement(const SkillEntity* entity) const;
    bool hasItemRequirement(ItemRequirement requirement) const;
    bool shouldFaceTarget(const SkillEntity* user) const;

    float getDamageMult(int damageType) const;
    bool hasCastTime() const;
    bool needsEnemy() const;
    bool stopsAttacking() const;
    bool hasStateRequirement() const;
    bool requiresDistractedEnemy() const;
    // The skill's status effect distracts its target.
    bool appliesDistraction() const;
    // Hints for the interface: the skill, or else its status effect, raises the
    // multiplier of DeepWounds; of CrushingBlow or MagicCrushingBlow; of
    // CriticalHit, CriticalHeal or MagicCriticalHit.
    bool causesDeepWounds() const;
    bool causesCrushingBlow() const;
    bool causesCriticalHit() const;

protected:
    friend class SkillListBase;

    const SkillDefinition* definition_ = nullptr;
    Timer reuseTimer_;
    // The list that steps this skill; told when the reuse timer starts.
    SkillListBase* list_ = nullptr;
    bool stepsWhileReady_ = false;
    // The place in its list while the list knows it.
    int slot_ = -1;
    int tree_ = -1;
    int index_ = -1;
    SkillEntity* owner_ = nullptr;
    SkillBase* link_ = nullptr;
};

class SkillListBase {
public:
    SkillListBase() = default;
    SkillListBase(const SkillListBase&) = delete;
    SkillListBase& operator=(const SkillListBase&) = delete;

    // A new skill object of the subclass's kind.
    virtual SkillBase* createSkill() = 0;
    // Called at the end of every rebuild.
    virtual void onRebuilt(SkillEntity* owner, const CharacterClass* characterClass) = 0;

    void clear();
    int getNumSkills() const { return skills_.count(); }
    // Null outside the list.
    SkillBase* getSkill(int i) const { return skills_.validIndex(i) ? skills_[static_cast<size_t>(i)] : nullptr; }
    // First match in list order; null when none.
    SkillBase* findSkill(int tree, int index) const;
    // The definition's entry name, case counting.
    SkillBase* findSkillByName(const String& name) const;
    SkillBase* findSkillByDefinition(const SkillDefinition* definition) const;
    SkillBase* findSkillByDefinitionIndex(int databaseIndex) const;

    // The list's skill of that definition is reused and moved; null for a null definition.
    SkillBase* addSkill(const SkillDefinition* definition, SkillEntity* owner, int tree, int index);
    // Fixes the list: it is no longer rebuilt from a class.
    SkillBase* addSkillByName(const String& name, SkillEntity* owner, int tree, int index);

    // A new class clears the list first; the same class reuses its skills.
    void rebuild(SkillEntity* owner, const CharacterClass* characterClass);
    // Rebuilds when the class changed (unless fixed), then updates every skill
    // that has work: one whose stepsWhileReady says so, or whose reuse timer
    // counts; true when it rebuilt. Nothing without a class.
    bool refresh(float seconds, SkillEntity* owner, const CharacterClass* characterClass);

    // The first skill driven by that stat whose next level needs more of it than
    // the stats hold.
    SkillBase* findSkillLackingStat(const Stats& stats, int stat) const;

    bool isFixed() const { return fixed_; }
    const CharacterClass* getClass() const { return class_; }
    // Asks the memory for what the next step looks at, in stages: the list
    // (0), its slots (1), the first skillBytes bytes of each skill with work,
    // or of every skill when the owner chooses among them (2); another stage
    // asks for nothing.
    void prefetchStep(int stage, size_t skillBytes, bool everySkill) const;
    // The skill's reuse timer started: it is stepped until the timer ends.
    void onReuseStarted(const SkillBase* skill);

protected:
    // Subclasses' destructors end here; the list is never deleted through this base.
    ~SkillListBase() { clear(); }

private:
    void stepSkills(float seconds);
    // The skills with work now: those with work while ready and those whose
    // reuse timer counts down, by their place in the list.
    void findWork();
    bool hasWork(int slot) const;
    void setWork(int slot, bool on);
    // The first slot from `from` on with work; -1 for none. Nearly every list
    // has its bits in place, and the step asks once for each skill with work.
    int nextWork(int from) const
    {
        if (from < kWorkBits) {
            if (const uint64_t bits = work_ & (~uint64_t{0} << from))
                return std::countr_zero(bits);
            if (moreWork_.empty())
                return -1;
        }
        return nextWorkBeyond(from);
    }
    // nextWork past the bits in place.
    int nextWorkBeyond(int from) const;

    Array<SkillBase*> skills_;
    const CharacterClass* class_ = nullptr;
    bool fixed_ = false;
    // Every creature steps its skills every step, and most of them have nothing
    // to do: only the skills with work are stepped, in list order. One bit per
    // slot, the first 64 in place.
    static constexpr int kWorkBits = 64;
    uint64_t work_ = 0;
    Array<uint64_t> moreWork_;
    bool steppingKnown_ = false;
};
