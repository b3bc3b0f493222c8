// The frame's passes after the world is drawn: the bloom over the screen and
// the line-of-sight overlay multiplied over the ground; the debug grids of
// the collision and sight data, and sprite-animated models drawn as a card.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "game/defs/EntityBase.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/World.h"
#include "render/GraphicsSystem.h"
#include "render/LightingSystem.h"
#include "render/model/ModelResource.h"
#include "render/model/ModelSupport.h"
#include "render/shaders/Shader.h"
#include "render/textures/TextureResource.h"

namespace {

// The smallest power of two from 1 not below the value, at most the most.
int powerOfTwoAtLeast(int value, int most)
{
    int p = 1;
    // The last test stops the shift before it would overflow an int. A value of 300 with a limit
    // of 4096 gives 512.
    while (p < value && p < most && p < (1 << 30))
        p <<= 1;
    return p;
}

const Color kWhite(1.0f, 1.0f, 1.0f);

} // namespace

// ---------------------------------------------------------------- bloom

bool GraphicsSystem::getBloomTaps(int taps, float intensity, Array<float>& weights)
{
    weights.clear();
    if (taps <= 0)
        return false;
    const double n = taps;
    // The centre weighs the most: below 0.01 no tap is drawn, however many there are.
    if (intensity / (2.0 * n + 1.0) < 0.01)
        return false;
    for (int i = -taps; i <= taps; ++i) {
        // The weights form a parabola, highest at the centre and 0 at both ends. Two taps at
        // intensity 1.4 have a base of 1.4 / 5 = 0.28 and give 0, 0.21, 0.28, 0.21, 0. The caller
        // gets a tap's offset back as its index minus taps.
        const double weight = intensity / (2.0 * n + 1.0) * (1.0 - (double(i) * i) / (n * n));
        weights.push_back(static_cast<float>(weight));
    }
    return true;
}

int GraphicsSystem::holdBloomTextureSize(int mostTexture)
{
    const int most = std::max(1, mostTexture);
    const int wanted = r_bloomTextureSize.isValid() ? r_bloomTextureSize.getInt() : 256;
    // With a limit of 4096, a setting of 0 gives 1, 300 gives 512 and 9000 gives 4096.
    const int size = powerOfTwoAtLeast(std::clamp(wanted, 1, most), most);
    // The setting is written only when it differs, so that it shows the size in use.
    if (size != wanted && r_bloomTextureSize.isValid())
        r_bloomTextureSize.setString(String::format("%d", size));
    return size;
}

void GraphicsSystem::deleteGLTexture(int& name)
{
    if (name == -1)
        return;
    const GLuint id = static_cast<GLuint>(name);
    glDeleteTextures(1, &id);
    releaseTextureId(name);
    // -1 means there is no texture, which is what makes applyBloom create a new one.
    name = -1;
}

int GraphicsSystem::makeBlankTexture(int textureWidth, int textureHeight)
{
    // The product is taken in size_t, since 32768 x 32768 x 4 does not fit an int.
    std::vector<uint8_t> zeros(static_cast<size_t>(textureWidth) * static_cast<size_t>(textureHeight) * 4u, 0);
    return uploadTexture(zeros.data(), textureWidth, textureHeight, GL_RGBA, 1);
}

// Uses the back buffer itself as scratch space. The screen is copied away first, drawn small into
// a square, darkened and blurred there, and at the end put back whole with the blurred square
// added over it.
void GraphicsSystem::applyBloom()
{
    if (!r_bloom.isValid() || !r_bloom.getBool())
        return;
    GLint mostTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &mostTexture);
    const int size = holdBloomTextureSize(mostTexture);
    // A changed size takes effect by dropping the old texture; it is made again below.
    if (bloomTexture != -1 && size != bloomTextureSize)
        deleteGLTexture(bloomTexture);
    const int vw = std::max(1, static_cast<int>(viewport.width));
    const int vh = std::max(1, static_cast<int>(viewport.height));
    // Made once, from the viewport of that moment rounded up to powers of two. The copy below is
    // cut to this size should the viewport be larger by then.
    if (screenCopyTexture == -1) {
        screenCopyWidth = powerOfTwoAtLeast(vw, std::max(1, mostTexture));
        screenCopyHeight = powerOfTwoAtLeast(vh, std::max(1, mostTexture));
        screenCopyTexture = makeBlankTexture(screenCopyWidth, screenCopyHeight);
    }
    if (bloomTexture == -1) {
        bloomTextureSize = size;
        bloomTexture = makeBlankTexture(size, size);
    }

    begin2D();
    set2DRenderState();
    bindGLTexture(screenCopyTexture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, std::min(vw, screenCopyWidth), std::min(vh, screenCopyHeight));

    setViewport(0.0f, 0.0f, static_cast<float>(size), static_cast<float>(size), false);
    // The share of the copy the screen fills, so that the unused rest is not sampled: 800 x 600 in
    // a 1024 x 1024 texture gives 0.78 and 0.59.
    const float su = static_cast<float>(vw) / static_cast<float>(screenCopyWidth);
    const float sv = static_cast<float>(vh) / static_cast<float>(screenCopyHeight);
    drawTextureQuad(screenCopyTexture, -1.0f, -1.0f, 1.0f, 1.0f, kWhite, 1.0f, GL_CLAMP, 0.0f, 0.0f, su, sv, GL_ONE,
                    GL_ZERO);
    // Past 256 passes an 8-bit buffer changes no more; a huge setting would stall the frame.
    const int darken =
        r_bloomDarkenPasses.isValid() ? std::clamp(r_bloomDarkenPasses.getInt(), 0, kMostBloomDarkenPasses) : 1;
    // These blend factors multiply the buffer by the copy. After one pass a channel of 0.5 is down
    // to 0.25 while 1 stays 1, so mainly the bright parts are left to glow.
    for (int i = 0; i < darken; ++i)
        drawTextureQuad(screenCopyTexture, -1.0f, -1.0f, 1.0f, 1.0f, kWhite, 1.0f, GL_CLAMP, 0.0f, 0.0f, su, sv,
                        GL_DST_COLOR, GL_ZERO);
    bindGLTexture(bloomTexture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, size, size);

    const int taps = r_bloomBlur.isValid() ? r_bloomBlur.getInt() : 2;
    const float intensity = r_bloomIntensity.isValid() ? r_bloomIntensity.getFloat() : 1.4f;
    const float distance = r_bloomBlurDistance.isValid() ? r_bloomBlurDistance.getFloat() : 1.0f;
    Array<float> weights;
    // Without usable weights bloomTexture keeps the darkened copy, which is then added unblurred.
    if (getBloomTaps(taps, intensity, weights)) {
        // One axis at a time, vertical first; the second round reads what the first left in
        // bloomTexture. That takes at most 2 * (2 * taps + 1) quads instead of the square of that
        // bracket.
        for (int axis = 0; axis < 2; ++axis) {
            bool first = true;
            for (int k = 0; k < weights.count(); ++k) {
                const float weight = weights[static_cast<size_t>(k)];
                // Skips the ends, whose weight is 0, and other faint taps. getBloomTaps has
                // refused sets with a centre below 0.01, so at least one tap is drawn.
                if (weight < 0.01f)
                    continue;
                // The shift is measured in pixels of the viewport, not of the small square: one
                // step at distance 1 is 1/600 of the texture when the viewport is 600 high.
                const float o = static_cast<float>(k - taps) * distance / static_cast<float>(axis == 0 ? vh : vw);
                const Color tint(weight, weight, weight);
                const float u0 = axis == 0 ? 0.0f : o;
                const float v0 = axis == 0 ? o : 0.0f;
                // The first tap drawn replaces what the buffer held and the later ones add to it;
                // adding from the start would mix in the unblurred picture.
                drawTextureQuad(bloomTexture, -1.0f, -1.0f, 1.0f, 1.0f, tint, 1.0f, GL_CLAMP, u0, v0, 1.0f + u0,
                                1.0f + v0, GL_ONE, first ? GL_ZERO : GL_ONE);
                first = false;
            }
            bindGLTexture(bloomTexture);
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, size, size);
        }
    }

    // Back from the small square to the viewport kept in the member, so that the next two quads
    // cover the whole view.
    setViewport(viewport.x, viewport.y, viewport.width, viewport.height, false);
    drawTextureQuad(screenCopyTexture, -1.0f, -1.0f, 1.0f, 1.0f, kWhite, 1.0f, GL_CLAMP, 0.0f, 0.0f, su, sv, GL_ONE,
                    GL_ZERO);
    // Both factors are GL_ONE, so the glow is added and can only brighten the screen.
    drawTextureQuad(bloomTexture, -1.0f, -1.0f, 1.0f, 1.0f, kWhite, 1.0f, GL_CLAMP, 0.0f, 0.0f, 1.0f, 1.0f, GL_ONE,
                    GL_ONE);
}

// ---------------------------------------------------------------- line of sight

int GraphicsSystem::getSightLevel(float visibility, float explored)
{
    // Visibility from 0 to 1 becomes 0 to 255, rounded. A place short of full view but more than
    // three quarters explored is lifted halfway to white: visibility 0 gives (0 + 255) / 2 = 127,
    // so it is dim instead of black.
    int level = static_cast<int>(std::floor(visibility * 255.0f + 0.5f));
    if (level <= 254 && explored > 0.75f)
        level = (level + 255) / 2;
    return std::clamp(level, 0, 255);
}

void GraphicsSystem::drawLineOfSightOverlay()
{
    RenderClient& client = getClient();
    const EntityBase* player = client.getPlayerEntity();
    if (!client.isLineOfSightActive() || !player || !gGameDefinitions)
        return;
    constexpr int n = kSightTextureSize;
    // The pixel buffer is sized together with the texture and kept, so later frames only overwrite
    // it.
    if (sightTexture == -1) {
        sightPixels.assign(static_cast<size_t>(n * n * 4), 0);
        sightTexture = uploadTexture(sightPixels.data(), n, n, GL_RGBA, 1);
    }
    const Vector2 grid = gGameDefinitions->getGridSizeVector();
    const Position centre = player->getMovePosition();
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            // One texel stands for one grid cell, and texel n / 2 in both directions is the
            // player's own position.
            const Position p =
                centre + Vector2(static_cast<float>(c - n / 2) * grid.x, static_cast<float>(r - n / 2) * grid.y);
            const int level = getSightLevel(client.getVisibility(p, true), client.getExploredFraction(p));
            uint8_t* pixel = &sightPixels[static_cast<size_t>((r * n + c) * 4)];
            pixel[0] = pixel[1] = pixel[2] = static_cast<uint8_t>(level);
            pixel[3] = 255;
        }
    }
    bindGLTexture(sightTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, n, n, GL_RGBA, GL_UNSIGNED_BYTE, sightPixels.data());
    // Linear filtering blends between cells, so the border of sight is a soft slope and not a row
    // of squares.
    stateCache.setTextureFilter(GL_LINEAR, GL_LINEAR);

    // The bloom may have left the 2D setup behind, so the world camera is set again, without
    // clearing what is already drawn.
    setGameCamera(zoom, false);
    set2DRenderState();
    loadCameraMatrix();
    // The extra half cell puts the middle of texel n / 2 on the player, since a texel's sample
    // lies at its centre.
    const float o = static_cast<float>(n / 2) * grid.x + 0.5f * grid.x;
    const Vector3 at = toRenderSpace(Position3(centre));
    // Multiplies the ground by the texture: a level of 255 leaves it as it is and 0 turns it
    // black.
    drawTextureQuad(sightTexture, at.x - o, at.y - o, at.x - o + n * grid.x, at.y - o + n * grid.x, kWhite, 1.0f,
                    GL_REPEAT, 0.0f, 0.0f, 1.0f, 1.0f, GL_DST_COLOR, GL_ZERO);
}

void GraphicsSystem::drawTexturePasses()
{
    // In this order the bloom works on the unshaded world, and the overlay then darkens its glow
    // along with the ground.
    applyBloom();
    drawLineOfSightOverlay();
}

void GraphicsSystem::forgetPassTextures()
{
    // Their GL objects went with the old context; only our names come back.
    for (int* name : {&sightTexture, &screenCopyTexture, &bloomTexture}) {
        if (*name != -1)
            releaseTextureId(*name);
        *name = -1;
    }
}

// ---------------------------------------------------------------- debug grids

template <class Blocked>
void GraphicsSystem::drawGrid(int reach, Blocked blocked)
{
    if (!gGameDefinitions)
        return;
    setGameCamera(zoom, false);
    set2DRenderState();
    loadCameraMatrix();
    // With blending off the markers replace the ground under them, so their colours read the same
    // everywhere.
    stateCache.setBlend(false, GL_ONE, GL_ZERO, false);
    bindGLTexture(getShaderTextureId(builtInShaders[kShaderWhite]));
    const Vector2 grid = gGameDefinitions->getGridSizeVector();
    const Color free(1.0f, 1.0f, 1.0f);
    const Color taken(1.0f, 0.0f, 0.0f);
    const GLEntryPoints& gl = getGL();
    gl.begin(GL_TRIANGLES);
    // The grid has 2 * reach + 1 points a side, centred on the camera's target.
    for (int r = -reach; r <= reach; ++r) {
        for (int c = -reach; c <= reach; ++c) {
            Position p =
                Position(cameraTarget) + Vector2(static_cast<float>(c) * grid.x, static_cast<float>(r) * grid.y);
            // The camera's target may lie between grid points; snapping makes the query and the
            // marker use the same real one.
            p.snapToGrid();
            const Color& color = blocked(p) ? taken : free;
            emitColoredQuad(Vector3(p.x - 2.0f, p.y - 2.0f, 2.0f), Vector3(p.x + 2.0f, p.y + 2.0f, 2.0f), color, color,
                            color, color, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        }
    }
    gl.end();
    stateCache.setDepthTest(true, false);
}

void GraphicsSystem::restore3DState()
{
    stateCache.setDepthTest(true, false);
    stateCache.setDepthWrite(true, false);
}

void GraphicsSystem::drawCollisionGrid(bool collision)
{
    if (!gWorld)
        return;
    // A reach of 15 tests 31 x 31 = 961 points each frame.
    drawGrid(15, [&](const Position& p) { return collision ? gWorld->isBlockedAt(p) : gWorld->isSolidAt(p); });
}

void GraphicsSystem::drawSightGrid()
{
    const RenderClient& client = getClient();
    // Marks what the player cannot see. A reach of 41 means 83 x 83 = 6889 queries each frame.
    drawGrid(41, [&](const Position& p) { return !client.isPositionVisible(p); });
}

// ---------------------------------------------------------------- sprite cards

void GraphicsSystem::drawSprite(const ResourceHandle& handle, int animation, float time, const Position3& position,
                                Direction direction, float scale, bool spriteUnlit)
{
    // Each lookup passes a null on to the next, so the one test below covers a missing model,
    // animation, frame or texture.
    const ModelResource* model = resourceOf<ModelResource>(handle);
    const Animation* record = model ? model->getAnimation(animation) : nullptr;
    const ResourceHandle* frame = record ? record->getSpriteTexture(direction, static_cast<int>(time)) : nullptr;
    const TextureResource* texture = frame ? resourceOf<TextureResource>(*frame) : nullptr;
    if (!texture)
        return;
    // The scaled size only places the light sample: a 32 x 64 texture at scale 1 is lit from the
    // point 16 less in x and 32 more in y.
    const int sw = static_cast<int>(static_cast<float>(texture->getWidth()) * scale);
    const int sh = static_cast<int>(static_cast<float>(texture->getHeight()) * scale);
    Color color(1.0f, 1.0f, 1.0f);
    if (!spriteUnlit && gLightingSystem)
        color = gLightingSystem->getLightAt(
            Position(Position3(position.level, Vector3(position.x - static_cast<float>(sw) / 2.0f,
                                                       position.y + static_cast<float>(sh) / 2.0f, 0.0f))));
    Matrix3x3 rotation;
    rotation.setFromDirection(direction);
    float matrix[16];
    buildObjectMatrix(toRenderSpace(position), rotation, matrix);
    // This replaces the camera's matrix, so the corners below can be given around the origin;
    // loadCameraMatrix at the end puts the camera back.
    loadMatrix(GL_MODELVIEW, matrix);
    stateCache.setTextureWrap(GL_CLAMP, GL_CLAMP);
    stateCache.setDepthTest(true, false);
    stateCache.setDepthWrite(true, false);
    stateCache.setBlend(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false);
    bindTexture(*frame);
    // A card 32 wide and 64 high across the (1, 1) diagonal, facing the normal view's camera.
    const GLEntryPoints& gl = getGL();
    gl.begin(GL_TRIANGLES);
    // From -11.3 to 11.3 on both axes the diagonal is 22.6 * 1.414, about 32.
    emitTexturedQuad(Vector3(-11.3f, -11.3f, 0.0f), Vector3(-11.3f, -11.3f, 64.0f), Vector3(11.3f, 11.3f, 64.0f),
                     Vector3(11.3f, 11.3f, 0.0f), color, 1.0f, TexCoords{0.0f, 0.0f}, TexCoords{0.0f, 1.0f},
                     TexCoords{1.0f, 1.0f}, TexCoords{1.0f, 0.0f});
    gl.end();
    bindGLTexture(0);
    loadCameraMatrix();
}

void GraphicsSystem::drawSpriteAt(const ResourceHandle& model, int animation, float time, const Vector2& ground,
                                  float scale, Direction direction)
{
    // The sprite stands at height 0 on the current level, and the final true skips the light
    // lookup.
    drawSprite(model, animation, time, Position3(getClient().getCurrentLevel(), Vector3(ground.x, ground.y, 0.0f)),
               direction, scale, true);
}
