// The frame: the settings changed since the last one, the world camera on
// the local player, the ground of the visible tiles, the queue sorted and
// drawn, the editors, then the flat screen and the swap. Also the viewport
// helpers of the 640 x 480 screen and the zoom with its bounds.
#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

#include "engine/core/Report.h"
#include "engine/diag/Profiler.h"
#include "game/defs/EntityBase.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "render/GraphicsSystem.h"
#include "render/LightingSystem.h"
#include "render/RenderEntity.h"
#include "render/effects/EffectManager.h"
#include "render/model/ModelResource.h"
#include "render/model/ModelSupport.h"

namespace {

// Drives one displayed frame and holds the camera, zoom and tile window maths behind it. drawFrame
// lets beginFrame apply changed settings, puts the camera on the player, queues tiles and level
// objects, draws the queue and the passes over it, then draws the flat screen and swaps. The order
// matters: addLevelTiles reads the camera target and zoom set before it, and the flat parts must
// cover the finished world. Numbers from settings and data are held to finite, bounded ranges
// before they reach the camera or the tile loops.
float clampTo(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

// The text's number; 1 when it holds none or one that is not finite.
float zoomOf(const String& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtof leaves end at begin when it reads no number. It also accepts "inf" and "nan", hence
    // the finite check, and ignores trailing text, so "1.2x" gives 1.2.
    const float value = std::strtof(begin, &end);
    return end == begin || !std::isfinite(value) ? 1.0f : value;
}

// [first, end) held to the most tiles a side around its middle, so no
// DrawDistance from data stalls a frame; true when it was held.
bool holdSpan(double& first, double& end)
{
    const int most = GraphicsSystem::kMostTilesASide;
    if (end - first <= most)
        return false;
    // The floor keeps both ends whole, as the caller casts them to int. With a limit of 100, [0,
    // 300) has its middle at 150 and becomes [100, 200).
    const double middle = std::floor((first + end) / 2.0);
    first = middle - most / 2;
    end = first + most;
    return true;
}

} // namespace

// ---------------------------------------------------------------- settings

void GraphicsSystem::setZoom(float value)
{
    // The bounds are settings too and are held first: the lower to 0.1 to 1, the upper to 1 to 3.
    // So low cannot exceed high, and a zoom of 1 is within them whatever the settings say.
    const float low = clampTo(zoomMin.isValid() ? zoomOf(zoomMin.getString()) : 0.6f, 0.1f, 1.0f);
    const float high = clampTo(zoomMax.isValid() ? zoomOf(zoomMax.getString()) : 1.4f, 1.0f, 3.0f);
    // The held bounds are written back so that the settings show what is in force: a zoomMax of 9
    // becomes 3.
    zoomMin.setString(String::format("%f", static_cast<double>(low)));
    zoomMax.setString(String::format("%f", static_cast<double>(high)));
    // A NaN would pass through clampTo, as both of its comparisons are false for it, so a value
    // that is not finite becomes 1 first.
    const float held = clampTo(std::isfinite(value) ? value : 1.0f, low, high);
    // Only the setting is written here. beginFrame copies it into zoom once the setting reports a
    // change.
    zoomVar.setString(String::format("%f", static_cast<double>(held)));
}

// A smaller zoom narrows the tile window, so zooming in subtracts.
void GraphicsSystem::zoomIn() { setZoom(zoom - 0.1f); }

void GraphicsSystem::zoomOut() { setZoom(zoom + 0.1f); }

void GraphicsSystem::applyGroundDetail()
{
    // The world gets the new value before its levels apply it. The area editor is told even when
    // there is no world.
    if (gWorld) {
        gWorld->setGroundDetail(getGroundDetail());
        for (int i = 0; i < gWorld->getNumLevels(); ++i)
            if (Level* level = gWorld->getLevel(i))
                level->applyGroundDetail();
    }
    getEditors().applyAreaEditorGroundDetail();
}

bool GraphicsSystem::isShowCollisionGridOn() const
{
    // Here and in the three queries below, a setting that is not valid counts as off.
    return showCollisionGrid.isValid() && showCollisionGrid.getInt() != 0;
}

bool GraphicsSystem::isShowSightCollisionGridOn() const
{
    return showSightCollisionGrid.isValid() && showSightCollisionGrid.getInt() != 0;
}

bool GraphicsSystem::isShowTagsOn() const { return showTags.isValid() && showTags.getInt() != 0; }

bool GraphicsSystem::isBlendedTilesOn() const { return blendedTiles.isValid() && blendedTiles.getInt() != 0; }

// ---------------------------------------------------------------- camera and viewport

void GraphicsSystem::setCamera(const Position3& target, const Position3& eyeAt, float cameraZoom)
{
    cameraTarget = Position(target);
    cameraLevel = target.level;
    eye = eyeAt;
    // Target and eye are subtracted below, so both must be in the coordinates of one level.
    if (eye.level != target.level)
        eye.convertToLevel(target.level);
    const Vector3 d = target - eye;
    const Vector3 angles = Math::vectorToAngles(d);
    cameraRotation.setFromAngles(angles.x, angles.y, angles.z);
    // The length of the view ray per unit of height it falls: for d = (0, 30, -40) the length is
    // 50 and the factor 1.25. A camera that does not look down gets 1, which also avoids a
    // division by zero.
    heightFactor = d.z < 0.0f ? d.length() / -d.z : 1.0f;
    // The matrix call takes no arguments, so eye and rotation must be stored by now. Projection
    // and frustum planes get the same zoom, so that culling agrees with what is seen.
    buildCameraMatrix();
    loadMatrix(GL_MODELVIEW, modelView);
    setWorldProjection(cameraZoom);
    buildFrustumPlanes(true, cameraZoom);
    // glClear leaves the depth buffer alone while depth writes are off, and setGameCamera may
    // clear right after this.
    stateCache.setDepthWrite(true, false);
}

const Vector3& GraphicsSystem::getCameraOffset() const
{
    return r_overheadView.isValid() && r_overheadView.getBool() ? overheadViewOffset : viewOffset;
}

void GraphicsSystem::setGameCamera(float cameraZoom, bool clear)
{
    const Position player = getClient().getPlayerPosition();
    const Position3 target(player.level, Vector3(player.x, player.y, 0.0f));
    // On the target's level as it is: the eye needs no neighbour to stand in.
    const Position3 eyeAt(target.level, target.toVector3() + getCameraOffset());
    setCamera(target, eyeAt, cameraZoom);
    // The sight overlay and the debug grids pass false, because they draw over a finished world
    // that a clear would erase.
    if (clear)
        clearBuffers();
}

void GraphicsSystem::centerViewportOn(const Vector2& point)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // Both sizes are divisors below; a window without area leaves the viewport as it is.
    if (!(w > 0.0f) || !(h > 0.0f))
        return;
    // The distance from the window's middle in pixels, scaled by the share of the window the
    // viewport takes. With a window 1280 wide and a viewport 640 wide at x 0, point.x 480 becomes
    // 960, is 320 right of the middle and moves the viewport by 160.
    const float x = (point.x * w / 640.0f - 0.5f * w) * (viewport.width / w) + viewport.x;
    // The subtraction is the other way round here because the point's y counts down from the top
    // and GL's counts up from the bottom.
    const float y = (0.5f * h - point.y * h / 480.0f) * (viewport.height / h) + viewport.y;
    setViewport(x, y, viewport.width, viewport.height, false);
}

int GraphicsSystem::getViewWidth() const
{
    return fullscreen ? width : static_cast<int>(std::floor(viewport.width + 0.5f));
}

int GraphicsSystem::getViewHeight() const
{
    return fullscreen ? height : static_cast<int>(std::floor(viewport.height + 0.5f));
}

void GraphicsSystem::toNormalizedScreen(const Vector2& point, Vector2& out)
{
    // From 640 x 480 with y down to -1 to 1 with y up: (0, 0) gives (-1, 1) and (320, 240) gives
    // (0, 0).
    out = Vector2((point.x - 320.0f) / 320.0f, (240.0f - point.y) / 240.0f);
}

// ---------------------------------------------------------------- the frame

void GraphicsSystem::beginFrame()
{
    // The counter dates cached data such as an entity's light cube, so it must advance before
    // anything of the new frame is drawn.
    ++frameNumber;
    trianglesDrawn = 0;
    trianglePasses = 0;
    // The settings below share one pattern: act only on a change, then clear the mark so that the
    // work is not repeated next frame.
    if (monitorSync.isValid() && monitorSync.hasChanged()) {
        applySwapInterval();
        monitorSync.clearChanged();
    }
    if (r_maxLights.isValid() && r_maxLights.hasChanged()) {
        if (gLightingSystem)
            gLightingSystem->setMaxLights(r_maxLights.getInt());
        r_maxLights.clearChanged();
    }
    if (r_shadows.isValid() && r_shadows.hasChanged()) {
        updateShadowMode();
        r_shadows.clearChanged();
    }
    // Through the bounds: a console or configuration value reaches the camera held to them.
    if (zoomVar.isValid() && zoomVar.hasChanged()) {
        // setZoom may rewrite the text, so it is read again for zoom. The mark is cleared last,
        // since that rewriting can set it again.
        setZoom(zoomOf(zoomVar.getString()));
        zoom = zoomOf(zoomVar.getString());
        zoomVar.clearChanged();
    }
    const bool anisotropic = r_anisotropic.isValid() && r_anisotropic.hasChanged();
    const bool anisotropicValue = r_anisotropicValue.isValid() && r_anisotropicValue.hasChanged();
    // Either setting calls for the same update, so both marks are read first and a change of both
    // costs one call.
    if (anisotropic || anisotropicValue) {
        applyAnisotropy();
        r_anisotropic.clearChanged();
        r_anisotropicValue.clearChanged();
    }
    if (r_groundDetail.isValid() && r_groundDetail.hasChanged()) {
        applyGroundDetail();
        r_groundDetail.clearChanged();
    }
    if (r_gamma.isValid() && r_gamma.hasChanged()) {
        setGamma(r_gamma.getFloat());
        r_gamma.clearChanged();
    }
    updateTextMessages();
}

void GraphicsSystem::drawFrame(float seconds)
{
    if (!displayStarted || fullscreenSuspended)
        return;
    {
        // The scope closes before the usage report and the screenshot, so neither counts as
        // rendering time.
        ProfileScope section(kProfileRenderer);
        acquireContext(false);
        beginFrame();
        glDrawBuffer(GL_BACK);
        glEnable(GL_TEXTURE_2D);
        clearRenderSurfaces();
        RenderClient& client = getClient();
        RenderUi& ui = getUi();
        RenderEditors& editors = getEditors();
        client.updateWorldMap();
        if (client.isWorldMapShown()) {
            client.drawWorldMap();
        } else if (ui.hasFullScreenMenu() || editors.isAreaEditorActive()) {
            setGameCamera(zoom, true);
            clearBuffers();
        } else {
            setGameCamera(zoom, true);
            if (client.isGameStarted()) {
                // What is queued from here on is drawn by drawRenderSurfaces; a surface added
                // after that call would miss this frame.
                addLevelTiles(seconds);
                client.drawWorldOverlays();
                if (gEffectManager)
                    gEffectManager->render();
                drawRenderSurfaces();
                // The bloom copies the screen, so it needs the finished world and must run before
                // the flat parts, which would glow too. The debug grids follow it for the same
                // reason.
                drawTexturePasses();
                if (isShowCollisionGridOn())
                    drawCollisionGrid(true);
                if (isShowSightCollisionGridOn())
                    drawCollisionGrid(false);
                if (showSightGrid.isValid() && showSightGrid.getInt() != 0)
                    drawSightGrid();
                client.drawMiniMap();
            }
        }
        editors.drawAreaEditor();
        editors.drawModelEditor();

        begin2D();
        set2DRenderState();
        client.drawHudOverlays();
        ui.drawHelpBottom(seconds);
        // The messages come in two lots, one under the menus and one over them.
        drawTextMessages(true);
        ui.updateAndDrawMenus(seconds);
        drawTextMessages(false);
        drawConsole();
        ui.drawHelpTop(seconds);
        drawFps();
        ui.draw();
        bindGLTexture(0);
        swapBuffers();
        releaseContext();
    }
    reportUsage();
    if (isScreenshotKeyPressed())
        saveScreenshot();
}

bool GraphicsSystem::getTileWindow(const Vector2& target, float cameraZoom, float widescreen,
                                   const Vector2& drawDistance, float tileSize, TileWindow& out)
{
    // The window is reset first, so a caller that gets false finds no tiles from an earlier call.
    out = TileWindow();
    if (!(tileSize > 0.0f) || !std::isfinite(tileSize))
        return false;
    const double t = tileSize;
    const double rx = static_cast<double>(widescreen) * drawDistance.x;
    const double ry = static_cast<double>(widescreen) * drawDistance.y;
    const double x0 = target.x - cameraZoom * rx;
    const double y0 = target.y - cameraZoom * ry;
    // Rounding outward keeps tiles that are only partly in range, and the end is exclusive. With
    // tiles of 64, a target at 100 and a reach of 200 at zoom 1, the range is -100 to 300, giving
    // xMin -2 and xEnd 5: tiles -2 to 4.
    double xMin = std::floor(x0 / t);
    double xEnd = std::ceil((x0 + 2.0 * rx * cameraZoom) / t);
    double yMin = std::floor(y0 / t);
    double yEnd = std::ceil((y0 + 2.0 * ry * cameraZoom) / t);
    // Casting a double outside the range of int is undefined, so far-off indexes are refused here.
    // The negated comparison refuses NaN as well.
    for (double v : {xMin, xEnd, yMin, yEnd})
        if (!(std::fabs(v) < 1.0e8))
            return false;
    const bool heldX = holdSpan(xMin, xEnd);
    const bool heldY = holdSpan(yMin, yEnd);
    out.xMin = static_cast<int>(xMin);
    out.xEnd = static_cast<int>(xEnd);
    out.yMin = static_cast<int>(yMin);
    out.yEnd = static_cast<int>(yEnd);
    out.held = heldX || heldY;
    return true;
}

void GraphicsSystem::addLevelTiles(float seconds)
{
    RenderClient& client = getClient();
    // The local player's box on the screen, which level objects fade out of.
    EntityBase* player = client.getPlayerEntity();
    Bounds2 playerBounds;
    playerBounds.initBounds(Vector2());
    Position3 playerAt;
    if (player) {
        // An entity that is no RenderEntity has no scale to ask for and counts as 1.
        const RenderEntity* shown = dynamic_cast<const RenderEntity*>(player);
        playerAt = Position3(player->getPosition());
        getModelScreenBounds(player->getModelHandle(), playerAt, 0, 0.0f, shown ? shown->getScale() : 1.0f,
                             playerBounds);
    }
    if (!client.isInGame() || client.getCurrentLevel() == -1 || !gWorld || !gGameDefinitions)
        return;
    const int level = cameraTarget.level;
    if (level < 0 || level >= gWorld->getNumLevels())
        return;
    const float tileSize = gGameDefinitions->getTileSize();
    TileWindow window;
    if (!getTileWindow(cameraTarget.toVector2(), zoom, getWidescreenScale(), gGameDefinitions->getDrawDistance(),
                       tileSize, window)) {
        // The mark keeps the warning from being repeated every frame.
        if (!reportedNoTileSize_)
            reportWarning("The ground is not drawn: TileSize %g and DrawDistance %g %g give no tiles\n",
                          static_cast<double>(tileSize), static_cast<double>(gGameDefinitions->getDrawDistance().x),
                          static_cast<double>(gGameDefinitions->getDrawDistance().y));
        reportedNoTileSize_ = true;
        return;
    }
    // Unlike the case above, drawing goes on, with the held window.
    if (window.held && !reportedWideWindow_) {
        reportWarning("The ground's window is held to %d tiles a side (DrawDistance %g %g at zoom %g)\n",
                      kMostTilesASide, static_cast<double>(gGameDefinitions->getDrawDistance().x),
                      static_cast<double>(gGameDefinitions->getDrawDistance().y), static_cast<double>(zoom));
        reportedWideWindow_ = true;
    }

    const bool blended = isBlendedTilesOn();
    const Color white(1.0f, 1.0f, 1.0f);
    // Rows from the top down, each from the left.
    for (int y = window.yEnd - 1; y >= window.yMin; --y) {
        for (int x = window.xMin; x < window.xEnd; ++x) {
            // Neighbouring tiles work out their shared edge from the same index instead of adding
            // up sizes, so the two values match exactly and no seam opens.
            const Vector3 lo(static_cast<float>(x) * tileSize, static_cast<float>(y) * tileSize, 0.0f);
            const Vector3 hi(static_cast<float>(x + 1) * tileSize, static_cast<float>(y + 1) * tileSize, 0.0f);
            ResourceHandle model;
            LevelObjectCache* cache = nullptr;
            // The call also hands back the model and cache of a level object on this tile; cache
            // stays null when there is none.
            const Tile* tile = gWorld->getTileAt(level, x, y, model, cache);
            if (blended && tile) {
                addBlendedTile(lo, hi, tile, false);
            } else {
                ResourceHandle shader = gWorld->getTileShaderAt(level, x, y, true);
                // A tile without a shader of its own falls back to the one given for tile (0, 0),
                // so the ground shows no hole.
                if (!shader.isValid())
                    shader = gWorld->getTileShaderAt(level, 0, 0, false);
                addTile(lo, hi, shader, false, false, white, 1.0f);
            }
            if (cache)
                addLevelObject(model, *cache,
                               Position3(level, Vector3(lo.x + tileSize * 0.5f, lo.y + tileSize * 0.5f, 0.0f)), seconds,
                               playerAt, playerBounds);
        }
    }
}

// Moves alpha by at most step and stops at the goal: from 0.5 toward 0.3 by 0.15 it goes to 0.35,
// then to 0.3. An alpha already at the goal stays there.
float GraphicsSystem::fadeToward(float alpha, float goal, float step)
{
    if (alpha > goal) {
        alpha -= step;
        return alpha < goal ? goal : alpha;
    }
    alpha += step;
    return alpha > goal ? goal : alpha;
}

void GraphicsSystem::addLevelObject(const ResourceHandle& handle, LevelObjectCache& cache, const Position3& centre,
                                    float seconds, const Position3& playerAt, const Bounds2& playerBounds)
{
    const ModelResource* model = resourceOf<ModelResource>(handle);
    // Doors, chests, traps and the like are entities that draw themselves.
    if (!model || !model->objectType.empty())
        return;
    // Scaling by the distance to cover makes a full fade take a third of a second for any minimum.
    // With inWayMinFade 0.4 and frames of 0.1 seconds the step is 0.18, so 1 reaches 0.4 in four
    // frames.
    const float step = (1.0f - model->inWayMinFade) * seconds * 3.0f;
    const bool inWay = isInWay(handle, centre, cache.facing, cache.scale, playerAt, playerBounds);
    // The alpha lives in the cache between frames and moves only while the object's tile is in the
    // window.
    cache.alpha = fadeToward(cache.alpha, inWay ? model->inWayMinFade : 1.0f, step);
    Matrix3x3 rotation;
    rotation.setFromDirection(cache.facing);
    addModel(nullptr, handle, nullptr, 0, 0.0f, centre, rotation, cache.facing, cache.scale, false, cache.alpha, true,
             false, Position3(), ResourceHandle(), nullptr);
    if (gLightingSystem)
        gLightingSystem->addModelLight(Position(centre), handle);
}
