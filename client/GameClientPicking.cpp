// Where the client's entities lie on the screen, and which one the mouse
// points at.
#include <algorithm>
#include <cmath>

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
    if (!isInGame())
        return nullptr;
    const bool skipPlayer = excluded && excluded == player_.get();
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const ScreenView view = getScreenView();
    EntityClient* best = nullptr;
    float bestPriority = 0.0f, bestDistance = 0.0f;
    for (int i = 0; i < kEntitySlots; ++i) {
        EntityClient* e = getEntity(i);
        if (!e || e == excluded || (skipPlayer && i == localEntityNumber_))
            continue;
        if (e->getActionType(false, false) == 0)
            continue;
        Vector2 bottomLeft, topRight;
        getScreenRect(e, view, bottomLeft, topRight);
        if (!(fx >= bottomLeft.x && fx <= topRight.x && fy >= topRight.y && fy <= bottomLeft.y))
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
