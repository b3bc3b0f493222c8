// With autoBuildTextures the display's setup builds the texture files that
// are missing or older than their sources, ctx where the context takes S3TC
// and rtx otherwise, into the user's override folder.
#include "tests/render/gl/RenderGLFixture.h"

#include <chrono>

#include "render/textures/TextureCtx.h"
#include "render/textures/TgaImage.h"

namespace {

namespace fs = std::filesystem;

// Opens the display repeatedly over the same folders and reads from the captured report which
// texture files its setup built. Each step changes a condition, such as a source's time, the
// compression setting or the build switch, then restarts, so the lines since the last clear show
// the effect of that change.
class TextureBuildAtSetupTest : public RenderGLTest {
protected:
    void writeTga(const std::string& name, int size)
    {
        std::vector<uint8_t> rgb(static_cast<size_t>(size) * size * 3, 90);
        std::vector<uint8_t> file;
        encodeTga(rgb.data(), size, size, 3, file);
        root.write("app/Assets/" + name, std::string(file.begin(), file.end()));
    }
    std::vector<String> createdLines(const ReportCapture& capture) const
    {
        std::vector<String> out;
        for (const String& line : capture.lines())
            if (line.find("Created") != String::npos)
                out.push_back(line);
        return out;
    }
    void restartDisplay()
    {
        graphics->shutdownDisplay();
        openDisplay(64, 64);
    }
};

TEST_F(TextureBuildAtSetupTest, SetupBuildsWhatIsStaleAndNothingElse)
{
    writeTga("Textures/a.tga", 8);
    writeTga("Textures/b.tga", 16);
    set("autoBuildTextures", "1");
    // Sources and settings must be in place by now, as the build runs inside openDisplay.
    ReportCapture capture;
    openDisplay(64, 64);
    ASSERT_TRUE(graphics->useCompressedTextures()) << "the offscreen context takes S3TC";
    EXPECT_EQ(createdLines(capture), (std::vector<String>{"Created compressed texture Textures/a.ctx\n",
                                                          "Created compressed texture Textures/b.ctx\n"}));
    EXPECT_TRUE(fs::exists(overridePath("Textures/a.ctx")));
    EXPECT_FALSE(fs::exists(assetPath("Textures/a.ctx")));

    capture.clear();
    restartDisplay();
    EXPECT_TRUE(createdLines(capture).empty()) << "built already";

    // One source changed: exactly its file again.
    fs::last_write_time(assetPath("Textures/b.tga"), fs::file_time_type::clock::now() + std::chrono::seconds(3));
    // b.tga now carries a time three seconds ahead, newer than the b.ctx just built, while a.tga
    // is unchanged. The capture needs no clear, as the check above found no such line in it.
    restartDisplay();
    EXPECT_EQ(createdLines(capture), (std::vector<String>{"Created compressed texture Textures/b.ctx\n"}));

    // Without compressed textures, the raw chains.
    capture.clear();
    set("compressedTextures", "0");
    restartDisplay();
    EXPECT_FALSE(graphics->useCompressedTextures());
    // Both sources count again: their ctx files exist, but no rtx file does yet.
    EXPECT_EQ(createdLines(capture).size(), 2u);
    EXPECT_TRUE(fs::exists(overridePath("Textures/a.rtx")));

    capture.clear();
    set("autoBuildTextures", "0");
    // With a.rtx gone there is work to do, so an empty list proves the switch and not merely that
    // the files were current.
    fs::remove(overridePath("Textures/a.rtx"));
    restartDisplay();
    EXPECT_TRUE(createdLines(capture).empty()) << "off: nothing is built";
}

} // namespace
