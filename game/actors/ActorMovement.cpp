// The actor's walk: a goal or a target to follow, a path found by the path
// finder, and the step along it one placement-grid cell at a time.
#include "engine/core/Math.h"
#include "game/actors/Actor.h"
#include "game/server/Game.h"
#include "game/world/PathFinder.h"

namespace {

constexpr int kBlockerMask = Game::kSolidMaskDefault;

Position cellOf(const Position& p)
{
    Position cell = p;
    cell.snapToGrid();
    return cell;
}

bool sameCell(const Position& a, const Position& b)
{
    const Position ca = cellOf(a);
    const Position cb = cellOf(b);
    return ca.level == cb.level && ca.x == cb.x && ca.y == cb.y;
}

} // namespace

// A new search is asked for only when the goal's cell or the target changes:
// a chase would otherwise search again at every cell it walks.
void Actor::setMoveGoal(const Position& goal, Entity* target)
{
    bool changed = !moving_ || moveTarget_.get() != target || !sameCell(goal, moveGoal_);
    if (changed && moving_ && !pathNeeded_ && target && moveTarget_.get() == target && pathStillReaches(goal, target))
        changed = false;
    moveGoal_ = goal;
    moveTarget_ = target;
    moving_ = true;
    if (changed)
        pathNeeded_ = true;
}

void Actor::moveTo(const Position& goal) { setMoveGoal(goal, nullptr); }

// A target that moved a cell or two is still reached where the path ends: the
// walk keeps its path then, unless the target is reached where a new search
// would start (it would end the walk there).
bool Actor::pathStillReaches(const Position& goal, const Entity* target) const
{
    if (!headingToWaypoint_ && path_.stepIndex >= path_.stepCount)
        return false;
    const Position from = headingToWaypoint_ ? nextWaypoint_ : cellOf(getPosition());
    if (PathFinder::isTargetReachedFrom(this, from, goal, target))
        return false;
    Vector2 walked;
    for (int i = path_.stepIndex; i < path_.stepCount; ++i)
        walked += Math::directionToGridStep(path_.steps[i]);
    return PathFinder::isTargetReachedFrom(this, from + walked, goal, target);
}

void Actor::moveToEntity(Entity* target)
{
    if (target)
        setMoveGoal(target->getPosition(), target);
}

// Where it stands; the next walk steps back onto the grid.
void Actor::stopMoving()
{
    moving_ = false;
    pathNeeded_ = false;
    path_.stepCount = 0;
    path_.stepIndex = 0;
    moveTarget_ = nullptr;
    headingToWaypoint_ = false;
    readyForNextStep_ = true;
}

// The Movement stat follows at once.
void Actor::setSprinting(bool sprinting)
{
    if (sprinting == sprinting_)
        return;
    sprinting_ = sprinting;
    updateStats(false);
}

void Actor::teleportTo(const Position& position)
{
    Sentient::teleportTo(position);
    stopMoving();
}

void Actor::failWalk()
{
    moving_ = false;
    path_.stepCount = 0;
    path_.stepIndex = 0;
    processSimpleEvent(kSimpleEventPathFindingFailed, nullptr);
}

bool Actor::repeatsFailedWalk(const Position& from, const Entity* target) const
{
    if (!walkFailed_ || !gGame || !(gGame->getTime() < walkRetryAfter_))
        return false;
    if (walkFailedToTarget_ != (target != nullptr) || walkFailedTarget_.get() != target)
        return false;
    return sameCell(from, walkFailedFrom_) && sameCell(moveGoal_, walkFailedGoal_);
}

void Actor::rememberFailedWalk(const Position& from, Entity* target)
{
    if (!gGame)
        return;
    walkFailed_ = true;
    walkFailedToTarget_ = target != nullptr;
    walkFailedTarget_ = target;
    walkFailedFrom_ = from;
    walkFailedGoal_ = moveGoal_;
    walkRetryAfter_ = gGame->getTime() + kWalkRetryTime;
}

// A chaser whose enemy stands hemmed in by others asks every step; the same
// question from the same cell is answered by the failure it just had.
void Actor::searchPath()
{
    pathNeeded_ = false;
    path_.stepCount = 0;
    path_.stepIndex = 0;
    Entity* target = moveTarget_.get();
    if (target)
        moveGoal_ = target->getPosition();
    const Position from = getPosition();
    if (repeatsFailedWalk(from, target)) {
        failWalk();
        return;
    }
    if (gPathFinder && gPathFinder->findPath(this, from, moveGoal_, target, kBlockerMask, &path_, nullptr)) {
        walkFailed_ = false;
        return;
    }
    path_.stepCount = 0;
    rememberFailedWalk(from, target);
    failWalk();
}

void Actor::walk(float dt)
{
    if (readyForNextStep_ && pathNeeded_)
        searchPath();
    float budget = getMoveSpeed() * dt;
    Position at = getPosition();
    bool moved = false;
    while (budget > 0.0f) {
        if (headingToWaypoint_) {
            const Vector2 d = nextWaypoint_ - at;
            const float length = d.length();
            if (length > budget) {
                at = at + d * (budget / length);
                readyForNextStep_ = false;
                budget = 0.0f;
            } else {
                at = nextWaypoint_;
                headingToWaypoint_ = false;
                readyForNextStep_ = true;
                budget -= length;
                at.snapToGrid();
                // The goal changed on the way: the search starts from here.
                if (pathNeeded_) {
                    setPosition(at);
                    searchPath();
                }
            }
            setDirection(pathDirection_);
            moved = true;
        } else if (path_.stepIndex < path_.stepCount) {
            if (!readyForNextStep_)
                break;
            const Direction step = path_.steps[path_.stepIndex++];
            const Position next = at + Math::directionToGridStep(step);
            if (canStandAt(next)) {
                setMovePosition(next);
                nextWaypoint_ = getMovePosition();
                pathDirection_ = step;
                headingToWaypoint_ = true;
            } else {
                // A blocked step ends this step's walk; the path goes with it.
                failWalk();
                budget = 0.0f;
            }
        } else {
            const bool arrived = moving_;
            moving_ = false;
            pathNeeded_ = false;
            path_.stepCount = 0;
            path_.stepIndex = 0;
            moveTarget_ = nullptr;
            budget = 0.0f;
            // Told after the walk is cleared, so a behaviour may set off again at once.
            if (arrived)
                processSimpleEvent(kSimpleEventPathFindingSuccess, nullptr);
        }
    }
    // Standing still leaves the position and the level's index as they are.
    if (moved) {
        setPosition(at);
        playAnimationByName("walk", kAnimationPriorityMovement, kAnimationLoop, false, false);
    } else {
        stopAnimationByName("walk");
    }
}

void Actor::addNearbyBlockers(CollisionMap& map, const Vector2&, int solidTypeMask)
{
    if (!gGame)
        return;
    Array<Entity*> found;
    gGame->findEntitiesNear(this, kBlockerRange, kQueryKeepAll | kQueryExcludeSource, false, found);
    for (Entity* e : found)
        if (e->isSolid() && (solidTypeMask & (1 << e->getSolidType())) != 0)
            map.addBlocker(e);
}
