// Textures and shaders on the real graphics system (RenderGLFixture.h): the
// resource system with its loader thread, the graphics service's texture
// processors and the shader service, over the temporary asset folder.
// StagedAssetsTest copies the staged sample assets into it first and loads
// the sample's database and game definitions, as the program starts.
//
//   TEST_F(TextureGLTest, Something)
//   {
//       openDisplay(64, 64);
//       asset("Textures/a.tga", tgaFile(...));
//       const TextureResource* texture = loadTexture("Textures/a.tga");
//       ContextHold hold(*graphics);
//       EXPECT_EQ(readLevel(*texture, 0), ...);
//   }
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ColorSystem.h"
#include "engine/database/Database.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/GameDefinitions.h"
#include "render/model/ModelSystem.h"
#include "render/shaders/Shader.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "render/textures/TextureBase.h"
#include "render/textures/TextureCtx.h"
#include "render/textures/TextureResource.h"
#include "render/textures/TextureRtx.h"
#include "render/textures/TgaImage.h"
#include "tests/render/gl/RenderGLFixture.h"

// Read from the current context (take a ContextHold first).
// A level of the texture as GL holds it, R, G, B, A per pixel, in GL's row order.
inline std::vector<uint8_t> readLevelOf(int glTexture, int level = 0)
{
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(glTexture));
    GLint w = 0;
    GLint h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}
inline GLint textureLevelParameter(int glTexture, int level, GLenum name)
{
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(glTexture));
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}
inline GLint textureParameter(int glTexture, GLenum name)
{
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(glTexture));
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

class TextureGLTest : public RenderGLTest {
protected:
    void beforeInit() override
    {
        // The display's setup asks for the cursors.
        namespace fs = std::filesystem;
        fs::create_directories(root.path() / "app/Assets/Textures");
        fs::copy(fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets/Textures/cursors",
                 root.path() / "app/Assets/Textures/cursors", fs::copy_options::recursive);
        ColorSystem::create();
        ResourceSystem::create();
        gResourceSystem->init();
        ShaderSystem::create();
    }
    void SetUp() override
    {
        RenderGLTest::SetUp();
        gShaderSystem->init();
    }
    void TearDown() override
    {
        handles.clear();
        // The textures go while their context still stands.
        if (gResourceSystem)
            gResourceSystem->stopLoader();
        ResourceSystem::destroy();
        ShaderSystem::destroy();
        ColorSystem::destroy();
        RenderGLTest::TearDown();
    }

    void asset(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        root.write("app/Assets/" + name, std::string(bytes.begin(), bytes.end()));
    }

    // The resource of a name, requested with the kind and held for the test.
    Resource* load(const String& name, int kind = 0)
    {
        handles.emplace_back();
        gResourceSystem->request(name, handles.back(), kind);
        return gResourceSystem->get(handles.back());
    }
    TextureResource* loadTexture(const String& name, int kind = 0)
    {
        return dynamic_cast<TextureResource*>(load(name, kind));
    }
    Shader* loadShader(const String& name, int kind = 0)
    {
        handles.emplace_back();
        gShaderSystem->requestShader(name, handles.back(), kind);
        return graphics->getShader(handles.back());
    }
    TextureResource* textureOf(const ResourceHandle& handle)
    {
        return dynamic_cast<TextureResource*>(gResourceSystem->get(handle));
    }

    // Files of each format. TGA pixels are given as the file holds them (B, G, R(, A)).
    static std::vector<uint8_t> tgaFile(int w, int h, int bpp, const std::vector<uint8_t>& bgr, int idLength = 0,
                                        int imageType = 2)
    {
        TgaHeader header;
        header.imageIdLength = static_cast<uint8_t>(idLength);
        header.imageType = static_cast<uint8_t>(imageType);
        header.width = static_cast<uint16_t>(w);
        header.height = static_cast<uint16_t>(h);
        header.pixelDepth = static_cast<uint8_t>(bpp * 8);
        std::vector<uint8_t> file;
        header.write(file);
        file.insert(file.end(), static_cast<size_t>(idLength), 'i');
        file.insert(file.end(), bgr.begin(), bgr.end());
        return file;
    }
    // The whole chain of the pixels (R, G, B(, A)) behind the header.
    static std::vector<uint8_t> rtxFile(const std::vector<uint8_t>& pixels, int w, int h, int bpp, int levels = -1)
    {
        std::vector<uint8_t> chain;
        TextureRtx::makeMipChain(pixels.data(), w, h, bpp, true, chain);
        const int count = levels < 0 ? TextureBase::fullMipCount(w, h) : levels;
        chain.resize(TextureRtx::chainBytes(w, h, bpp, count));
        std::vector<uint8_t> file;
        TextureBase::put32(file, static_cast<uint32_t>(w));
        TextureBase::put32(file, static_cast<uint32_t>(h));
        TextureBase::put32(file, static_cast<uint32_t>(bpp));
        TextureBase::put32(file, static_cast<uint32_t>(count));
        file.insert(file.end(), chain.begin(), chain.end());
        return file;
    }
    static std::vector<uint8_t> ctxFile(const std::vector<uint8_t>& pixels, int w, int h, int bpp, int levels = -1)
    {
        std::vector<uint8_t> chain;
        TextureRtx::makeMipChain(pixels.data(), w, h, bpp, true, chain);
        TextureCtx ctx;
        std::vector<uint8_t> file;
        ctx.encode(chain.data(), w, h, bpp, levels < 0 ? TextureBase::fullMipCount(w, h) : levels, file);
        return file;
    }
    // w x h pixels of bpp bytes with a pattern, so levels and rows can be told apart.
    static std::vector<uint8_t> pattern(int w, int h, int bpp)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * bpp);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < bpp; ++c)
                    pixels[(static_cast<size_t>(y) * w + x) * bpp + c] =
                        static_cast<uint8_t>(c == 3 ? 255 - x : (x * 7 + y * 13 + c * 60));
        return pixels;
    }

    std::vector<ResourceHandle> handles;
};

class StagedAssetsTest : public TextureGLTest {
protected:
    void beforeInit() override
    {
        namespace fs = std::filesystem;
        const fs::path staged = fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets";
        TextureGLTest::beforeInit();
        for (const char* folder : {"Database", "Shaders", "Textures", "Models", "Fonts"})
            fs::copy(staged / folder, root.path() / "app/Assets" / folder,
                     fs::copy_options::recursive | fs::copy_options::skip_existing);
    }
    // As the program's start: the services registered, then the database and the definitions.
    void SetUp() override
    {
        TextureGLTest::SetUp();
        ModelSystem::create();
        gModelSystem->registerLoaders();
        Database::create();
        gDatabase->load();
        GameDefinitions::create();
    }
    void TearDown() override
    {
        TextureGLTest::TearDown();
        GameDefinitions::destroy();
        Database::destroy();
        ModelSystem::destroy();
    }
};
