// Plain entities that wander about a place, for net_harness server: they
// cross the edges of the players' view boxes, and now and then one goes and
// another takes a free slot, so the state messages carry records, deletions
// and reused numbers.
#pragma once

#include <cstdint>
#include <random>

#include "engine/core/Containers.h"
#include "engine/core/Position.h"

class Entity;

class Wanderers {
public:
    explicit Wanderers(uint32_t seed) : rng_(seed) {}

    // count entities about the place, each within spread of it on both axes.
    void spawn(int count, const Position& around, const Vector2& spread);
    // Each moves on; about every replaceSeconds one leaves the game and a new one comes.
    void step(float seconds, float replaceSeconds = 2.0f);
    int count() const { return entities_.count(); }

private:
    Entity* make();

    std::mt19937 rng_;
    Position home_;
    Vector2 spread_;
    Array<Entity*> entities_;
    Array<Vector2> headings_;
    float sinceReplace_ = 0.0f;
};

// FNV-1a over the numbers, in the order given.
uint64_t digestNumbers(const Array<int>& numbers);
