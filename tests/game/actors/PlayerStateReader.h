// The player state as its client reads it, field by field, for the stream
// tests and the state benchmark.
#pragma once

#include <vector>

#include "engine/data/BitArray.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedForms.h"
#include "game/actors/Inventory.h"
#include "game/actors/Player.h"
#include "game/defs/GateInfoList.h"
#include "game/quests/Quest.h"

// The player state as a client decodes it (plain packed form).
struct PlayerState {
    int number = 0, animation = 0, priority = 0, loop = 0;
    // Fields 5 to 41 and 44 by CharacterStat index; -999 for a stat not sent.
    std::vector<int> stats = std::vector<int>(kCharacterStatNum, -999);
    Position playerGate, raidGate;
    uint32_t entityFlags = 0, stateFlags = 0;
    String name;
    Array<int32_t> followers;
    std::vector<int> fun;
    int autoTarget = 0;
    BitArray visited, solved;
    int music = 0;
    float intensity = 0.0f;
};

// The reads are positional, so their order is the stream's field order: one field left out or
// swapped shifts what follows it. The stream must be in packed mode and rewound before the call,
// as writeAndDecode does. The caller can then ask isReadWhole whether something was left over.
inline PlayerState readPlayerState(PackedData& s)
{
    PlayerState st;
    st.number = s.readInt(32);
    st.animation = s.readInt(32);
    st.priority = s.readInt(32);
    st.loop = s.readInt(32);
    // Both ends are included: this run gives 10 of the 97 stats that arrive, each stored under its
    // own index.
    for (int i = kCharacterStatBaseStrength; i <= kCharacterStatSpirit; ++i)
        st.stats[static_cast<size_t>(i)] = s.readInt(32);
    // These 27 stats stand in stream order, so the list must not be sorted or regrouped. A stat
    // missing from it and from the two loops, such as kCharacterStatResistancePhysical, keeps -999
    // and so shows that it was not sent.
    for (CharacterStat i : {kCharacterStatPower,
                            kCharacterStatMaxPower,
                            kCharacterStatPowerRising,
                            kCharacterStatXp,
                            kCharacterStatXpNeeded,
                            kCharacterStatXpDebt,
                            kCharacterStatAttack,
                            kCharacterStatDefense,
                            kCharacterStatArmor,
                            kCharacterStatLevel,
                            kCharacterStatMinDamage,
                            kCharacterStatMaxDamage,
                            kCharacterStatAttackSpeed,
                            kCharacterStatAttributePointsLeft,
                            kCharacterStatSkillPointsLeft,
                            kCharacterStatMovement,
                            kCharacterStatClass,
                            kCharacterStatMoney,
                            kCharacterStatScore,
                            kCharacterStatLives,
                            kCharacterStatResistanceFire,
                            kCharacterStatResistanceCold,
                            kCharacterStatResistancePoison,
                            kCharacterStatResistanceLightning,
                            kCharacterStatResistanceMagic,
                            kCharacterStatSecretsFound,
                            kCharacterStatSpecificSecrets})
        st.stats[static_cast<size_t>(i)] = s.readInt(32);
    st.playerGate = readPackedPosition(s);
    st.raidGate = readPackedPosition(s);
    for (int i = kCharacterStatSkill1; i <= kCharacterStatSkill60; ++i)
        st.stats[static_cast<size_t>(i)] = s.readInt(32);
    st.entityFlags = s.readUInt(32);
    // The bags go into a local that is dropped. They are still read, because that is what brings
    // the stream to the name.
    Inventory inventory;
    inventory.read(s, true, false, 0);
    st.name = s.readString();
    s.readIntArray(st.followers);
    // Values are pushed in index order, so fun[i] belongs to CharacterFunStat i.
    for (int i = 0; i < kCharacterFunStatCount; ++i)
        st.fun.push_back(s.readInt(32));
    st.stateFlags = s.readUInt(32);
    // One quest is read for each slot, whether or not it is active, and dropped like the
    // inventory.
    for (int i = 0; i < Player::kNumQuestSlots; ++i) {
        Quest quest;
        quest.readPackedData(s, true, false, 0);
    }
    GateInfoList gates;
    gates.readKnownFlags(s);
    st.autoTarget = s.readInt(32);
    // Both arrays start out empty and get their length from the stream, so a test can check the
    // count as well as the bits.
    s.readBoolArray(st.visited, true);
    s.readBoolArray(st.solved, true);
    st.music = s.readInt(32);
    st.intensity = s.readFloat();
    return st;
}
