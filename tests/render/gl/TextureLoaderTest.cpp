// The three texture loaders on the real context: what GL holds afterwards,
// read back with glGetTexImage, the small levels kept for the maps, the
// refusals and their one line, and the upload's filters.
#include "tests/render/gl/TextureFixture.h"

#include <algorithm>

namespace {

// The missing texture: white with a red cross of the diagonals.
bool isMissingTexture(const TextureResource& texture)
{
    // The size goes first: the loop below indexes 16 x 16 x 4 bytes, which only a texture of this
    // size is sure to fill.
    if (texture.getWidth() != 16 || texture.getHeight() != 16 || texture.description.bitsPerPixel != 24)
        return false;
    // Reads back through GL, so the caller must hold the context; the tests below take a
    // ContextHold first.
    const std::vector<uint8_t> pixels = readLevelOf(texture.glTexture);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            const uint8_t* p = &pixels[(static_cast<size_t>(r) * 16 + c) * 4];
            // The second diagonal is c == 16 - r, not 15 - r. Row 1 has it at column 15 and row 8
            // has both at column 8, but row 0 would need column 16, so its only red pixel is
            // column 0.
            const bool red = c == r || c == 16 - r;
            if (p[0] != 255 || p[1] != (red ? 0 : 255) || p[2] != (red ? 0 : 255))
                return false;
        }
    return true;
}

// Packs ints into bytes, keeping the low 8 bits of each. Despite its name it sets no channel
// order: the tests use it both for file bytes in B, G, R order and for the RGBA expected back.
std::vector<uint8_t> rgba(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

// Adds an open display and a way to load a texture together with its error lines. Tests load first
// and then take a ContextHold for the GL reads, except where the lock itself matters.
class TextureLoaderTest : public TextureGLTest {
protected:
    void SetUp() override
    {
        TextureGLTest::SetUp();
        // The wait that follows also keeps a late report about a setup texture out of a test's
        // capture.
        openDisplay(64, 64);
        // The cursors of the setup are in before the test begins.
        gResourceSystem->waitForAllLoads();
    }
    // The errors reported while the texture loads.
    std::vector<String> loadErrors(const String& name, TextureResource*& texture)
    {
        // The capture must exist before the load starts and lives only for this call, so the list
        // holds the lines of one load. The texture comes back through the reference, and callers
        // check it for null.
        ReportCapture capture;
        texture = loadTexture(name);
        return capture.errors();
    }
};

TEST_F(TextureLoaderTest, ATgaUploadsItsPixelsAsRgbaRowsInFileOrder)
{
    // Two rows of two 32-bit pixels as the file stores them (B, G, R, A); the first is (10, 20, 30, 40).
    asset("Textures/four.tga", tgaFile(2, 2, 4, rgba({10, 20, 30, 40, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})));
    // 24 bits, 3 x 2, rows of 9 bytes: the upload must not pad them to 12.
    asset("Textures/three.tga",
          tgaFile(3, 2, 3, rgba({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18})));
    TextureResource* four = loadTexture("Textures/four.tga");
    TextureResource* three = loadTexture("Textures/three.tga");
    // Stops the test here on a null, since the lines below dereference both.
    ASSERT_TRUE(four && three);
    EXPECT_EQ(four->description.bitsPerPixel, 32);
    EXPECT_EQ(four->getMip1(), nullptr) << "a TGA keeps no small levels";
    EXPECT_FALSE(four->getData()) << "only the cursors' kind keeps the file";
    ContextHold hold(*graphics);
    // Red and blue change places and alpha stays: 10, 20, 30, 40 in the file reads back as 30, 20,
    // 10, 40. The row order is unchanged, with no vertical flip.
    EXPECT_EQ(readLevelOf(four->glTexture), rgba({30, 20, 10, 40, 3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12}));
    // The fourth pixel begins the second row, at byte 9, and must be 12, 11, 10. GL's default
    // unpack alignment of 4 would start that row at byte 12 and give 15, 14, 13. Alpha, absent
    // from the file, reads as 255.
    EXPECT_EQ(readLevelOf(three->glTexture),
              rgba({3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255, 15, 14, 13, 255, 18, 17, 16, 255}));
    // GL's own default minification filter expects mipmaps, and a texture with one level would be
    // incomplete under it.
    EXPECT_EQ(textureParameter(four->glTexture, GL_TEXTURE_MIN_FILTER), GL_LINEAR) << "one level";
    EXPECT_EQ(textureParameter(four->glTexture, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(textureParameter(four->glTexture, GL_TEXTURE_WRAP_T), GL_REPEAT);
}

TEST_F(TextureLoaderTest, TheCursorsKindKeepsTheFileAndAnImageIdIsSkipped)
{
    // A 32-bit TGA whose image ID holds 10 bytes: the first pixel 28 bytes in.
    std::vector<uint8_t> file = tgaFile(1, 1, 4, rgba({10, 20, 30, 40}), 10);
    // 18 bytes of TGA header and 10 of image ID come before the 4 bytes of the pixel.
    ASSERT_EQ(file.size(), 28u + 4u);
    asset("Textures/cursor.tga", file);
    TextureResource* cursor = loadTexture("Textures/cursor.tga", kShaderKindInterfaceTga);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->description.idLength, 10);
    ASSERT_TRUE(cursor->getData());
    // The whole file is kept, header and image ID included, so offsets into the kept data are file
    // offsets.
    EXPECT_EQ(cursor->getSize(), 32u);
    // The kept bytes are the converted ones.
    EXPECT_EQ(static_cast<const uint8_t*>(cursor->getData())[28], 30);
    ContextHold hold(*graphics);
    EXPECT_EQ(readLevelOf(cursor->glTexture), rgba({30, 20, 10, 40}));

    // One byte short of that need.
    file.pop_back();
    // Now 31 bytes where 18 + 10 + 4 are needed. A length check that forgot the image ID would ask
    // for only 22 and accept it.
    asset("Textures/short.tga", file);
    TextureResource* shortOne = nullptr;
    EXPECT_EQ(loadErrors("Textures/short.tga", shortOne),
              (std::vector<String>{"Not enough pixel data in file Textures/short.tga\n"}));
    // A refusal still yields a resource, never null, so whoever asked has something to draw.
    ASSERT_TRUE(shortOne);
    EXPECT_TRUE(isMissingTexture(*shortOne));
}

TEST_F(TextureLoaderTest, ARefusedTgaSaysWhyAndGivesTheMissingTexture)
{
    const std::vector<uint8_t> pixels64(64 * 64 * 3, 90);
    std::vector<uint8_t> exact = tgaFile(64, 64, 3, pixels64);
    // 18 header bytes + 64 x 64 x 3 = 12306, the smallest length that passes; oneShort sits just
    // below it.
    ASSERT_EQ(exact.size(), 12306u);
    std::vector<uint8_t> oneShort(exact.begin(), exact.end() - 1);
    // Image type 10 is run-length encoded true colour. With 100 data bytes the file is also too
    // short, so two messages are due; rleWhole has the full length and isolates the type.
    std::vector<uint8_t> rle = tgaFile(64, 64, 3, std::vector<uint8_t>(100, 0), 0, 10);
    std::vector<uint8_t> rleWhole = tgaFile(64, 64, 3, pixels64, 0, 10);
    std::vector<uint8_t> colorMap = exact;
    // Byte 1 of a TGA header is the colour map type, and byte 16, changed below, is the bits per
    // pixel.
    colorMap[1] = 1;
    std::vector<uint8_t> depth16 = exact;
    depth16[16] = 16;
    // Built on rle, so it is short of pixel data as well, yet the expected messages leave the
    // shortage out: with these three header faults together only the header is reported.
    std::vector<uint8_t> allThree = rle;
    allThree[1] = 1;
    allThree[16] = 16;
    // 40000 x 2 at 32 bits: a width that a signed 16-bit field turned negative.
    std::vector<uint8_t> wide = tgaFile(40000, 2, 4, std::vector<uint8_t>(64, 0));
    // A width of 0 needs no pixel bytes, so a length check alone would let it pass; it has a
    // message of its own.
    std::vector<uint8_t> zero = tgaFile(0, 64, 3, {});
    std::vector<uint8_t> header = tgaFile(1, 1, 3, {});
    // Cut inside the 18-byte header. The expected line is the shortage of data, not a complaint
    // about a header field.
    header.resize(10);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        // The expected lines in the order they are reported, without their common ending. An empty
        // list means the file is accepted.
        std::vector<const char*> messages;
    };
    // The wide case needs 40000 x 2 x 4 + 18 = 320018 bytes and has 82. Read as signed 16 bits the
    // width is -25536, which makes the need negative and the check useless.
    const Case cases[] = {
        {"exact", exact, {}},
        {"oneShort", oneShort, {"Not enough pixel data"}},
        {"rle", rle, {"Incorrect image type", "Not enough pixel data"}},
        {"rleWhole", rleWhole, {"Incorrect image type"}},
        {"colorMap", colorMap, {"Incorrect color map type"}},
        {"depth16", depth16, {"Incorrect pixel size"}},
        {"allThree", allThree, {"Incorrect image type", "Incorrect color map type", "Incorrect pixel size"}},
        {"wide", wide, {"Not enough pixel data"}},
        {"zero", zero, {"Incorrect image size"}},
        {"header", header, {"Not enough pixel data"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const String name = String::format("Textures/%s.tga", c.name);
        asset(name.c_str(), c.file);
        TextureResource* texture = nullptr;
        const std::vector<String> errors = loadErrors(name, texture);
        ASSERT_TRUE(texture);
        // Must be an assert: the loop below indexes the messages by the position of the error.
        ASSERT_EQ(errors.size(), c.messages.size());
        for (size_t i = 0; i < errors.size(); ++i)
            EXPECT_EQ(errors[i], String(c.messages[i]) + " in file " + name + "\n");
        ContextHold hold(*graphics);
        // One message is enough to replace the picture; only a file without messages shows its own
        // pixels.
        EXPECT_EQ(isMissingTexture(*texture), !c.messages.empty());
    }
}

TEST_F(TextureLoaderTest, AMissingFileFallsBackOnItsTgaAndThenOnTheMissingTexture)
{
    // Only the TGA exists, so both requests below, for .rtx and for .ctx, have to fall back on it.
    asset("Textures/only.tga", tgaFile(1, 1, 3, rgba({1, 2, 3})));
    TextureResource* fromTga = loadTexture("Textures/only.rtx");
    TextureResource* fromTgaToo = loadTexture("Textures/only.ctx");
    TextureResource* none = nullptr;
    const std::vector<String> errors = loadErrors("Textures/none.ctx", none);
    ASSERT_TRUE(fromTga && fromTgaToo && none);
    // Type 2 is uncompressed true colour from the TGA header; a texture loaded from a real rtx has
    // 0 here.
    EXPECT_EQ(fromTga->description.imageType, 2) << "read as the TGA it is";
    // The line names the path that was asked for, not the TGA tried after it, and appears once for
    // the two attempts.
    EXPECT_EQ(errors, (std::vector<String>{"Couldn't find Textures/none.ctx\n"}));
    ContextHold hold(*graphics);
    EXPECT_EQ(readLevelOf(fromTga->glTexture), rgba({3, 2, 1, 255}));
    EXPECT_TRUE(isMissingTexture(*none));
}

TEST_F(TextureLoaderTest, AnRtxUploadsEveryLevelAndASquareOneKeepsItsSmallLevels)
{
    const std::vector<uint8_t> square = pattern(256, 256, 3);
    const std::vector<uint8_t> file = rtxFile(square, 256, 256, 3);
    asset("Textures/square.rtx", file);
    asset("Textures/wide.rtx", rtxFile(pattern(256, 128, 4), 256, 128, 4));
    // The last argument limits the chain to three levels: 256, 128 and 64 a side.
    asset("Textures/three.rtx", rtxFile(square, 256, 256, 3, 3));
    TextureResource* sq = loadTexture("Textures/square.rtx");
    TextureResource* wide = loadTexture("Textures/wide.rtx");
    TextureResource* three = loadTexture("Textures/three.rtx");
    ASSERT_TRUE(sq && wide && three);
    EXPECT_EQ(sq->description.bitsPerPixel, 24);
    EXPECT_EQ(wide->description.bitsPerPixel, 32);
    EXPECT_EQ(sq->description.imageType, 0);
    // The 4 x 4, 2 x 2 and 1 x 1 levels (6, 7 and 8 of 9) as RGBA.
    const uint8_t* chain = file.data() + 16;
    size_t offset = 0;
    std::vector<const uint8_t*> levels;
    // Finds where each level starts in the file. Levels follow one another without padding: level
    // 1 begins 196608 bytes into the chain, level 2 at 245760. 256 is 2 to the 8th, hence nine
    // levels.
    for (int k = 0; k < 9; ++k) {
        levels.push_back(chain + offset);
        offset += static_cast<size_t>(std::max(256 >> k, 1)) * std::max(256 >> k, 1) * 3;
    }
    const uint8_t* kept[] = {sq->getMip4(), sq->getMip2(), sq->getMip1()};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(kept[i]) << i;
        // 16, 4 and 1 pixels for the three kept levels.
        const int count = (4 >> i) * (4 >> i);
        for (int p = 0; p < count; ++p) {
            // Red and blue keep their places, unlike in a TGA. The index steps by 4 in the kept
            // copy and by 3 in the file, because the copy gains an alpha of 255.
            EXPECT_EQ(kept[i][p * 4], levels[6 + i][p * 3]);
            EXPECT_EQ(kept[i][p * 4 + 2], levels[6 + i][p * 3 + 2]);
            EXPECT_EQ(kept[i][p * 4 + 3], 255);
        }
    }
    EXPECT_FALSE(wide->getMip4() || wide->getMip2() || wide->getMip1()) << "not square";
    EXPECT_FALSE(three->getMip4() || three->getMip2() || three->getMip1()) << "a chain that stops at 64 x 64";

    ContextHold hold(*graphics);
    // The first, a middle and the last level: 256, 32 and 1 a side.
    for (int k : {0, 3, 8}) {
        const std::vector<uint8_t> read = readLevelOf(sq->glTexture, k);
        const int s = std::max(256 >> k, 1);
        ASSERT_EQ(read.size(), static_cast<size_t>(s) * s * 4) << k;
        for (int p = 0; p < s * s; ++p)
            ASSERT_EQ(read[p * 4 + 1], levels[k][p * 3 + 1]) << "level " << k << " pixel " << p;
    }
    EXPECT_EQ(textureParameter(sq->glTexture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST) << "filteringQuality 1";
    // Three levels end at index 2. GL's default maximum is 1000, and with a mipmapping filter the
    // absent smaller levels would then leave the texture incomplete.
    EXPECT_EQ(textureParameter(three->glTexture, GL_TEXTURE_MAX_LEVEL), 2) << "complete with the levels it has";
}

TEST_F(TextureLoaderTest, ACtxUploadsItsBlocksAndKeepsTheSmallLevelsOfItsTail)
{
    const std::vector<uint8_t> rgb = pattern(8, 8, 3);
    const std::vector<uint8_t> rgbaPixels = pattern(8, 8, 4);
    const std::vector<uint8_t> dxt1 = ctxFile(rgb, 8, 8, 3);
    asset("Textures/dxt1.ctx", dxt1);
    asset("Textures/dxt5.ctx", ctxFile(rgbaPixels, 8, 8, 4));
    asset("Textures/two.ctx", ctxFile(rgb, 8, 8, 3, 2));
    asset("Textures/flat.ctx", ctxFile(pattern(8, 4, 3), 8, 4, 3));
    TextureResource* one = loadTexture("Textures/dxt1.ctx");
    TextureResource* five = loadTexture("Textures/dxt5.ctx");
    TextureResource* two = loadTexture("Textures/two.ctx");
    TextureResource* flat = loadTexture("Textures/flat.ctx");
    ASSERT_TRUE(one && five && two && flat);
    // Made from 3-byte pixels and still 32 bits, where an rtx of such pixels reports 24.
    EXPECT_EQ(one->description.bitsPerPixel, 32);
    // The tail: 21 pixels of the file's 3 bytes, the 4 x 4 level first.
    CtxLayout layout;
    String error;
    ASSERT_TRUE(TextureCtx::readLayout(dxt1.data(), dxt1.size(), TextureCtx::kDxt5, layout, error));
    const uint8_t* tail = dxt1.data() + layout.tailOffset;
    ASSERT_TRUE(one->getMip4() && one->getMip2() && one->getMip1());
    EXPECT_EQ(one->getMip4()[0], tail[0]);
    // The 2 x 2 level follows the 16 pixels of the 4 x 4 one, at byte 48; the 1 x 1 level follows
    // at pixel 16 + 4 = 20, byte 60.
    EXPECT_EQ(one->getMip2()[0], tail[16 * 3]);
    EXPECT_EQ(one->getMip1()[2], tail[20 * 3 + 2]);
    EXPECT_EQ(one->getMip1()[3], 255);
    EXPECT_FALSE(two->getMip4()) << "two levels: 2 x 2 and 1 x 1";
    EXPECT_TRUE(two->getMip2() && two->getMip1());
    EXPECT_FALSE(flat->getMip4() || flat->getMip2() || flat->getMip1());

    ContextHold hold(*graphics);
    EXPECT_EQ(textureLevelParameter(one->glTexture, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_COMPRESSED_RGBA_S3TC_DXT1_EXT);
    EXPECT_EQ(textureLevelParameter(five->glTexture, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
    // The 2 x 2 and 1 x 1 levels take a whole block each.
    for (int level : {2, 3}) {
        // S3TC stores blocks of 4 x 4 pixels, 8 bytes each in DXT1 and 16 in DXT5. A size worked
        // out from the pixel count would give a 2 x 2 DXT1 level 2 bytes, so sides must be rounded
        // up to 4.
        EXPECT_EQ(textureLevelParameter(one->glTexture, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE), 8) << level;
        EXPECT_EQ(textureLevelParameter(five->glTexture, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE), 16) << level;
    }
    // What the driver decodes is what our decoder makes of the file.
    TextureCtx decoded;
    ASSERT_TRUE(decoded.loadFromMemory(std::vector<char>(dxt1.begin(), dxt1.end())));
    const std::vector<uint8_t> read = readLevelOf(one->glTexture, 0);
    // Compares colour only, with 4 bytes a pixel from GL and 3 from the decoder. The tolerance of
    // 8 allows for drivers that round the interpolated block colours differently.
    for (int p = 0; p < 64; ++p)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(read[p * 4 + c], decoded.getPixels()[p * 3 + c], 8) << p;
}

TEST_F(TextureLoaderTest, ADamagedRtxOrCtxIsRefusedWithOneLineNamingIt)
{
    const std::vector<uint8_t> rtx = rtxFile(pattern(8, 8, 3), 8, 8, 3);
    const std::vector<uint8_t> ctx = ctxFile(pattern(8, 8, 4), 8, 8, 4);
    // Takes the file by value, so each case damages its own copy and has just one fault. The
    // offset must lie inside the file.
    auto changed = [](std::vector<uint8_t> file, size_t at, uint8_t value) {
        file[at] = value;
        return file;
    };
    // Cuts the file, or lengthens it with zero bytes.
    auto resized = [](std::vector<uint8_t> file, size_t size) {
        file.resize(size, 0);
        return file;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    // Length must match exactly: one byte more is refused like one byte less. The noTail case
    // drops 16 + 4 + 1 pixels of 4 bytes. In height.ctx, setting byte 2 of a little-endian field
    // adds 65536 to its 8; a reader keeping 16 bits would see 8 again and accept it.
    const Case cases[] = {
        {"short.rtx", resized(rtx, rtx.size() - 1)},
        {"long.rtx", resized(rtx, rtx.size() + 1)},
        {"header.rtx", resized(rtx, 12)},
        {"levels.rtx", changed(rtx, 12, 5)}, // 8 x 8 has at most 4
        {"noLevels.rtx", changed(rtx, 12, 0)},
        {"bpp.rtx", changed(rtx, 8, 2)},
        {"width.rtx", changed(rtx, 0, 0)},
        {"short.ctx", resized(ctx, ctx.size() - 1)},
        {"noTail.ctx", resized(ctx, ctx.size() - 21 * 4)},
        {"header.ctx", resized(ctx, 19)},
        {"levels.ctx", changed(ctx, 12, 9)},
        {"bpp.ctx", changed(ctx, 8, 5)},
        {"height.ctx", changed(ctx, 2, 1)}, // 65544: beyond 16 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const String name = String("Textures/") + c.name;
        asset(name.c_str(), c.file);
        TextureResource* texture = nullptr;
        const std::vector<String> errors = loadErrors(name, texture);
        ASSERT_TRUE(texture);
        ASSERT_EQ(errors.size(), 1u);
        // Only the beginning is compared; the reason after the colon may vary with the damage.
        EXPECT_TRUE(errors[0].starts_with("Invalid texture file " + name + ": ")) << errors[0];
        EXPECT_FALSE(texture->getMip1());
        ContextHold hold(*graphics);
        EXPECT_TRUE(isMissingTexture(*texture));
    }
}

TEST_F(TextureLoaderTest, TheMinificationFilterFollowsTheLevelsAndTheFilteringQuality)
{
    asset("Textures/chain.rtx", rtxFile(pattern(8, 8, 3), 8, 8, 3));
    asset("Textures/single.rtx", rtxFile(pattern(8, 8, 3), 8, 8, 3, 1));
    struct Case {
        int quality;
        GLint chain;
        GLint single;
    };
    // The single-level texture stays at GL_LINEAR for each quality, as it has no levels to choose
    // between.
    const Case cases[] = {
        {0, GL_LINEAR, GL_LINEAR}, {1, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR}, {2, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR}};
    for (const Case& c : cases) {
        set("filteringQuality", std::to_string(c.quality));
        // The textures of the previous round are still loaded with the old filter; the reload
        // makes them upload again under the new quality.
        gResourceSystem->reloadExtension("rtx", false, -1);
        TextureResource* chain = loadTexture("Textures/chain.rtx");
        TextureResource* single = loadTexture("Textures/single.rtx");
        ASSERT_TRUE(chain && single);
        ContextHold hold(*graphics);
        EXPECT_EQ(textureParameter(chain->glTexture, GL_TEXTURE_MIN_FILTER), c.chain) << c.quality;
        EXPECT_EQ(textureParameter(single->glTexture, GL_TEXTURE_MIN_FILTER), c.single) << c.quality;
        EXPECT_EQ(textureParameter(chain->glTexture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    }
}

TEST_F(TextureLoaderTest, ATexturesNameGoesBackWhenItGoesAndServesTheNextOne)
{
    asset("Textures/a.tga", tgaFile(1, 1, 3, rgba({1, 2, 3})));
    // The handle is kept so that the same request can be looked up again after the reload.
    handles.emplace_back();
    gResourceSystem->request("Textures/a.tga", handles.back());
    // Copied as a number, because the resource behind the handle may be replaced by the reload.
    const int a = textureOf(handles.back())->glTexture;
    EXPECT_GE(a, 1024);
    // Held across the reload on purpose. The loader thread needs this lock to upload, so the name
    // cannot be filled again before the check finds it empty.
    ContextHold hold(*graphics);
    EXPECT_EQ(glIsTexture(static_cast<GLuint>(a)), GL_TRUE);
    // Reloaded: the old texture is deleted, its name released and taken again.
    gResourceSystem->reloadExtension("tga", false, -1);
    EXPECT_EQ(glIsTexture(static_cast<GLuint>(a)), GL_FALSE);
    EXPECT_EQ(textureOf(handles.back())->glTexture, a);
    EXPECT_EQ(readLevelOf(a), rgba({3, 2, 1, 255}));
}

TEST_F(TextureLoaderTest, ATextureWaitedForWhileTheFrameHoldsTheContextUploadsMeanwhile)
{
    asset("Textures/a.rtx", rtxFile(pattern(16, 16, 4), 16, 16, 4));
    // Taken twice so that the wait has to give up both levels of the lock; letting go of one would
    // leave the loader thread blocked and the wait without end.
    graphics->acquireContext(false);
    graphics->acquireContext(false);
    // The loader thread takes the lock to upload: the wait gives it up and takes it back.
    TextureResource* texture = loadTexture("Textures/a.rtx");
    ASSERT_TRUE(texture);
    EXPECT_NE(texture->glTexture, -1);
    EXPECT_TRUE(graphics->isContextOwner());
    // The wait must restore the exact depth, or the two releases below would not balance.
    EXPECT_EQ(graphics->getContextDepth(), 2);
    EXPECT_EQ(readLevelOf(texture->glTexture, 0).size(), 16u * 16u * 4u);
    graphics->releaseContext();
    graphics->releaseContext();
}

TEST_F(TextureLoaderTest, AnisotropyScalesTheContextsMostAndReachesEveryTexture)
{
    // The setting is a fraction of the way from 1 to the maximum: 1 + 0.5 x (16 - 1) = 8.5. It is
    // limited to 0 to 1, so 2 gives 16 and -1 gives 1. NaN, which slips through ordinary
    // comparisons, has to end at 1 too.
    EXPECT_FLOAT_EQ(GraphicsSystem::anisotropyFor(16.0f, 0.5f), 8.5f);
    EXPECT_FLOAT_EQ(GraphicsSystem::anisotropyFor(16.0f, 2.0f), 16.0f);
    EXPECT_FLOAT_EQ(GraphicsSystem::anisotropyFor(16.0f, -1.0f), 1.0f);
    EXPECT_FLOAT_EQ(GraphicsSystem::anisotropyFor(16.0f, std::nanf("")), 1.0f);
    // The arithmetic above needs no support from the context, so it is checked before the skip.
    if (!graphics->isAnisotropySupported())
        GTEST_SKIP() << "the context filters no anisotropy";
    const float most = graphics->getMaxAnisotropy();
    // With a maximum of 1 the checks below could not tell on from off.
    ASSERT_GT(most, 1.0f);
    EXPECT_FLOAT_EQ(graphics->getAnisotropy(), 1.0f) << "r_anisotropicValue 0";

    asset("Textures/a.rtx", rtxFile(pattern(8, 8, 3), 8, 8, 3));
    asset("Textures/b.tga", tgaFile(1, 1, 3, rgba({1, 2, 3})));
    TextureResource* a = loadTexture("Textures/a.rtx");
    TextureResource* b = loadTexture("Textures/b.tga");
    ASSERT_TRUE(a && b);
    // Takes the context only for the query and unbinds afterwards, so drawFrame finds neither a
    // held lock nor a leftover binding.
    auto anisotropyOf = [&](const TextureResource* t) {
        ContextHold hold(*graphics);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(t->glTexture));
        GLfloat value = 0.0f;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
        glBindTexture(GL_TEXTURE_2D, 0);
        return value;
    };
    // A change takes effect at the next frame's start.
    set("r_anisotropic", "1");
    set("r_anisotropicValue", "0.5");
    // Set but not yet applied: no frame has started since.
    EXPECT_FLOAT_EQ(anisotropyOf(a), 1.0f);
    graphics->drawFrame(0.0f);
    EXPECT_FLOAT_EQ(graphics->getAnisotropy(), 1.0f + 0.5f * (most - 1.0f));
    EXPECT_FLOAT_EQ(anisotropyOf(a), graphics->getAnisotropy());
    EXPECT_FLOAT_EQ(anisotropyOf(b), graphics->getAnisotropy());
    // New uploads take it too; switched off, every texture goes back to 1.
    asset("Textures/c.tga", tgaFile(1, 1, 3, rgba({1, 2, 3})));
    // No frame runs between the load and the query, so the value can only come from the upload
    // itself.
    EXPECT_FLOAT_EQ(anisotropyOf(loadTexture("Textures/c.tga")), graphics->getAnisotropy());
    set("r_anisotropic", "0");
    // The fraction is still 0.5 here; the switch alone has to bring the loaded textures back to 1.
    graphics->drawFrame(0.0f);
    EXPECT_FLOAT_EQ(anisotropyOf(a), 1.0f);
    EXPECT_FLOAT_EQ(anisotropyOf(b), 1.0f);
}

} // namespace
