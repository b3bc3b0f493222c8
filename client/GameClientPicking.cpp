// Where the client's entities lie on the screen, and which one the mouse
// points at.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "client/GameClient.h"
#include "game/defs/GameDefinitions.h"
#include "net/ClientSystem.h"
#include "render/model/ModelFiles.h"
#include "render/model/ModelResource.h"
#include "ui/input/InputSystem.h"

namespace {

// The least height of a pick rectangle, in screen units at zoom 1.
constexpr float kMinPickHeight = 72.0f;

float currentAnimationHeight(const EntityClient* e)
{
    const Animation* animation = e->getAnimationRecord(e->getAnimation());
    const AnimationResource* resource = animation ? animation->getAnimationResource() : nullptr;
    if (!resource)
        return 0.0f;
    const int frame = static_cast<int>(std::floor(std::max(e->getAnimationTime(), 0.0f) * animation->getFps()));
    return resource->getFrameMaxs(frame).z * e->getScale();
}

} // namespace

Vector2 GameClient::worldToScreen3(const Position3& p) const
{
    return gClientSystem ? gClientSystem->worldToScreen3(p, true) : Vector2();
}

// The view's base and scale, read once for all the entities of a pick.
struct GameClient::ScreenView {
    Position base;
    float zoom = 1.0f, heightFactor = 1.0f, widescreen = 1.0f, minSize = 0.0f;
};

GameClient::ScreenView GameClient::getScreenView() const
{
    ScreenView view;
    if (!gClientSystem)
        return view;
    gClientSystem->getViewScale(view.zoom, view.heightFactor, view.widescreen);
    view.base = gClientSystem->getPlayerPosition();
    view.minSize = gGameDefinitions ? gGameDefinitions->getMinSelectionSize() : 0.0f;
    return view;
}

void GameClient::getScreenRect(const EntityClient* e, Vector2& bottomLeft, Vector2& topRight) const
{
    getScreenRect(e, getScreenView(), bottomLeft, topRight);
}

void GameClient::getScreenRect(const EntityClient* e, const ScreenView& view, Vector2& bottomLeft,
                               Vector2& topRight) const
{
    bottomLeft = topRight = Vector2();
    if (!e || !gClientSystem)
        return;
    const Vector2 p =
        ClientSystem::worldToScreenFrom(e->getPosition(), view.base, view.zoom, view.heightFactor, view.widescreen);
    float r = 0.0f, h = 0.0f;
    if (e->getModel()) {
        r = std::max(e->getRadius(), e->getSelectRadius());
        h = currentAnimationHeight(e) / view.heightFactor;
    }
    const float bottom = p.y + r / view.heightFactor;
    r = std::max(r, view.minSize);
    bottomLeft = Vector2(p.x - r, bottom);
    topRight = Vector2(p.x + r, p.y - std::max(kMinPickHeight, h) / view.zoom);
}

EntityClient* GameClient::pickEntity(int x, int y, const EntityClient* excluded) const
{
    // Without the view nothing has a place on the screen.
    if (!isInGame() || !gClientSystem)
        return nullptr;
    const bool skipPlayer = excluded && excluded == player_.get();
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const ScreenView view = getScreenView();
    Vector2 centre, perUnit;
    ClientSystem::getScreenMapping(view.zoom, view.heightFactor, view.widescreen, centre, perUnit);
    // Most entities lie far from the point: a coarse test of the screen point,
    // with room for its rounding, leaves only those that may lie under it to
    // be measured, in slot order. No model or animation makes a rectangle
    // wider than the larger radius and the least size, or reach lower than
    // the larger radius; no entity's radius is larger than the largest ever set.
    const float widest =
        std::max({EntityBase::getLargestRadius(), EntityClient::getLargestSelectRadius(), view.minSize, 0.0f});
    auto within = [](float off, float term, float origin, float bound) {
        return off <= bound + (std::fabs(term) + origin + bound) * 1e-5f;
    };
    // A camera too extreme for the products leaves every entity to be measured.
    const bool coarse = std::isfinite(perUnit.x) && std::isfinite(perUnit.y) && perUnit.x > 0.0f && perUnit.y > 0.0f;
    // The first test in world units: dx + dy within a band around the point's.
    float bandLow = -std::numeric_limits<float>::infinity(), bandHigh = std::numeric_limits<float>::infinity();
    if (coarse) {
        const float middle = (fx - centre.x) / perUnit.x, half = widest / perUnit.x;
        const float slack = (std::fabs(middle) + half + centre.x / perUnit.x) * 1e-5f;
        if (std::isfinite(middle) && std::isfinite(half + slack)) {
            bandLow = middle - half - slack;
            bandHigh = middle + half + slack;
        }
    }
    std::array<int, kEntitySlots> near;
    int nearCount = 0;
    const int slots = std::min(kEntitySlots, entities_.count());
    for (int i = 0; i < slots; ++i) {
        const EntityClient* e = entities_[static_cast<size_t>(i)];
        if (!e || e == excluded || (skipPlayer && i == localEntityNumber_))
            continue;
        if (const Position& at = e->getPosition(); at.level == view.base.level) {
            const float dx = at.x - view.base.x, dy = at.y - view.base.y;
            if (!(dx + dy >= bandLow && dx + dy <= bandHigh))
                continue;
            if (coarse) {
                const float termX = (dx + dy) * perUnit.x;
                const float reach = std::max({e->getRadius(), e->getSelectRadius(), 0.0f});
                if (!within(std::fabs(fx - centre.x - termX), termX, centre.x, std::max(reach, view.minSize)))
                    continue;
                const float termY = (dx - dy) * perUnit.y;
                if (!within(fy - centre.y - termY, termY, centre.y, reach / view.heightFactor))
                    continue;
            }
        }
        near[static_cast<size_t>(nearCount++)] = i;
    }
    EntityClient* best = nullptr;
    float bestPriority = 0.0f, bestDistance = 0.0f;
    for (int k = 0; k < nearCount; ++k) {
        EntityClient* e = entities_[static_cast<size_t>(near[static_cast<size_t>(k)])];
        Vector2 bottomLeft, topRight;
        getScreenRect(e, view, bottomLeft, topRight);
        if (!(fx >= bottomLeft.x && fx <= topRight.x && fy >= topRight.y && fy <= bottomLeft.y))
            continue;
        if (e->getActionType(false, false) == 0)
            continue;
        const float priority = e->getMarkerAlpha();
        if (!(priority > 0.0f))
            continue;
        const float cx = (bottomLeft.x + topRight.x) * 0.5f - fx, cy = (bottomLeft.y + topRight.y) * 0.5f - fy;
        const float d2 = cx * cx + cy * cy;
        if (!best || priority > bestPriority || (priority == bestPriority && d2 < bestDistance)) {
            best = e;
            bestPriority = priority;
            bestDistance = d2;
        }
    }
    return best;
}

void GameClient::updateEntityUnderMouse()
{
    int x = 0, y = 0;
    if (gInputSystem)
        gInputSystem->getMousePosition(x, y);
    entityUnderMouse_ = pickEntity(x, y, player_ ? player_->getPickExclusion() : nullptr);
}
