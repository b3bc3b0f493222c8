// The screenshot files without a display: names counted per extension, the
// three formats upright as a viewer shows them, and writes that fail leaving
// nothing behind.
#include "tests/render/TextureFilesFixture.h"

#include <cstdio>
#include <signal.h>
#include <sys/resource.h>

#include "render/textures/ImageWriters.h"
#include "tests/support/GoldenImage.h"

namespace {

namespace fs = std::filesystem;

// Bottom-up rows of a picture of three bands, each band rows high: the bottom
// band red, the middle green, the top blue.
std::vector<uint8_t> stripes(int width = 4, int band = 1)
{
    std::vector<uint8_t> pixels;
    const uint8_t colors[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (const auto& color : colors)
        for (int i = 0; i < width * band; ++i)
            pixels.insert(pixels.end(), color, color + 3);
    return pixels;
}

class ImageWritersTest : public TextureFilesTest {
protected:
    void screenshotType(int type) { gUserVarSystem->setInt("r_screenshotType", type); }
    std::vector<std::string> screenshots() const
    {
        std::vector<std::string> names;
        if (fs::exists(userPath("Screenshots")))
            for (const auto& entry : fs::directory_iterator(userPath("Screenshots")))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ImageWritersTest, EveryFormatShowsThePictureUprightAndTgaKeepsTheRowsBottomUp)
{
    const std::vector<uint8_t> pixels = stripes(16, 16);
    const golden::Image upright = golden::fromRows(pixels.data(), 16, 48, 3, true);
    for (int type : {0, 1, 2}) {
        screenshotType(type);
        ASSERT_TRUE(graphics->writeScreenshot(pixels.data(), 16, 48)) << type;
    }
    // Made with the folder; numbers are counted per extension.
    EXPECT_EQ(screenshots(), (std::vector<std::string>{"ss0000.jpg", "ss0000.png", "ss0000.tga"}));

    golden::Image png;
    std::string error;
    ASSERT_TRUE(golden::readImage(userPath("Screenshots/ss0000.png").string(), png, error)) << error;
    EXPECT_EQ(png.pixels, upright.pixels);

    golden::Image jpeg;
    ASSERT_TRUE(golden::readImage(userPath("Screenshots/ss0000.jpg").string(), jpeg, error)) << error;
    // JPEG blurs the edges between the bands: their middles are what counts.
    golden::Tolerance middles = golden::within(24).ignoring({0, 12, 16, 8}).ignoring({0, 28, 16, 8});
    const golden::Comparison jpegResult = golden::compare(jpeg, upright, middles);
    EXPECT_TRUE(jpegResult.same) << jpegResult.message;

    // The TGA holds the rows as given, bottom-up, and says so in its descriptor.
    TgaImage tga;
    ASSERT_TRUE(readTga(userPath("Screenshots/ss0000.tga"), tga));
    EXPECT_EQ(tga.header.pixelDepth, 24);
    EXPECT_EQ(tga.header.imageDescriptor, 0);
    EXPECT_EQ(Bytes(tga.pixels, tga.pixels + 3), (Bytes{0, 0, 255})) << "first the bottom row, red as B, G, R";
    golden::Image shown;
    ASSERT_TRUE(golden::readImage(userPath("Screenshots/ss0000.tga").string(), shown, error));
    EXPECT_EQ(shown.pixels, upright.pixels);
}

TEST_F(ImageWritersTest, TheNextFreeNumberPerExtensionAndTypeSevenIsTga)
{
    root.write("data/Zornhold/User/Screenshots/ss0000.jpg", "x");
    root.write("data/Zornhold/User/Screenshots/ss0001.jpg", "x");
    const std::vector<uint8_t> pixels = stripes();
    screenshotType(0);
    ASSERT_TRUE(graphics->writeScreenshot(pixels.data(), 4, 3));
    screenshotType(1);
    ASSERT_TRUE(graphics->writeScreenshot(pixels.data(), 4, 3));
    screenshotType(7);
    ASSERT_TRUE(graphics->writeScreenshot(pixels.data(), 4, 3));
    EXPECT_EQ(screenshots(),
              (std::vector<std::string>{"ss0000.jpg", "ss0000.png", "ss0000.tga", "ss0001.jpg", "ss0002.jpg"}));
    EXPECT_FALSE(graphics->writeScreenshot(pixels.data(), 0, 3)) << "no size, no file";
    EXPECT_FALSE(graphics->writeScreenshot(pixels.data(), 4, -1));
    EXPECT_EQ(screenshots().size(), 5u);
}

TEST_F(ImageWritersTest, WithEveryNumberTakenTheLastIsWrittenAgain)
{
    fs::create_directories(userPath("Screenshots"));
    for (int i = 0; i < 10000; ++i)
        std::fclose(std::fopen(userPath(String::format("Screenshots/ss%04d.tga", i).c_str()).c_str(), "wb"));
    const std::vector<uint8_t> pixels = stripes();
    screenshotType(2);
    ASSERT_TRUE(graphics->writeScreenshot(pixels.data(), 4, 3));
    EXPECT_EQ(fs::file_size(userPath("Screenshots/ss9999.tga")), 18u + 4 * 3 * 3);
    EXPECT_EQ(fs::file_size(userPath("Screenshots/ss9998.tga")), 0u);
}

TEST_F(ImageWritersTest, AFailedWriteLeavesNoFileAndTheOlderOnesWhole)
{
    root.write("data/Zornhold/User/Screenshots/ss0000.png", "older");
    // A full disk: the files may not grow past 64 bytes (the limit is the process's, put back after).
    std::vector<uint8_t> big(64 * 64 * 3);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    for (int type : {0, 1, 2}) {
        screenshotType(type);
        ReportCapture capture;
        rlimit limit{64, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool written = graphics->writeScreenshot(big.data(), 64, 64);
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_FALSE(written) << type;
        EXPECT_EQ(capture.errors().size(), 1u) << type << ": " << capture.joined();
    }
    signal(SIGXFSZ, previous);
    EXPECT_EQ(screenshots(), (std::vector<std::string>{"ss0000.png"}));
    EXPECT_EQ(root.read("data/Zornhold/User/Screenshots/ss0000.png"), "older");
}

TEST_F(ImageWritersTest, AnImageTheEncoderRefusesIsReportedAndTheProgramGoesOn)
{
    // JPEG ends at 65500 pixels a side: its library's own handler would end the process.
    std::vector<uint8_t> wide(70000 * 3, 128);
    ReportCapture capture;
    EXPECT_FALSE(writeJpegImage(wide.data(), 70000, 1, "Screenshots/wide.jpg"));
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_NE(capture.errors()[0].find("JPEG"), String::npos) << capture.errors()[0];
    EXPECT_FALSE(fs::exists(userPath("Screenshots/wide.jpg")));
    // PNG through the library's version of today; its errors come back the same way.
    std::vector<uint8_t> png;
    EXPECT_TRUE(encodePngImage(wide.data(), 100, 1, png));
    EXPECT_EQ(png[1], 'P');
    capture.clear();
    std::vector<uint8_t> wider(2000000 * 3, 128);
    EXPECT_FALSE(encodePngImage(wider.data(), 2000000, 1, png)) << "beyond libpng's width limit";
    EXPECT_TRUE(png.empty());
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_NE(capture.errors()[0].find("PNG"), String::npos) << capture.errors()[0];
}

} // namespace
