// The local player's own walking: the client moves the player along a path on
// the placement grid at once, and the server's state corrects it later.
#include <cmath>

#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/core/Math.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/PathFinder.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "ui/input/InputSystem.h"

namespace {

// Solid types 0 and 2 block the walk.
constexpr int kWalkMask = 5;
// Priority passed for the walk animation in updateWalking.
constexpr int kWalkPriority = 8;
constexpr int kMoveAnywhereStateBit = 7;
// Either control key will do. While one is held, a left click on the ground starts no walk and a
// chase of the selected entity is dropped.
constexpr int kControlKey = 29, kRightControlKey = 157;

Direction directionOf(const Vector2& v) { return Math::angleToDirection(v.getAngle()); }

// The hook is a plain function with no object, so it looks the player up again on each event. With
// no game client or no player it returns false.
bool mouseHook(int button, bool down, int x, int y)
{
    PlayerClient* player = gGameClient ? gGameClient->getPlayer() : nullptr;
    return player && player->handleMouseButton(button, down, x, y);
}

} // namespace

bool PlayerClient::isControlHeld()
{
    return gInputSystem &&
           (gInputSystem->isKeyDown(kControlKey, false) || gInputSystem->isKeyDown(kRightControlKey, false));
}

// Drops the path and the followed entity but leaves stepping_ and stepTarget_ alone. A step
// already begun is therefore still finished by updateWalking, and the player doesn't stop between
// two grid spots.
void PlayerClient::endWalk()
{
    moving_ = false;
    needsPath_ = false;
    pathCount_ = 0;
    pathNext_ = 0;
    followEntity_ = nullptr;
}

// Only records the goal; updateWalking does the search once the current step is done. destination_
// keeps the exact position while waypoint_ holds the snapped one that the path finder gets.
// endWalk comes before the flags are set because it clears them.
void PlayerClient::walkTo(const Position& position)
{
    destination_ = position;
    endWalk();
    waypoint_ = position;
    waypoint_.snapToGrid();
    moving_ = true;
    needsPath_ = true;
}

void PlayerClient::walkToEntity(EntityClient* entity)
{
    if (!entity)
        return;
    // Without definitions the grid is 0, no distance is below it, and the player walks towards the
    // entity however near it is.
    const float grid = gGameDefinitions ? gGameDefinitions->getGridSize() : 0.0f;
    if (getDistance(static_cast<const EntityBase*>(entity), true) < grid) {
        endWalk();
        return;
    }
    // walkTo calls endWalk, which clears followEntity_, so the entity must be stored after it.
    walkTo(entity->getMovePosition());
    followEntity_ = entity;
}

// Tests the snapped position against the world first, then against each solid entity whose type
// bit is in the mask. Without a game client only the world counts.
bool PlayerClient::canMoveTo(const Position& position, int mask)
{
    if (hasFlag(kMoveAnywhereStateBit))
        return true;
    Position snapped(position);
    snapped.snapToGrid();
    if (gWorld && (gWorld->isBlockedAt(snapped) || gWorld->isAreaBlocked(snapped, getRadius())))
        return false;
    if (!gGameClient)
        return true;
    // The player's own body stands where the player does and would otherwise block it.
    const EntityClient* body = getBody();
    for (int i = 0; i < GameClient::kEntitySlots; ++i) {
        const EntityClient* e = gGameClient->getEntity(i);
        if (!e || e == body || !e->isSolid())
            continue;
        const int type = static_cast<int>(e->getSolidType());
        // Types outside 0 to 30 are skipped before the shift, which would otherwise leave the
        // range of a signed int. With mask 5, type 2 gives 1 << 2 = 4 and blocks, while type 1
        // gives 2 and does not.
        if (type < 0 || type > 30 || !(mask & (1 << type)))
            continue;
        // The room left between the two circles: centres 1.0 apart with radii 0.5 and 0.4 leave
        // 0.1, which is free. Touching circles block, and so does a NaN, because the test below is
        // written as a negation.
        const float gap = (e->getMovePosition() - snapped).length() - getRadius() - e->getRadius();
        if (!(gap > 0.0f))
            return false;
    }
    return true;
}

// Prefers the player's own grid spot, then the free one of its eight neighbours nearest to the
// real position. On false, spot and direction are left as they were.
bool PlayerClient::findFreeSpot(Position& spot, Direction& direction, int mask)
{
    const Position at(getPosition());
    Position snapped(at);
    snapped.snapToGrid();
    if (canMoveTo(snapped, mask)) {
        spot = snapped;
        direction = directionOf(snapped - at);
        return true;
    }
    bool found = false;
    float best = 0.0f;
    for (Direction d = 0; d < 8; ++d) {
        Position next = snapped + Math::directionToGridStep(d);
        next.snapToGrid();
        if (!canMoveTo(next, mask))
            continue;
        // Measured from the unsnapped position, so the neighbour on the side the player leans
        // towards wins. On a tie the lower direction stays.
        const float distance = (next - at).length();
        if (!found || distance < best) {
            found = true;
            best = distance;
            spot = next;
            direction = d;
        }
    }
    return found;
}

void PlayerClient::findWalkPath()
{
    // Cleared before the search, so a failed search is not repeated until walkTo asks again.
    needsPath_ = false;
    if (!gPathFinder) {
        moving_ = false;
        return;
    }
    PathSteps steps;
    Position closest;
    const Position from(getPosition());
    bool found = gPathFinder->findPath(this, from, waypoint_, followEntity_.get(), kWalkMask, &steps, &closest);
    if (!found) {
        moving_ = false;
        // A level of 0 or more means the finder offered a nearer reachable goal. A second search
        // then heads there, and only its success sets moving_ again.
        if (closest.level >= 0) {
            waypoint_ = closest;
            steps = PathSteps();
            found = gPathFinder->findPath(this, from, waypoint_, followEntity_.get(), kWalkMask, &steps, nullptr);
            if (found)
                moving_ = true;
        }
    }
    if (!found)
        return;
    // Both numbers are clamped before use: the count to what the step limit allows, the index to
    // the count. Steps before stepIndex are not walked.
    pathCount_ = std::min(std::max(steps.stepCount, 0), kMaxPathSteps);
    pathNext_ = std::min(std::max(steps.stepIndex, 0), pathCount_);
    for (int i = 0; i < pathCount_; ++i)
        path_[i] = static_cast<uint8_t>(steps.steps[i]);
    // Nothing left to walk is stored as a count of 0, the one test updateWalking makes for an
    // empty path.
    if (pathNext_ >= pathCount_)
        pathCount_ = pathNext_ = 0;
}

bool PlayerClient::updateWalking(float dt)
{
    walkedThisFrame_ = false;
    EntityClient* body = getBody();
    if (body && body->isDead()) {
        stopWalking();
        return false;
    }
    // The move position is the spot being walked to or stood on. If something now blocks it, the
    // player is sent to a free spot, which replaces any step in progress.
    if (!canMoveTo(getMovePosition(), kWalkMask)) {
        Position spot;
        Direction direction = 0;
        if (findFreeSpot(spot, direction, kWalkMask)) {
            stepTarget_ = spot;
            stepDirection_ = direction;
            setMovePosition(spot);
            stepping_ = true;
        }
    }
    EntityClient* selected = selected_.get();
    // Under actions 2 and 4 the goal is set anew each frame, so the walk follows an entity that
    // moves.
    if (selected && !selected->isHidden() && (action_ == 2 || action_ == 4)) {
        if (isControlHeld())
            action_ = 0;
        else
            walkToEntity(selected);
    }
    // Searches only between steps. A new goal given in mid-step waits until that step has ended.
    if (stepDone_ && needsPath_)
        findWalkPath();

    // Distance for this frame, with the time cut to whole milliseconds: speed 4 and dt 0.0167 give
    // 16 ms and 0.064. A negative dt counts as 0.
    float budget = getMoveSpeed() * static_cast<float>(static_cast<unsigned>(std::max(dt, 0.0f) * 1000.0f)) / 1000.0f;
    Position at(getPosition());
    // A bound on the steps of one frame, whatever the speed says.
    for (int guard = 0; budget > 0.0f && guard < kMaxPathSteps + 2; ++guard) {
        if (stepping_) {
            const Vector2 toTarget = stepTarget_ - at;
            const float length = toTarget.length();
            if (length > budget) {
                // length is greater than a positive budget here, so it can't be zero. With the
                // target 1.0 away and 0.25 to spend, the player covers a quarter of the way.
                at += toTarget * (budget / length);
                stepDone_ = false;
                budget = 0.0f;
            } else {
                at = stepTarget_;
                stepping_ = false;
                stepDone_ = true;
                // What is left carries over into the next step: 0.1 used of 0.25 leaves 0.15.
                // Without this the player would pause at each grid spot.
                budget -= length;
                at.snapToGrid();
            }
            setDirection(stepDirection_);
            walkedThisFrame_ = true;
        } else if (pathCount_ == 0) {
            budget = 0.0f;
            // A pending search means walkTo was called during the step that just ended; endWalk
            // would throw that new goal away.
            if (!needsPath_)
                endWalk();
        } else if (stepDone_) {
            const Direction d = path_[pathNext_];
            stepTarget_ = at + Math::directionToGridStep(d);
            stepDirection_ = d;
            if (++pathNext_ >= pathCount_)
                pathCount_ = pathNext_ = 0;
            // Entities may have moved since the path was found, so each step is checked again
            // before it starts.
            if (!canMoveTo(stepTarget_, kWalkMask)) {
                moving_ = false;
                budget = 0.0f;
            } else {
                // The target becomes the move position before the player gets there, so the check
                // at the top of the next frame tests the spot ahead.
                setMovePosition(stepTarget_);
                stepping_ = true;
            }
        } else {
            budget = 0.0f;
        }
    }
    if (walkedThisFrame_)
        setPosition(at);
    if (walkedThisFrame_) {
        playAnimationByName("walk", kWalkPriority, 0, false, false);
        return true;
    }
    // Standing still, the player turns to the selected entity under action 2, or to the server's
    // target under action 0.
    if (action_ == 2 && selected && canFace(selected))
        faceEntity(selected, false);
    else if (action_ == 0 && serverTarget_ >= 0 && gGameClient)
        if (EntityClient* target = gGameClient->getEntity(serverTarget_); target && canFace(target))
            faceEntity(target, false);
    stopAnimationByName("walk");
    return false;
}

bool PlayerClient::canFace(const EntityClient* entity) const
{
    return entity && !entity->isDead() && !entity->isHidden();
}

// ---------------------------------------------------------------- the mouse

Position PlayerClient::groundUnderMouse(int x, int y) const
{
    Position ground = gClientSystem ? gClientSystem->screenToWorld(x, y, true) : Position();
    // A level below 0 means the first lookup found no ground. The second result is clamped to the
    // level so that a click outside still gives a goal.
    if (ground.level < 0 && gClientSystem) {
        ground = gClientSystem->screenToWorld(x, y, false);
        ground.clampToLevel();
    }
    return ground;
}

void PlayerClient::releaseMouse()
{
    mouseHeld_ = false;
    heldButton_ = kHeldWalking;
    if (gClientSystem)
        gClientSystem->clearMouseButtonHook();
}

// A press of button 0 or 1 returns true, even when the skill is refused; a release or another
// button returns false.
bool PlayerClient::handleMouseButton(int button, bool pressed, int x, int y)
{
    if (button != 0 && button != 1)
        return false;
    const Position ground = groundUnderMouse(x, y);
    EntityClient* aimed = nullptr;
    // While a skill button is held the target stays the selected entity, even if the cursor has
    // moved off it.
    if (!mouseHeld_ || heldButton_ == kHeldWalking)
        aimed = gGameClient ? gGameClient->pickEntity(x, y, getPickExclusion()) : nullptr;
    else
        aimed = selected_.get();
    if (!pressed) {
        if (mouseHeld_)
            releaseMouse();
        return false;
    }
    if (button == 0 && aimed) {
        if (!trySkill(0, 0, aimed))
            return true;
        mouseHeld_ = true;
        heldButton_ = 0;
    } else if (button == 0) {
        if (isControlHeld())
            return true;
        walkTo(ground);
        setAction(0, false, false);
        mouseHeld_ = true;
    } else {
        if (!trySkill(0, 1, aimed)) {
            // A refused skill on button 1 ends the hold, so repeatHeldButton stops trying.
            if (mouseHeld_)
                releaseMouse();
            return true;
        }
        mouseHeld_ = true;
        heldButton_ = 1;
    }
    if (gClientSystem)
        gClientSystem->setMouseButtonHook(&mouseHook);
    return true;
}

void PlayerClient::repeatHeldButton()
{
    if (!mouseHeld_ || !gInputSystem)
        return;
    int x = 0, y = 0;
    gInputSystem->getMousePosition(x, y);
    // A held walk goes straight to walkTo, so an entity passing under the cursor doesn't turn it
    // into an attack. A held skill is repeated as a new press.
    if (heldButton_ == kHeldWalking)
        walkTo(groundUnderMouse(x, y));
    else
        handleMouseButton(heldButton_, true, x, y);
}
