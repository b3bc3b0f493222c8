// The local player's own drawing: the body's effect shaders at the player,
// the selected entity's marker, the body's overlays and the use hints.
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "game/defs/GameDefinitions.h"
#include "net/ClientSystem.h"
#include "render/GraphicsSystem.h"
#include "ui/UISystem.h"
#include "ui/UIWidget.h"

namespace {
constexpr float kSelectedMarkerSize = 48.0f;
}

void PlayerClient::drawInWorld()
{
    EntityClient::drawInWorld();
    if (!gGraphicsSystem)
        return;
    // The effects belong to the body, but the position and rotation come from the player entity,
    // so the shaders follow the player's own transform.
    if (EntityClient* body = getBody()) {
        Position3 position;
        Matrix3x3 rotation;
        getWorldTransform(position, rotation);
        drawStatusEffectShaders(position, rotation, body->getStatusEffects(), false);
    }
    // The marker is left out for a hidden or secret entity, and also when no definitions are
    // loaded or they turn the icon off.
    const EntityClient* selected = getSelected();
    if (!selected || selected->isHidden() || selected->isSecret() || !gGameDefinitions ||
        !gGameDefinitions->getShowSelectedEntityIcon())
        return;
    gGraphicsSystem->queueGroundQuad(selectedTargetShader_, Position3(selected->getPosition()),
                                     kSelectedMarkerSize * 1.0f, Color(selected->getMapColorIndex()), 1.0f);
}

void PlayerClient::drawOverlays(const OverlaySettings& settings)
{
    if (EntityClient* body = getBody())
        body->drawOverlays(settings);
    drawUseHints();
}

// Takes the first slot without a source. When none is free the hint is dropped, and a widget added
// twice holds two slots. The slot keeps the bare pointer and drawUseHints calls through it, so a
// widget must be withdrawn with removeUseHint before it is destroyed.
void PlayerClient::addUseHint(UIWidget* source)
{
    if (!source || !gUISystem || !gUISystem->isShowUseHints())
        return;
    for (UseHint& hint : useHints_)
        if (!hint.source) {
            // A set source is what marks the slot as taken. The hint starts invisible, and
            // updateUseHints raises its alpha from here.
            hint.source = source;
            hint.alpha = 0.0f;
            hint.fadingIn = true;
            return;
        }
}

void PlayerClient::removeUseHint(const UIWidget* source)
{
    // The loop does not stop at the first match, because the same widget may hold several slots.
    for (UseHint& hint : useHints_)
        if (hint.source == source)
            hint.source = nullptr;
}

void PlayerClient::clearUseHints()
{
    for (UseHint& hint : useHints_)
        hint.source = nullptr;
}

// Runs each hint through one fade in and one fade out, then frees its slot. With both speeds at 2
// and dt at 0.25, alpha goes 0.5, 1.0, then 0.5, 0.0, and the next update takes it to -0.5 and
// clears the source.
void PlayerClient::updateUseHints(float dt)
{
    if (!gGameDefinitions)
        return;
    for (UseHint& hint : useHints_) {
        if (!hint.source)
            continue;
        if (hint.fadingIn) {
            hint.alpha += dt * gGameDefinitions->getUseHintFadeInSpeed();
            if (hint.alpha >= 1.0f) {
                hint.alpha = 1.0f;
                hint.fadingIn = false;
            }
        } else {
            hint.alpha -= dt * gGameDefinitions->getUseHintFadeOutSpeed();
            if (hint.alpha < 0.0f)
                hint.source = nullptr;
        }
    }
}

void PlayerClient::drawUseHints()
{
    if (!gGraphicsSystem || !gClientSystem || !gGameDefinitions)
        return;
    const float size = gGameDefinitions->getUseHintSize();
    // The player's screen position is worked out once and shared. The hints are told apart by
    // their own offset from it, which is the image's first corner.
    const Vector2 at = gClientSystem->worldToScreen(getPosition(), true);
    for (const UseHint& hint : useHints_) {
        if (!hint.source)
            continue;
        const float x = at.x + hint.offset.x, y = at.y + hint.offset.y;
        gGraphicsSystem->drawImage(hint.source->getTexture(), x, y, x + size, y + size, Color(1.0f, 1.0f, 1.0f),
                                   hint.alpha, false, false, false, false);
    }
}
