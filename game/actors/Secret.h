// A hidden entrance of a level: a player who uses it at night, beside lit
// torches that all shine red, opens a gate pair to the world's treasure level,
// once per player and difficulty.
#pragma once

#include "game/actors/Entity.h"

class Player;

class Secret : public Entity {
public:
    // The one index that gives a secret its behaviour.
    static constexpr int kActiveSecretIndex = 1;
    static constexpr float kTorchRadius = 100.0f;
    // Gates of this kind join the secret to the treasure level.
    static constexpr int kGateType = 3;
    static constexpr int kMonsterLevelPerDifficulty = 25;

    Secret() = default;
    ~Secret() override = default;

    // The entity keys, then Solid and SecretIndex (above 1 counts as 0).
    void readDefinition(DatabaseEntry* entry) override;
    // With the active index: the found stat and the world's difficulty as its bit.
    void build() override;
    // A player that may enter opens the portal and records the find.
    void finishUse(Entity* user) override;

    // Night, no quest solved in this difficulty, and only red lit torches near
    // (at least one).
    bool canOpenNow() const;
    bool canEnter(const Player* player) const;
    // The gate pair to a random open spot of the treasure level, whose
    // monsters then match the difficulty; false without a treasure level.
    bool openPortal();
    void markFound(Player* player) const;

    int getSecretIndex() const { return secretIndex_; }
    int getFoundStat() const { return foundStat_; }
    int getFoundBit() const { return foundBit_; }

private:
    int secretIndex_ = 0;
    int foundStat_ = -1;
    int foundBit_ = -1;
};
