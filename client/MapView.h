// The game camera's ground plane on the 640 x 480 screen, for the maps: the
// orthographic view the graphics system last set, without its matrices.
#pragma once

#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/Position.h"
#include "engine/core/Vector.h"
#include "render/GraphicsSystem.h"

// The game camera's orthographic view between its ground plane and the
// 640 x 480 screen, from the camera the graphics system last set.
struct MapCameraView {
    Vector3 eye, forward, right, up;
    float halfWidth = 320.0f, halfHeight = 240.0f;
    bool valid = false;

    MapCameraView()
    {
        if (!gGraphicsSystem)
            return;
        Matrix3x3 rotation;
        gGraphicsSystem->getCameraRotation(rotation);
        rotation.getVectors(&forward, &right, &up);
        const Position3& at = gGraphicsSystem->getEye();
        eye = Vector3(at.x, at.y, at.z);
        const float zoom = gGraphicsSystem->getZoom();
        halfWidth = 320.0f * zoom * gGraphicsSystem->getWidescreenScale();
        halfHeight = 240.0f * zoom;
        valid = halfWidth > 0.0f && halfHeight > 0.0f && std::fabs(forward.z) > 1e-4f;
    }
    // GL's x runs against the camera's second axis.
    Vector2 toScreen(const Vector3& p) const
    {
        if (!valid)
            return Vector2();
        const Vector3 q = p - eye;
        return Vector2(320.0f - 320.0f * q.dot(right) / halfWidth, 240.0f - 240.0f * q.dot(up) / halfHeight);
    }
    Vector2 toGround(const Vector2& screen) const
    {
        if (!valid)
            return Vector2();
        const float a = -(screen.x - 320.0f) / 320.0f * halfWidth;
        const float b = (240.0f - screen.y) / 240.0f * halfHeight;
        const Vector3 start = eye + right * a + up * b;
        const float t = -start.z / forward.z;
        const Vector3 ground = start + forward * t;
        return Vector2(ground.x, ground.y);
    }
};
