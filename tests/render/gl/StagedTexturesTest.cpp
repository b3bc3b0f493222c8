// The staged sample textures on the real graphics system, as the program
// starts: the built-in shaders, cursors, tiles, map colours and skins find
// every texture; the tiles read back through the ctx path match the TGAs
// texgen painted; the usage report; a video restart keeps every texture.
#include "tests/render/gl/TextureFixture.h"

#include <map>

namespace {

// Loads the sample's shader definitions and models into a real display and checks the textures
// they bring in. Each test opens a small display, asks for definitions by name prefix and, where
// it needs the whole set, waits for the loader thread before walking the resource slots. Contents
// are read back from GL, so those reads stand in a scope that holds the context.
class StagedTexturesTest : public StagedAssetsTest {
protected:
    // The shaders of every definition whose name begins with the prefix.
    std::vector<Shader*> loadDefinitions(const char* prefix)
    {
        std::vector<Shader*> shaders;
        for (int i = 0; i < gShaderSystem->getNumDefinitions(); ++i) {
            const ShaderDefinition* definition = gShaderSystem->getDefinition(i);
            if (definition->name.starts_with(prefix))
                shaders.push_back(loadShader(definition->name));
        }
        // One entry per matching definition, in the system's order. Whatever loadShader returns is
        // kept, a null too, so the size counts definitions and not successful loads.
        return shaders;
    }
    // Every texture slot's name with its resource, once the loader is done.
    std::map<std::string, TextureResource*> loadedTextures()
    {
        // Loading goes on in another thread, so without this wait a slot could still be unloaded
        // and drop out of the map.
        gResourceSystem->waitForAllLoads();
        std::map<std::string, TextureResource*> textures;
        for (int slot = 0; slot < gResourceSystem->getNumSlots(); ++slot) {
            ResourceData data;
            // Slots that hold nothing loaded, and models, fonts or other files, are passed over.
            // The cast leaves null where a texture name carries another kind of resource, which is
            // why the tests assert the pointers.
            if (gResourceSystem->getSlotData(slot, data) && data.loaded &&
                (FileSystem::hasExtension(data.name, "ctx") || FileSystem::hasExtension(data.name, "rtx") ||
                 FileSystem::hasExtension(data.name, "tga")))
                textures[data.name.c_str()] = dynamic_cast<TextureResource*>(data.resource);
        }
        return textures;
    }
};

TEST_F(StagedTexturesTest, EveryBuiltInCursorTileMapAndSkinTextureIsThere)
{
    ReportCapture capture;
    openDisplay(64, 64);
    ASSERT_TRUE(graphics->useCompressedTextures());
    EXPECT_EQ(loadDefinitions("tiles/").size(), 9u);
    EXPECT_EQ(loadDefinitions("map/").size(), 3u);
    for (const char* model : {"Models/Figure/figure.mdl", "Models/Props/crate.mdl", "Models/Objects/door.mdl"})
        ASSERT_TRUE(load(model)) << model;
    const std::map<std::string, TextureResource*> textures = loadedTextures();
    EXPECT_EQ(capture.errors(), std::vector<String>{});

    std::vector<std::string> expected = {"Textures/Models/figure_body.ctx", "Textures/Models/figure_gear.ctx",
                                         "Textures/Models/crate.ctx", "Textures/Map/wall.ctx",
                                         "Textures/Tiles/caveRubble.ctx"};
    for (int i = 0; i < GraphicsSystem::kBuiltInShaderCount; ++i) {
        const Shader* shader = graphics->getShader(*graphics->getBuiltInShader(i));
        ASSERT_TRUE(shader && shader->getNumStages() == 1) << GraphicsSystem::getBuiltInShaderKey(i);
        expected.push_back(gResourceSystem->getName(shader->getStageTexture(0)).c_str());
    }
    for (int type = 1; type <= 7; ++type) {
        const Shader* cursor = graphics->getShader(graphics->getCursorTexture(type));
        ASSERT_TRUE(cursor) << type;
        expected.push_back(gResourceSystem->getName(cursor->getStageTexture(0)).c_str());
    }
    // The cursor loop ran last and ended with type 7, so the back of the list is that cursor's
    // texture.
    EXPECT_EQ(expected.back(), "Textures/cursors/busyCursor.tga") << "the cursors' pictures come from their TGAs";
    for (const std::string& name : expected)
        EXPECT_EQ(textures.count(name), 1u) << name;
    ContextHold hold(*graphics);
    for (const auto& [name, texture] : textures) {
        ASSERT_TRUE(texture) << name;
        EXPECT_EQ(glIsTexture(static_cast<GLuint>(texture->glTexture)), GL_TRUE) << name;
        // Width 16 is read as the missing texture's, so a staged texture of that width would fail
        // here as well.
        EXPECT_NE(texture->getWidth(), 16) << name << ": no missing texture among them";
    }
}

// The picture each tile shows, against the TGA it was built from (the golden):
// DXT's 5:6:5 endpoints and four-colour palettes stay within 24 per channel for
// almost every pixel. GRIMVALE_KEEP_IMAGES=1 keeps what GL holds in build/golden/render/.
TEST_F(StagedTexturesTest, EachTileReadBackThroughTheCtxPathMatchesItsPaintedTga)
{
    openDisplay(64, 64);
    const std::vector<Shader*> tiles = loadDefinitions("tiles/");
    ASSERT_EQ(tiles.size(), 9u);
    ContextHold hold(*graphics);
    for (Shader* tile : tiles) {
        ASSERT_TRUE(tile && tile->getNumStages() == 1);
        const String file = gResourceSystem->getName(tile->getStageTexture(0));
        SCOPED_TRACE(file.c_str());
        EXPECT_TRUE(FileSystem::hasExtension(file, "ctx"));
        TextureResource* texture = textureOf(tile->getStageTexture(0));
        ASSERT_TRUE(texture);
        EXPECT_EQ(textureLevelParameter(texture->glTexture, 0, GL_TEXTURE_INTERNAL_FORMAT),
                  GL_COMPRESSED_RGBA_S3TC_DXT1_EXT);
        EXPECT_TRUE(texture->getMip4() && texture->getMip2() && texture->getMip1()) << "square, for the mini map";
        String source = file;
        // The extension is changed in place on a copy, so file keeps its ctx name:
        // Textures/Tiles/caveRubble.ctx gives Textures/Tiles/caveRubble.tga.
        FileSystem::setExtension("tga", source);
        // GL's rows are the file's, bottom-up: as a picture, top row first.
        const std::vector<uint8_t> held = readLevelOf(texture->glTexture);
        const golden::Image actual = golden::fromRows(held.data(), texture->getWidth(), texture->getHeight(), 4, true);
        String name = FileSystem::stripDirectories(source);
        FileSystem::removeExtension(name);
        // Alpha is dropped before the comparison, and the golden is the TGA in the test's own copy
        // of the assets. For caveRubble the name passed on is tile_caveRubble.
        EXPECT_TRUE(golden::matchesGoldenFile(golden::withChannels(actual, 3), assetPath(source.c_str()).string(),
                                              GRIMVALE_BINARY_DIR "/golden/render", ("tile_" + name).c_str(),
                                              golden::within(24).allowing(0.01, 48)));
    }
}

TEST_F(StagedTexturesTest, TheUsageReportCountsWhatIsHeldAndWhatThisFrameBound)
{
    openDisplay(64, 64);
    set("r_textureUsage", "1");
    set("r_trisRendered", "1");
    const std::vector<Shader*> tiles = loadDefinitions("tiles/");
    ASSERT_EQ(tiles.size(), 9u);
    // Called for its wait alone; loads finishing later could add their own lines to the capture or
    // change the memory count.
    loadedTextures();
    ReportCapture capture;
    for (int frame = 0; frame < 3; ++frame)
        graphics->drawFrame(0.0f);
    std::vector<String> usage;
    for (const String& line : capture.lines())
        if (line.starts_with("Texture usage: "))
            usage.push_back(line);
    ASSERT_EQ(usage.size(), 3u) << "once a frame";
    // Nothing in the test has bound a tile yet. The figure has one decimal, so 0.0 means less than
    // about 0.05MB, not strictly nothing.
    EXPECT_TRUE(usage[0].ends_with("MB in memory, 0.0MB this frame\n")) << usage[0];
    EXPECT_EQ(std::count(capture.lines().begin(), capture.lines().end(), String("Tris: 0 - tri passes: 0\n")), 3);

    // A bound texture counts for the frame it was bound in: each tile 128 x 128 x 4 x 1.33 / 4 bytes.
    {
        ContextHold hold(*graphics);
        for (Shader* tile : tiles)
            graphics->bindTexture(tile->getStageTexture(0));
        EXPECT_EQ(textureOf(tiles[0]->getStageTexture(0))->lastUsedFrame, graphics->getFrameNumber());
        capture.clear();
        // Called directly and not through drawFrame, so the report belongs to the same frame as
        // the binds.
        graphics->reportUsage();
    }
    ASSERT_GE(capture.count(), 1u);
    const String line = capture.lines()[0];
    // 128 x 128 x 1.33 is 21790 in whole bytes; nine tiles make 196110, or 0.187MB, printed as
    // 0.2MB. The leading space in the pattern keeps a figure such as 10.2MB from matching.
    EXPECT_NE(line.find(String::format(" %.1fMB this frame", 9 * 21790 / 1048576.0)), String::npos) << line;

    set("r_textureUsage", "0");
    set("r_trisRendered", "0");
    capture.clear();
    graphics->drawFrame(0.0f);
    EXPECT_EQ(capture.count(), 0u);
}

TEST_F(StagedTexturesTest, AVideoRestartKeepsEveryTexture)
{
    openDisplay(64, 64);
    loadDefinitions("tiles/");
    loadDefinitions("map/");
    // Pixels are kept as bytes by name, not as resource pointers, so the comparison rests on
    // nothing the restart may replace. The block below also ends the context hold before the
    // restart runs.
    std::map<std::string, std::vector<uint8_t>> before;
    {
        const auto textures = loadedTextures();
        ContextHold hold(*graphics);
        for (const auto& [name, texture] : textures)
            before[name] = readLevelOf(texture->glTexture);
    }
    ASSERT_GT(before.size(), 30u);
    ReportCapture capture;
    run("vidRestart");
    ASSERT_TRUE(graphics->isDisplayStarted());
    const auto textures = loadedTextures();
    EXPECT_EQ(textures.size(), before.size());
    ContextHold hold(*graphics);
    for (const auto& [name, texture] : textures) {
        ASSERT_TRUE(texture) << name;
        // A name absent before the restart gets an empty vector from the map's operator[] and
        // fails here; with the equal sizes above, this proves the same set of names.
        EXPECT_EQ(readLevelOf(texture->glTexture), before[name]) << name;
    }
    EXPECT_EQ(capture.errors(), std::vector<String>{});
}

} // namespace
