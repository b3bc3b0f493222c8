// Reach tests that serve both ends of a pair within one step.
#include "game/world/Game.h"
#include "game/world/Sentient.h"

bool Game::canReachShared(const Sentient* from, const Entity* to)
{
    if (!from)
        return false;
    const int a = from->getEntityNumber();
    const int b = to ? to->getEntityNumber() : -1;
    if (a < 0 || b < 0 || a == b)
        return from->canReach(to);
    if (sharedReachStep_ != stepSerial_) {
        sharedReach_.clear();
        sharedReachStep_ = stepSerial_;
    }
    const uint32_t low = static_cast<uint32_t>(a < b ? a : b);
    const uint32_t high = static_cast<uint32_t>(a < b ? b : a);
    const uint32_t key = low << 16 | high;
    auto found = sharedReach_.find(key);
    if (found != sharedReach_.end() && found->second.from == to) {
        // The other end's test, taken once: a second question from here tests again.
        const bool reached = found->second.reached;
        sharedReach_.erase(found);
        return reached;
    }
    const bool reached = from->canReach(to);
    sharedReach_[key] = SharedReach{from, reached};
    return reached;
}
