// A thread that waits for a resource while it holds the context lock gives
// every level up, so the loader can upload, and takes them all back.
#include <GL/gl.h>

#include <atomic>

#include "platform/mac/MacGraphicsSystem.h"
#include "platform/mac/base/MacSystemInfo.h"
#include "tests/engine/ResourceFixture.h"

namespace {

std::atomic<bool> gUploaded{false};

// Uploads as a texture loader does: under the context lock, on the loader thread.
Resource* uploadingCreate(const String&, void*, uint32_t, int)
{
    gGraphicsSystem->acquireContext(false);
    GLuint name = 0;
    glGenTextures(1, &name);
    gUploaded = name != 0 && glGetString(GL_VERSION) != nullptr;
    glDeleteTextures(1, &name);
    gGraphicsSystem->releaseContext();
    return new TextResource;
}

class ContextWaitTest : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        SystemInfo::install(new MacSystemInfo);
        GraphicsSystem::install(new MacGraphicsSystem);
        gGraphicsSystem->init();
        gUserVarSystem->setString("r_width", "320");
        gUserVarSystem->setString("r_height", "240");
        gGraphicsSystem->setup(0);
        rs().registerFileProcessor("upl", &uploadingCreate, nullptr, 1, true, "", true, nullptr);
        gUploaded = false;
    }
    void TearDown() override
    {
        rs().stopLoader();
        gGraphicsSystem->shutdownDisplay();
        GraphicsSystem::destroy();
        SystemInfo::remove();
        ResourceTest::TearDown();
    }
};

TEST_F(ContextWaitTest, WaitingGetGivesEveryLevelOfTheLockUpAndTakesThemBack)
{
    ASSERT_TRUE(gGraphicsSystem->isDisplayStarted());
    asset("Textures/one.upl", "x");
    gGraphicsSystem->acquireContext(false);
    gGraphicsSystem->acquireContext(false);
    gGraphicsSystem->acquireContext(false);
    ResourceHandle handle;
    rs().request("Textures/one.upl", handle);
    Resource* resource = rs().get(handle);
    ASSERT_NE(resource, nullptr);
    EXPECT_TRUE(gUploaded) << "the loader uploaded while this thread waited";
    EXPECT_TRUE(gGraphicsSystem->isContextOwner());
    EXPECT_EQ(gGraphicsSystem->getContextDepth(), 3);
    EXPECT_NE(glGetString(GL_VERSION), nullptr) << "the context is current here again";
    for (int i = 0; i < 3; ++i)
        gGraphicsSystem->releaseContext();
    EXPECT_FALSE(gGraphicsSystem->isContextOwner());
}

} // namespace
