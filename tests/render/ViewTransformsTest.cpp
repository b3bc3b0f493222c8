// The world's view without a display: the orthographic extents by zoom and
// window shape, where the camera puts the target and the screen's axes, the
// height factor of both offsets, the side planes pointing out, the sphere
// test at a plane, and the culling switch of tiles.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/render/BatchFixture.h"

namespace {

class ViewTest : public BatchTest {
protected:
    // The camera on a ground point of level 0 from the view offset.
    void lookAt(float x, float y, float zoom = 1.0f)
    {
        const Position3 target(0, Vector3(x, y, 0));
        graphics->setCamera(target, Position3(0, target.toVector3() + graphics->getViewOffset()), zoom);
    }
    // A point of render space on the device square: projection x model view.
    Vector3 toDevice(const Vector3& p) const
    {
        const float* m = graphics->getModelView();
        const float* q = graphics->getProjection();
        float eye[4], clip[4];
        const float in[4] = {p.x, p.y, p.z, 1.0f};
        for (int r = 0; r < 4; ++r) {
            eye[r] = 0.0f;
            for (int k = 0; k < 4; ++k)
                eye[r] += m[k * 4 + r] * in[k];
        }
        for (int r = 0; r < 4; ++r) {
            clip[r] = 0.0f;
            for (int k = 0; k < 4; ++k)
                clip[r] += q[k * 4 + r] * eye[k];
        }
        return Vector3(clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3]);
    }
};

TEST_F(ViewTest, TheProjectionSpansTheScreenByZoomAndWidescreen)
{
    struct Case {
        int width, height;
        float zoom;
        float halfWidth, halfHeight;
    };
    const Case cases[] = {
        {1280, 720, 1.0f, 426.667f, 240.0f}, {640, 480, 2.0f, 640.0f, 480.0f},  {640, 480, 0.5f, 160.0f, 120.0f},
        {1280, 800, 1.0f, 384.0f, 240.0f},   {1024, 768, 1.0f, 320.0f, 240.0f},
    };
    for (const Case& c : cases) {
        graphics->setSize(c.width, c.height, false);
        graphics->setWorldProjection(c.zoom);
        const float* p = graphics->getProjection();
        EXPECT_NEAR(1.0f / p[0], c.halfWidth, 0.01f) << c.width << "x" << c.height << " zoom " << c.zoom;
        EXPECT_NEAR(1.0f / p[5], c.halfHeight, 0.01f) << c.width << "x" << c.height << " zoom " << c.zoom;
        // Depth 2 .. 2048 in front of the eye.
        EXPECT_NEAR(p[10] * -2.0f + p[14], -1.0f, 1e-5f);
        EXPECT_NEAR(p[10] * -2048.0f + p[14], 1.0f, 1e-5f);
    }
}

TEST_F(ViewTest, TheCameraShowsTheTargetAtTheCentreWithNorthWestUp)
{
    EXPECT_NEAR(graphics->getViewOffset().x, 500.0f, 0.01f);
    EXPECT_NEAR(graphics->getViewOffset().y, -500.0f, 0.01f);
    EXPECT_NEAR(graphics->getViewOffset().z, 707.107f, 0.01f);
    EXPECT_NEAR(graphics->getOverheadViewOffset().x, 7.0707f, 0.001f);
    EXPECT_NEAR(graphics->getOverheadViewOffset().z, 999.950f, 0.001f);

    graphics->setSize(640, 480, false);
    lookAt(1000, 2000);
    EXPECT_NEAR(graphics->getHeightFactor(), 1.41421f, 1e-5f);
    const Vector3 centre = toDevice(Vector3(1000, 2000, 0));
    EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
    EXPECT_GT(centre.z, -1.0f) << "between the depth planes";
    EXPECT_LT(centre.z, 1.0f);
    // 320 units along the ground's north-east diagonal reach the right edge; the
    // ground's north-west diagonal climbs the screen at cos 45.
    const float d = 320.0f / std::sqrt(2.0f);
    const Vector3 right = toDevice(Vector3(1000 + d, 2000 + d, 0));
    EXPECT_NEAR(right.x, 1.0f, 1e-4f);
    EXPECT_NEAR(right.y, 0.0f, 1e-4f);
    const float up = 240.0f / std::cos(Math::kPi / 4.0f) / std::sqrt(2.0f);
    const Vector3 top = toDevice(Vector3(1000 - up, 2000 + up, 0));
    EXPECT_NEAR(top.x, 0.0f, 1e-4f);
    EXPECT_NEAR(top.y, 1.0f, 1e-4f);
    // A height rises on the screen by its length over the height factor.
    const Vector3 raised = toDevice(Vector3(1000, 2000, 240.0f * 1.41421356f));
    EXPECT_NEAR(raised.y, 1.0f, 1e-4f);

    const Position3 target(0, Vector3(0, 0, 0));
    graphics->setCamera(target, Position3(0, graphics->getOverheadViewOffset()), 1.0f);
    EXPECT_NEAR(graphics->getHeightFactor(), 1000.0f / 999.950f, 1e-5f);
}

TEST_F(ViewTest, TheSidePlanesPointOutOfTheView)
{
    graphics->setSize(640, 480, false);
    lookAt(1000, 2000, 2.0f);
    ASSERT_EQ(graphics->getFrustumPlanes().size(), 4u);
    EXPECT_FALSE(graphics->isSphereCulled(Vector3(1000, 2000, 0), 0.0f));
    // Just inside and just outside each edge of the screen at zoom 2 (640 x 480 around the target).
    const float s = std::sqrt(2.0f);
    struct Case {
        float dx, dy;
        bool culled;
    };
    const float inR = 630.0f / s, outR = 650.0f / s;
    const float inU = 470.0f / std::cos(Math::kPi / 4.0f) / s, outU = 490.0f / std::cos(Math::kPi / 4.0f) / s;
    for (const Case& c :
         {Case{inR, inR, false}, Case{outR, outR, true}, Case{-inR, -inR, false}, Case{-outR, -outR, true},
          Case{-inU, inU, false}, Case{-outU, outU, true}, Case{inU, -inU, false}, Case{outU, -outU, true}})
        EXPECT_EQ(graphics->isSphereCulled(Vector3(1000 + c.dx, 2000 + c.dy, 0), 0.0f), c.culled)
            << c.dx << ", " << c.dy;
    EXPECT_FALSE(graphics->isSphereCulled(Vector3(1000 + outR, 2000 + outR, 0), 20.0f)) << "its radius reaches in";
}

TEST_F(ViewTest, ASphereTouchingAPlaneFromOutsideIsKept)
{
    graphics->getPlanes().resize(1);
    graphics->getPlanes()[0].normal = Vector3(1, 0, 0);
    graphics->getPlanes()[0].distance = 100.0f;
    EXPECT_FALSE(graphics->isSphereCulled(Vector3(110, 5, 5), 10.0f)) << "touching";
    EXPECT_TRUE(graphics->isSphereCulled(Vector3(110.5f, 5, 5), 10.0f));
    EXPECT_FALSE(graphics->isSphereCulled(Vector3(-1000, 5, 5), 0.0f));
}

TEST_F(ViewTest, TilesAreCulledByTheirRadiusOnlyWithTheSwitch)
{
    graphics->getPlanes().resize(1);
    graphics->getPlanes()[0].normal = Vector3(1, 0, 0);
    graphics->getPlanes()[0].distance = 0.0f;
    graphics->setTileCullRadius(1.1f * std::sqrt(2.0f) * 16.0f);
    // A 32 x 32 tile whose middle stands 24 beyond the plane: within its radius of 24.89.
    EXPECT_FALSE(graphics->shouldCullTile(Vector3(8, 0, 0), Vector3(40, 32, 0)));
    EXPECT_TRUE(graphics->shouldCullTile(Vector3(10, 0, 0), Vector3(42, 32, 0)));
    gUserVarSystem->setString("r_CullTiles", "0");
    EXPECT_FALSE(graphics->shouldCullTile(Vector3(1000, 0, 0), Vector3(1032, 32, 0)));
}

TEST_F(ViewTest, RenderSpaceIsTheCameraLevelsFrame)
{
    lookAt(100, 100);
    EXPECT_EQ(graphics->toRenderSpace(Position3(0, Vector3(1, 2, 3))), Vector3(1, 2, 3));
    Matrix3x3 rotation;
    graphics->getCameraRotation(rotation);
    Vector3 forward;
    rotation.getVectors(&forward, nullptr, nullptr);
    EXPECT_NEAR(forward.x, -0.5f, 1e-5f);
    EXPECT_NEAR(forward.y, 0.5f, 1e-5f);
    EXPECT_NEAR(forward.z, -0.707107f, 1e-5f);
}

} // namespace
