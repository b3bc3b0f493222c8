// The world's view: the orthographic projection, the camera matrix through
// the axis matrix that turns the game's axes (x, y on the ground, z up) into
// GL's, the four side planes of the view and the culling against them, and
// the conversion of positions into the camera level's frame.
#include <GL/gl.h>

#include <cmath>

#include "render/GraphicsSystem.h"

namespace {

// Column by column: the camera's forward axis to GL's -z, its second axis to -x, its up axis to y.
constexpr float kAxisMatrix[16] = {0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};

// c = a b for matrices held column by column.
void multiply(const float a[16], const float b[16], float c[16])
{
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
    const float w = 320.0f * cameraZoom * getWidescreenScale();
    const float h = 240.0f * cameraZoom;
    const float nearDepth = 2.0f;
    const float farDepth = 2048.0f;
    for (float& value : projection)
        value = 0.0f;
    // glOrtho(-w, w, -h, h, near, far).
    projection[0] = 1.0f / w;
    projection[5] = 1.0f / h;
    projection[10] = -2.0f / (farDepth - nearDepth);
    projection[14] = -(farDepth + nearDepth) / (farDepth - nearDepth);
    projection[15] = 1.0f;
    loadMatrix(GL_PROJECTION, projection);
}

void GraphicsSystem::buildCameraMatrix()
{
    // The camera's own frame: rows of the rotation, the eye moved to the origin.
    const Vector3 e = eye.toVector3();
    const Vector3 t = cameraRotation.transform(Vector3(-e.x, -e.y, -e.z));
    float camera[16];
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            camera[column * 4 + row] = cameraRotation.m[row][column];
        camera[row + 3 * 4] = row == 0 ? t.x : (row == 1 ? t.y : t.z);
        camera[row * 4 + 3] = 0.0f;
    }
    camera[15] = 1.0f;
    multiply(kAxisMatrix, camera, modelView);
}

void GraphicsSystem::buildFrustumPlanes(bool enabled, float cameraZoom)
{
    if (!enabled)
        return;
    const float hw = 320.0f * cameraZoom * getWidescreenScale();
    const float hh = 240.0f * cameraZoom;
    Vector3 f, r, u;
    cameraRotation.getVectors(&f, &r, &u);
    const Vector3 e = eye.toVector3();
    frustumPlanes.resize(4);
    frustumPlanes[0].buildFromVectors(f, r, e + u * hh);
    frustumPlanes[1].buildFromVectors(r, f, e - u * hh);
    frustumPlanes[2].buildFromVectors(u, f, e + r * hw);
    frustumPlanes[3].buildFromVectors(f, u, e - r * hw);
}

Vector3 GraphicsSystem::toRenderSpace(const Position3& position) const
{
    Position3 p = position;
    if (p.level != cameraLevel)
        p.convertToLevel(cameraLevel);
    return p.toVector3();
}

bool GraphicsSystem::isSphereCulled(const Vector3& centre, float radius) const
{
    for (const Plane& plane : frustumPlanes)
        if (plane.normal.dot(centre) - plane.distance - radius > 0.0f)
            return true;
    return false;
}

bool GraphicsSystem::shouldCullTile(const Vector3& lower, const Vector3& upper) const
{
    if (!r_CullTiles.isValid() || !r_CullTiles.getBool())
        return false;
    return isSphereCulled((lower + upper) * 0.5f, tileCullRadius);
}

void GraphicsSystem::queueGroundQuad(const ResourceHandle& shader, const Position3& position, float size,
                                     const Color& color, float quadAlpha)
{
    const Vector3 centre = toRenderSpace(position);
    const float half = size * 0.5f;
    addTile(Vector3(centre.x - half, centre.y - half, centre.z + 1.0f),
            Vector3(centre.x + half, centre.y + half, centre.z + 1.0f), shader, false, true, color, quadAlpha);
}
