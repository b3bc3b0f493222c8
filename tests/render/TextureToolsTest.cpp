// The texture commands at the console, on a temporary asset tree: what they
// build, where it goes (the user's override folder, never the assets), and
// what they refuse.
#include "tests/render/TextureFilesFixture.h"

#include <chrono>

#include "render/textures/TextureCtx.h"
#include "render/textures/TextureRtx.h"
#include "render/textures/TextureTools.h"

namespace {

namespace fs = std::filesystem;

// Runs the texture tools on real files: a test writes sources below the asset folder, gives a
// console command or calls TextureTools directly, and then checks the reported lines and the files
// that appeared. The builders and converters write to the override folder, while generateTextures
// writes to the user folder. Rebuilding depends on file times, so touchLater ages a target by
// moving its source ahead. ReportCapture collects the messages and is cleared between runs where a
// test looks at a second one.
class TextureToolsTest : public TextureFilesTest {
protected:
    // width x height 24-bit pixels (B, G, R) = (x, y, 7).
    static Bytes picture(int width, int height)
    {
        Bytes pixels;
        // Rows go in one after the other. The constant 7 in red makes an exchange of red and blue
        // visible, and a side above 256 would make the stored x or y wrap.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.insert(pixels.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7});
        return pixels;
    }
    void touchLater(const fs::path& path)
    {
        // Three seconds ahead, so that the source is clearly newer than a target built a moment
        // ago, even where file times are coarse.
        fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(3));
    }
    static std::vector<String> lines(const ReportCapture& capture)
    {
        // Copied into a plain vector so that one EXPECT_EQ covers the text, number and order of
        // the lines.
        std::vector<String> out;
        for (const String& line : capture.lines())
            out.push_back(line);
        return out;
    }
};

TEST_F(TextureToolsTest, ConvertTexturePadsTheArtOntoACanvasInTheOverrideFolder)
{
    Bytes pixels = picture(60, 30);
    // (3, 0) is the key colour.
    pixels[3 * 3] = pixels[3 * 3 + 1] = pixels[3 * 3 + 2] = 170;
    // The id and the descriptor bit are there to show that both survive the change of size and
    // depth.
    writeAssetTga("Art/pic.tga", 60, 30, 24, pixels, "abc", 0x20);
    const Bytes original = readBytes(assetPath("Art/pic.tga"));

    run("convertTexture Art/pic.tga 64 32");
    EXPECT_EQ(readBytes(assetPath("Art/pic.tga")), original) << "the installed file is untouched";
    TgaImage out;
    ASSERT_TRUE(readTga(overridePath("Art/pic.tga"), out));
    EXPECT_EQ(out.getWidth(), 64);
    EXPECT_EQ(out.getHeight(), 32);
    EXPECT_EQ(out.header.pixelDepth, 32);
    EXPECT_EQ(out.header.imageDescriptor, 0x20) << "the other fields as they were";
    // The id starts at byte 18, right after the header, and the pixels come after it.
    EXPECT_EQ(std::string(out.contents.data() + 18, 3), "abc");
    // The four stored bytes, B, G, R, A, of one canvas pixel. The 64 is this canvas's width, so
    // the helper fits this output only.
    auto at = [&](int x, int y) { return Bytes(out.pixels + (y * 64 + x) * 4, out.pixels + (y * 64 + x) * 4 + 4); };
    // Placed at column 64 / 2 - 60 / 2 = 2 and row 32 / 2 - 30 / 2 = 1.
    EXPECT_EQ(at(2, 1), (Bytes{0, 0, 7, 255}));
    // The last art pixel: (59, 29) moved by 2 columns and 1 row.
    EXPECT_EQ(at(61, 30), (Bytes{59, 29, 7, 255}));
    // Art pixel (3, 0) lands here. The colour is cleared along with the alpha.
    EXPECT_EQ(at(5, 1), (Bytes{0, 0, 0, 0})) << "the key colour is fully transparent";
    EXPECT_EQ(at(1, 1), (Bytes{0, 0, 0, 0}));
    // One step beyond the art's last column and row, so this is the canvas's own border.
    EXPECT_EQ(at(62, 31), (Bytes{0, 0, 0, 0}));
}

TEST_F(TextureToolsTest, ConvertTextureToASmallerCanvasSaysSoAndWritesNothing)
{
    writeAssetTga("Art/pic.tga", 60, 30, 24, picture(60, 30));
    ReportCapture capture;
    run("convertTexture Art/pic.tga 32 16");
    // Both sides are reported in one run, the width first: a width that is too small does not stop
    // the check of the height.
    EXPECT_EQ(lines(capture), (std::vector<String>{"New width (32) smaller than old width (60) \n",
                                                   "New height (16) smaller than old height (30) \n"}));
    EXPECT_FALSE(fs::exists(overridePath("Art/pic.tga")));
}

TEST_F(TextureToolsTest, ConvertTextureRefusesWhatItWouldTurnIntoGarbage)
{
    Bytes shortPixels = picture(8, 8);
    // 191 bytes are left of the 8 x 8 x 3 = 192 the header asks for.
    shortPixels.pop_back();
    struct Case {
        const char* what;
        int depth;
        Bytes pixels;
        const char* size;
    };
    // Each case has one reason to fail. The header keeps the width in 16 bits, where 70000 would
    // turn into 70000 - 65536 = 4464.
    const Case cases[] = {
        {"32-bit art", 32, Bytes(8 * 8 * 4, 9), "16 16"},
        {"a width above 65535", 24, picture(8, 8), "70000 16"},
        {"a height of 0", 24, picture(8, 8), "16 0"},
        {"a file shorter than its pixels", 24, shortPixels, "16 16"},
    };
    for (const Case& c : cases) {
        // Overwrites the source of the case before. The output must be missing after each case, so
        // a file written by one would also fail those after it.
        writeAssetTga("Art/pic.tga", 8, 8, c.depth, c.pixels);
        ReportCapture capture;
        run(String("convertTexture Art/pic.tga ") + c.size);
        EXPECT_EQ(capture.errors().size(), 1u) << c.what << ": " << capture.joined();
        EXPECT_FALSE(fs::exists(overridePath("Art/pic.tga"))) << c.what;
    }
}

TEST_F(TextureToolsTest, ConvertTextureDirectoryNumbersTheFilesWithThreeDigits)
{
    for (const char* name : {"rock000", "rock001", "rock002", "rock003"})
        writeAssetTga(std::string("Art/rock/") + name + ".tga", 4, 4, 24, picture(4, 4));
    // The second word serves as the folder and as the start of each file name. Counting begins at
    // 000, so a count of 3 ends at rock002 and leaves rock003 alone although it exists.
    run("convertTextureDirectory Art rock 3 64 64");
    for (const char* name : {"rock000", "rock001", "rock002"}) {
        TgaImage out;
        ASSERT_TRUE(readTga(overridePath(std::string("Art/rock/") + name + ".tga"), out)) << name;
        EXPECT_EQ(out.getWidth(), 64);
    }
    EXPECT_FALSE(fs::exists(overridePath("Art/rock/rock003.tga")));
}

TEST_F(TextureToolsTest, BuildCtxsBuildsWhatIsStaleOnceAndOnlyThat)
{
    // One source of each depth: 24 bits become DXT1, 32 bits, which carry alpha, become DXT5.
    writeAssetTga("Textures/a.tga", 8, 8, 24, picture(8, 8));
    writeAssetTga("Textures/sub/b.tga", 4, 4, 32, Bytes(4 * 4 * 4, 200));
    ReportCapture capture;
    run("buildCtxs");
    EXPECT_EQ(lines(capture), (std::vector<String>{"Created compressed texture Textures/a.ctx\n",
                                                   "Created compressed texture Textures/sub/b.ctx\n"}));
    EXPECT_FALSE(fs::exists(assetPath("Textures/a.ctx"))) << "never into the installed assets";
    TextureCtx ctx;
    ASSERT_TRUE(ctx.load("Textures/a.ctx")) << "found through the override folder";
    EXPECT_EQ(ctx.getWidth(), 8);
    EXPECT_EQ(ctx.getFormat(), TextureCtx::kDxt1);
    // The TGA's B, G, R became R, G, B: pixel (1, 0) was (1, 0, 7).
    EXPECT_NEAR(ctx.getPixels()[3], 7, 8);
    // Byte 5 is the blue of pixel 1. The margin of 8 is needed because DXT1 stores its colours
    // with only 5 or 6 bits a channel and mixes the others from them.
    EXPECT_NEAR(ctx.getPixels()[5], 1, 8);
    // The name is given without its extension here and still finds the file.
    ASSERT_TRUE(ctx.load("Textures/sub/b"));
    EXPECT_EQ(ctx.getFormat(), TextureCtx::kDxt5);

    capture.clear();
    // The return value is the number of textures built, so 0 together with no reported line means
    // that both were skipped in silence.
    EXPECT_EQ(TextureTools::buildCtxs(), 0) << "nothing is stale the second time";
    EXPECT_EQ(capture.count(), 0u);

    // Only b's source is made newer; rebuilding everything would add a line for a.
    touchLater(assetPath("Textures/sub/b.tga"));
    run("buildCtxs");
    EXPECT_EQ(lines(capture), (std::vector<String>{"Created compressed texture Textures/sub/b.ctx\n"}));
}

TEST_F(TextureToolsTest, AnRtxBuildsTheCtxBeforeItsTgaAndBuildRtxsTakesBothKinds)
{
    writeAssetTga("Textures/a.tga", 8, 8, 24, picture(8, 8));
    ASSERT_EQ(TextureTools::buildRtxs(), 1);
    TextureRtx rtx;
    ASSERT_TRUE(rtx.load("Textures/a.rtx"));
    EXPECT_EQ(rtx.getMipCount(), 4);
    // Pixel 1 was stored as B, G, R = 1, 0, 7, so its first byte is now the red 7. The chain is
    // not compressed, so the value is exact.
    EXPECT_EQ(rtx.getChain()[3 * 1], 7) << "red and blue exchanged";

    // A ctx of its own: its top level becomes a chain again.
    Bytes rgba(16 * 16 * 4, 90);
    TextureRtx source;
    ASSERT_TRUE(source.setImage(rgba.data(), 16, 16, 4, false));
    TextureCtx encoder;
    std::vector<uint8_t> file;
    // encode wants a finished mip chain, which is why a TextureRtx builds one first: sides 16, 8,
    // 4, 2 and 1 make 5 levels.
    ASSERT_TRUE(encoder.encode(source.getChain(), 16, 16, 4, source.getMipCount(), file));
    root.write("app/Assets/Textures/c.ctx", std::string(file.begin(), file.end()));
    ReportCapture capture;
    run("buildRtxs");
    // The line for a is absent, since its rtx from the first run is still up to date.
    EXPECT_EQ(lines(capture), (std::vector<String>{"Created compressed texture Textures/c.rtx\n"}));
    ASSERT_TRUE(rtx.load("Textures/c.rtx"));
    EXPECT_EQ(rtx.getMipCount(), 5);
    EXPECT_EQ(rtx.getBytesPerPixel(), 4);

    // An rtx beside its TGA in the assets: listed first, it builds the ctx, and the TGA is then not newer.
    fs::copy_file(overridePath("Textures/a.rtx"), assetPath("Textures/a.rtx"));
    capture.clear();
    // The rtx and the TGA of a share one target, and the count of 1 shows that it is built once,
    // not once per source.
    EXPECT_EQ(TextureTools::buildCtxs(), 1);
    EXPECT_EQ(lines(capture), (std::vector<String>{"Created compressed texture Textures/a.ctx\n"}));
}

TEST_F(TextureToolsTest, BuildTgasNeverOverwritesATga)
{
    Bytes pixels(8 * 8 * 3, 60);
    TextureRtx source;
    ASSERT_TRUE(source.setImage(pixels.data(), 8, 8, 3, false));
    TextureCtx encoder;
    std::vector<uint8_t> file;
    // The 4 is the level count of an 8 x 8 chain: 8, 4, 2 and 1.
    ASSERT_TRUE(encoder.encode(source.getChain(), 8, 8, 3, 4, file));
    root.write("app/Assets/Textures/x.ctx", std::string(file.begin(), file.end()));
    root.write("app/Assets/Textures/y.ctx", std::string(file.begin(), file.end()));
    // These four letters are no readable TGA, yet they keep x.ctx from being unpacked: what counts
    // is that the file exists, not what it holds.
    root.write("app/Assets/Textures/x.tga", "mine");
    ReportCapture capture;
    run("buildTgas");
    EXPECT_EQ(lines(capture), (std::vector<String>{"Created tga texture Textures/y.tga\n"}));
    EXPECT_EQ(root.read("app/Assets/Textures/x.tga"), "mine");
    EXPECT_FALSE(fs::exists(overridePath("Textures/x.tga")));
    TgaImage out;
    ASSERT_TRUE(readTga(overridePath("Textures/y.tga"), out));
    EXPECT_EQ(out.getWidth(), 8);
    EXPECT_EQ(out.header.pixelDepth, 24);
    // Five bits keep 60 / 8 = 7, and 7 x 8 gives 56. A decoder that fills the low bits from the
    // high ones would give 57.
    EXPECT_EQ(out.pixels[0], 56) << "60 through 5:6:5";
    capture.clear();
    // The first run put y.tga into the override folder only, so the check for an existing TGA has
    // to look there as well as in the assets.
    EXPECT_EQ(TextureTools::buildTgas(), 0) << "the override folder's TGA counts";
}

TEST_F(TextureToolsTest, SourcesThatCannotServeAreNamedOnceAndSkipped)
{
    writeAssetTga("Textures/odd.tga", 6, 6, 24, picture(6, 6));
    Bytes shortPixels = picture(8, 8);
    shortPixels.resize(shortPixels.size() - 1);
    writeAssetTga("Textures/short.tga", 8, 8, 24, shortPixels);
    root.write("app/Assets/Textures/broken.rtx", "not a chain at all");
    // One error line naming each: the rtx, the TGA that is not a power of two, the TGA short of its pixels.
    auto named = [](const std::vector<String>& errors, const char* name) {
        // Counts the lines that contain the name. With the total checked too, one hit per name
        // means that no source is reported twice.
        return std::count_if(errors.begin(), errors.end(),
                             [&](const String& line) { return line.find(name) != String::npos; });
    };
    ReportCapture capture;
    // A source that fails is not counted as built, and it does not keep the builder from going on
    // to the next one.
    EXPECT_EQ(TextureTools::buildCtxs(), 0);
    std::vector<String> errors = capture.errors();
    EXPECT_EQ(errors.size(), 3u) << capture.joined();
    EXPECT_EQ(named(errors, "broken.rtx"), 1);
    EXPECT_EQ(named(errors, "odd.tga is 6 x 6, not a power of two"), 1);
    EXPECT_EQ(named(errors, "short.tga"), 1);
    capture.clear();
    EXPECT_EQ(TextureTools::buildRtxs(), 0) << "the rtx builder reads them the same way";
    errors = capture.errors();
    // Two instead of three: broken.rtx is of the kind being built here, so it is not read as a
    // source.
    EXPECT_EQ(errors.size(), 2u) << capture.joined();
    EXPECT_EQ(named(errors, "odd.tga"), 1);
    EXPECT_EQ(named(errors, "short.tga"), 1);
    // Checked after both builders have run: a failed source must not even leave an empty folder
    // behind.
    EXPECT_FALSE(fs::exists(overridePath("Textures")));
}

TEST_F(TextureToolsTest, WithoutAUserDataFolderNothingIsWritten)
{
    // Takes away the override folder that SetUp provided, so this has to come before the commands.
    gFileSystem->setDirectory(kDirUserOverride, "");
    writeAssetTga("Textures/a.tga", 8, 8, 24, picture(8, 8));
    // A second source tells one error per command from one per file: the two builders would
    // otherwise report 2 + 2 lines and the converter 1, which makes 5.
    writeAssetTga("Textures/b.tga", 8, 8, 24, picture(8, 8));
    ReportCapture capture;
    for (const char* command : {"buildCtxs", "buildRtxs", "convertTexture Textures/a.tga 16 16"})
        run(command);
    EXPECT_EQ(capture.errors().size(), 3u) << "one line per command: " << capture.joined();
    // Counts everything below the asset folder, so that an output placed beside its source for
    // want of another folder would be noticed.
    EXPECT_EQ(
        std::distance(fs::recursive_directory_iterator(root.path() / "app/Assets"), fs::recursive_directory_iterator()),
        3)
        << "the folder Textures and its two TGAs, nothing more";
}

TEST_F(TextureToolsTest, GenerateTexturesWritesTheFourImagesIntoTheUserFolder)
{
    run("generateTextures");
    struct Case {
        const char* name;
        int size;
    };
    for (const Case& c :
         {Case{"whiteSwipe.tga", 64}, Case{"swipeSquare.tga", 64}, Case{"whiteStar.tga", 16}, Case{"noise.tga", 64}}) {
        TgaImage image;
        ASSERT_TRUE(readTga(userPath(c.name), image)) << c.name;
        EXPECT_EQ(image.getWidth(), c.size) << c.name;
        EXPECT_EQ(image.getHeight(), c.size) << c.name;
        EXPECT_EQ(image.header.pixelDepth, 24) << c.name;
        // Checks that the three channels agree in every pixel, which is why the later checks read
        // only the first.
        for (int i = 0; i < c.size * c.size; ++i) {
            const uint8_t* p = image.pixels + i * 3;
            ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << c.name << " is grey";
        }
    }
    // Reads the file anew on each call and counts rows in stored order. It uses EXPECT_TRUE
    // because a googletest ASSERT cannot stand in a function that returns a value.
    auto value = [&](const char* name, int row, int column, int width) {
        TgaImage image;
        EXPECT_TRUE(readTga(userPath(name), image));
        return static_cast<int>(image.pixels[(row * width + column) * 3]);
    };
    EXPECT_EQ(value("whiteSwipe.tga", 0, 0, 64), 0) << "v = -0.3, clamped";
    EXPECT_EQ(value("whiteSwipe.tga", 63, 63, 64), 179) << "v = 0.7: 178.5 + 0.5";
    EXPECT_EQ(value("swipeSquare.tga", 63, 0, 64), 255);
    EXPECT_EQ(value("swipeSquare.tga", 0, 40, 64), 0);
    EXPECT_EQ(value("whiteStar.tga", 8, 8, 16), 255) << "the centre";
    // 0.008 x 255 is 2.04, which rounds to 2.
    EXPECT_EQ(value("whiteStar.tga", 0, 0, 16), 2) << "the corner: 0.2 x 0.2 x 0.2";
    TgaImage noise;
    ASSERT_TRUE(readTga(userPath("noise.tga"), noise));
    int lowest = 255;
    for (int i = 0; i < 64 * 64; ++i)
        lowest = std::min<int>(lowest, noise.pixels[i * 3]);
    // 0.5 x 255 + 0.5 is 128, the lowest value allowed. The upper limit of 135 checks that the
    // range really starts there, as the lowest of 4096 pixels should come close to the bottom.
    EXPECT_GE(lowest, 128) << "values from 0.5 up";
    EXPECT_LT(lowest, 135);
}

TEST_F(TextureToolsTest, TheDevelopmentAidsWorkOnTheirFixedFiles)
{
    run("compressTexture");
    run("uncompressTexture");
    EXPECT_FALSE(fs::exists(overridePath("Textures"))) << "no sources, nothing written";

    // The paths are taken from TextureTools, so the test follows if the fixed names change.
    writeAssetTga(TextureTools::kCompressSource, 16, 16, 24, picture(16, 16));
    run("compressTexture");
    TextureCtx ctx;
    ASSERT_TRUE(ctx.load(TextureTools::kCompressTarget));
    // 16 x 16 down to 1 x 1 makes 5 levels.
    EXPECT_EQ(ctx.getMipCount(), 5);
    ASSERT_TRUE(fs::exists(overridePath(TextureTools::kCompressTarget)));

    // copy_file does not create missing folders, so the target's folder has to be there first.
    fs::create_directories(overridePath(TextureTools::kUncompressSource).parent_path());
    // The file just compressed becomes the source of the way back. It lies in the override folder
    // only, so the command has to find it there.
    fs::copy_file(overridePath(TextureTools::kCompressTarget), overridePath(TextureTools::kUncompressSource));
    run("uncompressTexture");
    TgaImage out;
    ASSERT_TRUE(readTga(overridePath(TextureTools::kUncompressTarget), out));
    EXPECT_EQ(out.getWidth(), 16);
}

} // namespace
