// Monsters of two factions that hate each other, for net_harness server and
// the scale tests: they stand about a place inside the players' view boxes,
// find each other and fight, and those that fall are made again, so the
// state messages carry a crowd that changes every step, as a battle does.
#pragma once

#include <cstdint>
#include <random>

#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/objects/SimpleData.h"

class Actor;
class MonsterType;

class Fighters {
public:
    // roomLeft: the slots of the entity table the fighters leave to the
    // rest (players and their covenants' objects, what the fight drops).
    explicit Fighters(uint32_t seed, int roomLeft = roomFor(8)) : rng_(seed), roomLeft_(roomLeft) {}
    // Room for that many players (each brings its covenant's objects) and the fight's loot.
    static constexpr int roomFor(int players) { return 100 + 10 * players; }

    // The place and how many stand there: the level around it is loaded and
    // the monsters are put on free spots within spread of it on both axes.
    // False when the sample has no monsters of the two kinds.
    bool spawn(int count, const Position& around, const Vector2& spread);
    // Those that fell or left are made again, at most perStep a call, while
    // the table has room beside what the fight makes (its blows' effects
    // take the slots the game leaves them).
    void topUp(int perStep = 50);
    int count() const;

private:
    Actor* make();

    std::mt19937 rng_;
    int roomLeft_;
    Position home_;
    Vector2 spread_;
    int wanted_ = 0;
    int made_ = 0;
    const MonsterType* kinds_[2] = {nullptr, nullptr};
    Array<SafePtr<Actor>> actors_;
};
