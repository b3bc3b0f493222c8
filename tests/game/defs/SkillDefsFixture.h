// Skills loaded from database text, and entities that use and receive them.
#pragma once

#include <cmath>
#include <string>

#include "CreatureDefsFixture.h"
#include "engine/core/Stats.h"
#include "game/defs/SkillDefinition.h"
#include "game/defs/SkillEntity.h"

// Every Skill entry of the tests derives from this one, which names each
// enumeration key so that loading reports nothing.
inline const char* const kSkillBaseEntry = R"(
SkillRoot
{
    Type                 Skill
    BaseOnly             1
    RequiredEnemyStatus  Normal
    EnemyEvent           None
    SkillType            DirectDamage
    StatReq              None
    UpgradeItemType      Other
    ProjDamageType       Physical
    DamageType           Physical
}
)";

class SkillDefsTest : public CreatureDefsTest {
protected:
    void loadSkills(const std::string& text) { load(kSkillBaseEntry + text); }
    static const SkillDefinition* skill(const char* name)
    {
        const SkillDefinition* s = gGameDefinitions->findSkillDefinition(name);
        EXPECT_NE(s, nullptr) << name;
        return s;
    }
};

// An entity standing somewhere, facing a direction, with stats and hands.
class TestEntity : public SkillEntity {
public:
    TestEntity() { stats.resize(kSkillStatCount); }
    TestEntity(float x, float y, Direction facing = 0) : TestEntity()
    {
        position = Position(0, Vector2{x, y});
        direction = facing;
    }

    int getStat(CharacterStat stat) const override { return stats.get(stat); }
    const Position& getPosition() const override { return position; }
    Direction getDirection() const override { return direction; }
    float getDistance(const SkillEntity* other, bool minusRadii) const override
    {
        const auto* o = static_cast<const TestEntity*>(other);
        const float d = (position - o->position).length();
        return minusRadii ? d - radius - o->radius : d;
    }
    int getMaxHealth() const override { return maxHealth; }
    bool canAttack(const SkillEntity*) const override { return attackable; }
    bool canTurn() const override { return turns; }
    int getEquippedItemRequirement(EquipedLocation slot) const override
    {
        return slot == kEquipedLocationHandPrimary ? primary : slot == kEquipedLocationHandSecondary ? secondary : -1;
    }

    Stats stats;
    Position position;
    Direction direction = 0;
    float radius = 0.0f;
    int maxHealth = 0;
    bool attackable = true;
    bool turns = true;
    int primary = -1;
    int secondary = -1;
};

// An entity at the given distance and angle (degrees clockwise from +y) from the origin.
inline TestEntity entityAt(float distance, float degrees)
{
    const float radians = degrees * 3.1415927f / 180.0f;
    return TestEntity(distance * std::sin(radians), distance * std::cos(radians));
}
