/*
 * Moves a set of game entities at random inside a rectangle and now and then replaces one. spawn
 * sets the rectangle that make and step work in, so it comes first. Entities and headings lie in
 * two arrays that share their indices. The game holds an entity once it has accepted it, so
 * removal goes through the game.
 */
#include "tests/net/harness/Wanderers.h"

#include <algorithm>
#include <cmath>

#include "game/actors/Entity.h"
#include "game/server/Game.h"

namespace {

constexpr float kSpeed = 60.0f;

} // namespace

Entity* Wanderers::make()
{
    std::uniform_real_distribution<float> x(-spread_.x, spread_.x);
    std::uniform_real_distribution<float> y(-spread_.y, spread_.y);
    auto* entity = new Entity();
    entity->setPosition(Position(home_.level, Vector2(home_.x + x(rng_), home_.y + y(rng_))));
    // An entity the game didn't take still belongs to this function; spawn then ends up with fewer
    // than it was asked for.
    if (!gGame || gGame->addEntity(entity) < 0) {
        delete entity;
        return nullptr;
    }
    return entity;
}

void Wanderers::spawn(int count, const Position& around, const Vector2& spread)
{
    home_ = around;
    spread_ = spread;
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
    for (int i = 0; i < count; ++i) {
        if (Entity* e = make()) {
            entities_.push_back(e);
            float a = angle(rng_);
            headings_.push_back(Vector2(std::cos(a), std::sin(a)));
        }
    }
}

void Wanderers::step(float seconds, float replaceSeconds)
{
    std::uniform_real_distribution<float> turn(-0.5f, 0.5f);
    for (int i = 0; i < entities_.count(); ++i) {
        Entity* e = entities_[static_cast<size_t>(i)];
        Vector2& h = headings_[static_cast<size_t>(i)];
        // The turn is up to half a radian per call, whatever the time passed, so more frequent
        // steps wander more.
        float a = std::atan2(h.y, h.x) + turn(rng_);
        h = Vector2(std::cos(a), std::sin(a));
        Position p = e->getPosition();
        float x = p.x + h.x * kSpeed * seconds;
        float y = p.y + h.y * kSpeed * seconds;
        // Turned back at the edge of the place.
        if (std::fabs(x - home_.x) > spread_.x)
            h.x = -h.x;
        if (std::fabs(y - home_.y) > spread_.y)
            h.y = -h.y;
        // With a spread of 100, a step to 102 from home turns the heading round and leaves the
        // entity at 100.
        x = std::clamp(x, home_.x - spread_.x, home_.x + spread_.x);
        y = std::clamp(y, home_.y - spread_.y, home_.y + spread_.y);
        e->setPosition(Position(p.level, Vector2(x, y)));
    }
    sinceReplace_ += seconds;
    // The check for an empty array also keeps the modulo below from dividing by zero.
    if (entities_.empty() || sinceReplace_ < replaceSeconds)
        return;
    sinceReplace_ = 0.0f;
    size_t i = rng_() % entities_.size();
    // Deleted before the new one is made, so that its slot is free to be taken again. The newcomer
    // inherits the heading.
    gGame->deleteEntity(entities_[i], true);
    if (Entity* e = make()) {
        entities_[i] = e;
        return;
    }
    entities_.erase(entities_.begin() + static_cast<std::ptrdiff_t>(i));
    headings_.erase(headings_.begin() + static_cast<std::ptrdiff_t>(i));
}

uint64_t digestNumbers(const Array<int>& numbers)
{
    uint64_t hash = 14695981039346656037ull;
    for (int n : numbers) {
        // Each number goes in as one 32-bit unit, not byte by byte; -1 enters as 4294967295. An
        // empty array gives the starting value.
        hash ^= static_cast<uint32_t>(n);
        hash *= 1099511628211ull;
    }
    return hash;
}
