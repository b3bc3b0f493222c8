// The world's view: the orthographic projection, the camera matrix through
// the axis matrix that turns the game's axes (x, y on the ground, z up) into
// GL's, the four side planes of the view and the culling against them, the
// conversion of positions into the camera level's frame, and the models' half:
// object and shadow matrices, model culling, screen bounds and the in-way test.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "render/GraphicsSystem.h"
#include "render/model/ModelFiles.h"
#include "render/model/ModelResource.h"
#include "render/model/ModelSupport.h"

namespace {

// Column by column: the camera's forward axis to GL's -z, its second axis to -x, its up axis to y.
constexpr float kAxisMatrix[16] = {0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};

// c = a b for matrices held column by column.
void multiply(const float a[16], const float b[16], float c[16])
{
    // The result applies b first and then a. c must be a different array from both, because it is
    // written while they are still being read.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[column * 4 + k];
            c[column * 4 + row] = sum;
        }
}

} // namespace

void GraphicsSystem::setWorldProjection(float cameraZoom)
{
    // Half the width and height of the view in world units, growing with the zoom.
    // buildFrustumPlanes uses the same figures, so both need the same zoom or culling will not
    // match the screen. A zoom of 0 would divide by zero below.
    const float w = 320.0f * cameraZoom * getWidescreenScale();
    const float h = 240.0f * cameraZoom;
    const float nearDepth = 2.0f;
    const float farDepth = 2048.0f;
    for (float& value : projection)
        value = 0.0f;
    // glOrtho(-w, w, -h, h, near, far).
    projection[0] = 1.0f / w;
    projection[5] = 1.0f / h;
    // Together with the next entry this maps a depth of 2 in front of the eye to -1 and a depth of
    // 2,048 to 1.
    projection[10] = -2.0f / (farDepth - nearDepth);
    projection[14] = -(farDepth + nearDepth) / (farDepth - nearDepth);
    projection[15] = 1.0f;
    loadMatrix(GL_PROJECTION, projection);
}

void GraphicsSystem::buildCameraMatrix()
{
    // The camera's own frame: rows of the rotation, the eye moved to the origin.
    const Vector3 e = eye.toVector3();
    // The eye is rotated as well because the matrix turns a point before it moves it: R(p - e)
    // equals Rp + R(-e).
    const Vector3 t = cameraRotation.transform(Vector3(-e.x, -e.y, -e.z));
    float camera[16];
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            camera[column * 4 + row] = cameraRotation.m[row][column];
        camera[row + 3 * 4] = row == 0 ? t.x : (row == 1 ? t.y : t.z);
        camera[row * 4 + 3] = 0.0f;
    }
    camera[15] = 1.0f;
    // The axis matrix goes on the left so that it acts last, on points already in the camera's
    // frame. The object and shadow matrices multiply by this modelView, so it must be built before
    // them.
    multiply(kAxisMatrix, camera, modelView);
}

void GraphicsSystem::buildFrustumPlanes(bool enabled, float cameraZoom)
{
    // When disabled, the planes keep what they held, and the culling tests go on using those.
    if (!enabled)
        return;
    const float hw = 320.0f * cameraZoom * getWidescreenScale();
    const float hh = 240.0f * cameraZoom;
    Vector3 f, r, u;
    cameraRotation.getVectors(&f, &r, &u);
    const Vector3 e = eye.toVector3();
    frustumPlanes.resize(4);
    // The projection is orthographic, so the four sides run parallel to the forward axis, each
    // moved from the eye by half the view. isSphereCulled treats the positive side as outside;
    // opposite sides therefore take their vectors in opposite order. There is no near or far
    // plane.
    frustumPlanes[0].buildFromVectors(f, r, e + u * hh);
    frustumPlanes[1].buildFromVectors(r, f, e - u * hh);
    frustumPlanes[2].buildFromVectors(u, f, e + r * hw);
    frustumPlanes[3].buildFromVectors(f, u, e - r * hw);
}

Vector3 GraphicsSystem::toRenderSpace(const Position3& position) const
{
    // A copy is converted, so the caller's position keeps its own level.
    Position3 p = position;
    if (p.level != cameraLevel)
        p.convertToLevel(cameraLevel);
    return p.toVector3();
}

bool GraphicsSystem::isSphereCulled(const Vector3& centre, float radius) const
{
    // A sphere is culled when it lies wholly beyond one plane: with radius 10, a centre 12 outside
    // gives 2 and is culled, while one 10 outside gives 0 and stays. A sphere past a corner may be
    // kept although it is not visible. Without planes nothing is culled.
    for (const Plane& plane : frustumPlanes)
        if (plane.normal.dot(centre) - plane.distance - radius > 0.0f)
            return true;
    return false;
}

bool GraphicsSystem::shouldCullTile(const Vector3& lower, const Vector3& upper) const
{
    if (!r_CullTiles.isValid() || !r_CullTiles.getBool())
        return false;
    // The radius is the same for all tiles, whatever their bounds, so it has to reach a tile's
    // corners or tiles vanish at the screen's edge.
    return isSphereCulled((lower + upper) * 0.5f, tileCullRadius);
}

void GraphicsSystem::queueGroundQuad(const ResourceHandle& shader, const Position3& position, float size,
                                     const Color& color, float quadAlpha)
{
    traceQueued(DrawCall::kGroundQuad, shader, nullptr, position, size, color, quadAlpha, 0);
    const Vector3 centre = toRenderSpace(position);
    const float half = size * 0.5f;
    // The quad lies one unit above the position so that it does not coincide with ground at that
    // height. With size 64 and a centre x of 100 it spans 68 to 132.
    addTile(Vector3(centre.x - half, centre.y - half, centre.z + 1.0f),
            Vector3(centre.x + half, centre.y + half, centre.z + 1.0f), shader, false, true, color, quadAlpha);
}

// ---------------------------------------------------------------- models

namespace {

// The rotation transposed, at the position, column by column.
void objectTransform(const Vector3& position, const Matrix3x3& rotation, float out[16])
{
    // Each row of the rotation becomes a column, so row 0 is the direction the object's x axis
    // takes in render space.
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row)
            out[column * 4 + row] = rotation.m[column][row];
        out[column * 4 + 3] = 0.0f;
    }
    out[12] = position.x;
    out[13] = position.y;
    out[14] = position.z;
    out[15] = 1.0f;
}

} // namespace

void GraphicsSystem::buildObjectMatrix(const Vector3& position, const Matrix3x3& rotation, float out[16]) const
{
    float object[16];
    objectTransform(position, rotation, object);
    // A vertex goes from object space to render space and from there to the view.
    multiply(modelView, object, out);
}

// Builds d times the identity minus the product of light and plane. A point on the plane is only
// scaled by d and returns to its place after the division by w. The light enters with its z
// negated: with light (0, 0, -100) and the plane z = 0.1 given as normal (0, 0, 1) and distance
// 0.1, the point (10, 0, 50) lands at (19.98, 0, 0.1).
void GraphicsSystem::buildShadowMatrix(const Vector3& light, const Plane& plane, float out[16])
{
    const float l[4] = {light.x, light.y, -light.z, 1.0f};
    const float p[4] = {plane.normal.x, plane.normal.y, -plane.normal.z, plane.distance};
    const float d = p[0] * l[0] + p[1] * l[1] + p[2] * l[2] + p[3] * l[3];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            out[4 * j + i] = (i == j ? d : 0.0f) - l[i] * p[j];
}

void GraphicsSystem::buildShadowProjection(const Vector3& position, const Matrix3x3& rotation, const Vector3& light,
                                           float out[16]) const
{
    // The ground lifted by 0.1, so the shadow does not fight the tiles for depth.
    Plane ground;
    ground.buildFromPoints(Vector3(1.0f, 0.0f, 0.1f), Vector3(0.0f, 0.0f, 0.1f), Vector3(0.0f, 1.0f, 0.1f));
    float shadow[16];
    buildShadowMatrix(light, ground, shadow);
    float object[16];
    objectTransform(position, rotation, object);
    float flattened[16];
    // The object is placed first, then flattened, and the view comes last, because light and
    // ground are given in render space.
    multiply(shadow, object, flattened);
    multiply(modelView, flattened, out);
}

bool GraphicsSystem::shouldCullModel(const ModelResource* model, const Position3& position, int animation, float time,
                                     float scale) const
{
    // With culling switched off even a missing model is reported as not culled, so callers cannot
    // take false to mean that it has frames.
    if (!r_CullModels.isValid() || !r_CullModels.getBool())
        return false;
    if (!model)
        return true;
    if (!model->cull)
        return false;
    const Animation* record = model->getAnimation(animation);
    if (!record)
        return true;
    const AnimationResource* frames = record->getAnimationResource();
    if (!frames)
        return true;
    // The fraction is dropped: a time of 3.9 uses the bounds of frame 3.
    const int frame = static_cast<int>(time);
    const Vector3 mins = frames->getFrameMins(frame);
    const Vector3 maxs = frames->getFrameMaxs(frame);
    // The middle of the frame's box is scaled with the model: a box from (-10, -10, 0) to (10, 10,
    // 40) at scale 2 puts the centre 40 above the position. The model's rotation is not applied to
    // this offset.
    const Vector3 centre = toRenderSpace(position) + (mins + maxs) * 0.5f * scale;
    return isSphereCulled(centre, frames->getFrameRadius(frame) * scale);
}

void GraphicsSystem::getModelScreenBounds(const ResourceHandle& handle, const Position3& position, int animation,
                                          float time, float scale, Bounds2& out)
{
    const ModelResource* model = resourceOf<ModelResource>(handle);
    const Animation* record = model ? model->getAnimation(animation) : nullptr;
    const AnimationResource* frames = record ? record->getAnimationResource() : nullptr;
    // out stays untouched when there are no frames, so a caller needs to give it a value
    // beforehand.
    if (!frames)
        return;
    const int frame = static_cast<int>(time);
    const Vector3 scaling(scale * model->inWayScaleX, scale * model->inWayScaleX, scale * model->inWayScaleY);
    Vector3 mins = frames->getFrameMins(frame);
    Vector3 maxs = frames->getFrameMaxs(frame);
    mins = Vector3(mins.x * scaling.x, mins.y * scaling.y, mins.z * scaling.z);
    maxs = Vector3(maxs.x * scaling.x, maxs.y * scaling.y, maxs.z * scaling.z);
    const RenderClient& client = getClient();
    for (int corner = 0; corner < 8; ++corner) {
        // The bits of corner pick the side for x, y and z: corner 5 takes the upper x, the lower y
        // and the upper z. All eight are projected because any of them can be outermost on screen.
        const Vector3 offset(corner & 1 ? maxs.x : mins.x, corner & 2 ? maxs.y : mins.y, corner & 4 ? maxs.z : mins.z);
        const Vector2 point = client.worldToScreen3(position + offset);
        if (corner == 0) {
            // The first corner replaces what out held, so the caller's earlier value does not
            // widen the result.
            out.initBounds(point);
            continue;
        }
        out.minimum = Vector2(std::min(out.minimum.x, point.x), std::min(out.minimum.y, point.y));
        out.maximum = Vector2(std::max(out.maximum.x, point.x), std::max(out.maximum.y, point.y));
    }
}

bool GraphicsSystem::isInWay(const ResourceHandle& handle, const Position3& objectPosition, Direction direction,
                             float scale, const Position3& playerPosition, const Bounds2& playerBounds)
{
    const ModelResource* model = resourceOf<ModelResource>(handle);
    if (!getClient().getPlayerEntity() || !model || model->inWayAlphaType == kInWayAlphaTypeNever)
        return false;
    // This type depends on where the player stands: inside a rectangle around the object, edges
    // included, and on the same level.
    if (model->inWayAlphaType == kInWayAlphaTypeBelow) {
        if (playerPosition.level != objectPosition.level)
            return false;
        const float x0 = objectPosition.x + model->inWayMinOffsetX;
        const float x1 = objectPosition.x + model->inWayMaxOffsetX;
        const float y0 = objectPosition.y + model->inWayMinOffsetY;
        const float y1 = objectPosition.y + model->inWayMaxOffsetY;
        return playerPosition.x >= x0 && playerPosition.x <= x1 && playerPosition.y >= y0 && playerPosition.y <= y1;
    }
    const Vector3 d = objectPosition - playerPosition;
    const float dx = d.x;
    const float dy = d.y;
    if (dx <= 0.0f && dy >= 0.0f)
        return false;
    // Other directions fall through the two type tests below to the comparison on screen.
    const bool straight = direction == 0 || direction == 4;
    const bool across = direction == 2 || direction == 6;
    if (model->inWayAlphaType == kInWayAlphaTypeSouth && (straight || across))
        return straight ? dy < 0.0f : dx > 0.0f;
    if (model->inWayAlphaType == kInWayAlphaTypeEast && (straight || across))
        return straight ? dx > 0.0f : dy < 0.0f;
    // After the earlier test for dx <= 0 and dy >= 0, this check and the next leave just the
    // offsets with dy < dx. An offset of (30, 10) goes on, while (10, 30) and (-30, -10) do not.
    if (dx >= 0.0f && dy >= 0.0f && dy >= dx)
        return false;
    if (dx <= 0.0f && dy <= 0.0f && dy >= dx)
        return false;
    Bounds2 bounds;
    // Gives the box a defined value in case getModelScreenBounds finds no frames and leaves it
    // alone.
    bounds.initBounds(Vector2());
    // Animation 0 at time 0 stands for the model whatever it is playing, so the answer does not
    // change from frame to frame of its animation.
    getModelScreenBounds(handle, objectPosition, 0, 0.0f, scale, bounds);
    return Bounds2::overlaps(bounds, playerBounds);
}
