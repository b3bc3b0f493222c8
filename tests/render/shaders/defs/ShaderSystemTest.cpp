// Shaders as the game gets them: files in a temporary "Shaders" folder, the
// resource system's loader and the "sdr" processor; and the sample shaders.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/ColorSystem.h"
#include "render/model/ModelSystem.h"
#include "render/shaders/defs/ShaderGraphicsSettings.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "tests/engine/ResourceFixture.h"

namespace fs = std::filesystem;

namespace {

// The graphics settings as the test sets them.
struct TestSettings : ShaderGraphicsSettings {
    // Reads the field on every call, so a test can switch compressed textures on halfway through.
    bool useCompressedTextures() const override { return compressed; }
    bool isBetterLightingOn() const override { return false; }
    bool compressed = false;
};

// Runs the shader system on the resource fixture. Tests write files into the temporary assets,
// call init() to parse them, and then ask for shaders by name through load(). A request gives a
// handle to a slot, and getShader() turns the handle into built facts. The settings, the loader
// and the handles are let go in a fixed order at the end.
class ShaderSystemTest : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        ColorSystem::create();
        // Installed before the shader system is created, and by address, so the settings object
        // has to live until it is taken out again in TearDown.
        ShaderSystem::setGraphicsSettings(&graphics);
        ShaderSystem::create();
    }
    void TearDown() override
    {
        // Order matters here. The handles are released while the shader system still exists, and
        // the loader is stopped before the systems its work calls into are destroyed.
        handles.clear();
        rs().stopLoader();
        ShaderSystem::destroy();
        // The settings are a member of this fixture, so the pointer must not stay installed after
        // the test.
        ShaderSystem::setGraphicsSettings(nullptr);
        ColorSystem::destroy();
        ResourceTest::TearDown();
    }

    // The shader of a name and kind, held for the rest of the test.
    ShaderFacts* load(const String& name, int kind = kShaderKindPlain)
    {
        // Each call adds a new handle, so handles.back() is the one for the latest load. Adding
        // may move the earlier handles in memory; don't keep references to them across calls.
        handles.emplace_back();
        gShaderSystem->requestShader(name, handles.back(), kind);
        // Gives the finished shader: a request alone may leave it unloaded, and getShader() waits
        // for it.
        return gShaderSystem->getShader(handles.back());
    }
    // Every slot name of the resource system.
    Array<String> slotNames()
    {
        Array<String> names;
        // Slots without a name are skipped, so the result lists just the slots that stand for
        // something.
        for (int i = 0; i < rs().getNumSlots(); ++i)
            if (!rs().getSlotName(i).empty())
                names.push_back(rs().getSlotName(i));
        return names;
    }

    TestSettings graphics;
    std::vector<ResourceHandle> handles;
};

// Two definitions: the grass, number 0, names its blend group, and the wall, number 1, does not
// but has both blocking flags.
const char* const kGroundFile = "tiles/grass { blendGroup ground\n { texture Textures/tiles/grass.tga } }\n"
                                "tiles/wall { BlocksCollision\n BlocksSight\n { texture Textures/tiles/wall.tga } }\n";

TEST_F(ShaderSystemTest, InitParsesTheFilesAndRegistersTheProcessorAndTheCommand)
{
    asset("Shaders/ground.sdr", kGroundFile);
    // The text would parse as a definition, so the count of 2 below shows that files with other
    // extensions are not read.
    asset("Shaders/notes.txt", "ignored { }");
    gShaderSystem->init();
    EXPECT_EQ(gShaderSystem->getNumDefinitions(), 2);
    // The processor is found by extension; no file x.sdr has to exist.
    const FileProcessorInfo* processor = rs().findFileProcessor("x.sdr");
    ASSERT_TRUE(processor);
    // Shaders are built from definitions already in memory, so the resource system has no file to
    // read for them.
    EXPECT_FALSE(processor->readFile);
    EXPECT_FALSE(processor->reloadable);
    EXPECT_EQ(processor->memoryType, 3);
    // The chain function tells the loader which slot a blended shader is still waiting for;
    // ShaderChainTest exercises it directly.
    EXPECT_EQ(processor->chain, &ShaderSystem::getBlendedDependency);
    ASSERT_TRUE(gCommandSystem->findCommand("reloadShaders"));
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(ShaderSystemTest, ADefinedShaderCarriesItsDefinitionsFacts)
{
    asset("Shaders/ground.sdr", kGroundFile);
    gShaderSystem->init();
    ShaderFacts* grass = load("tiles/grass");
    ASSERT_TRUE(grass);
    // The name was asked for without an extension, and the slot carries .sdr.
    EXPECT_EQ(rs().getName(handles.back()), "tiles/grass.sdr");
    EXPECT_EQ(grass->id, 0);
    EXPECT_EQ(grass->blendGroup, "ground");
    EXPECT_EQ(grass->blendGroupHash, String("ground").getCaseSensitiveHash());
    EXPECT_TRUE(grass->canBlend);
    EXPECT_FALSE(grass->blocksCollision);
    // Subtype 0 marks an ordinary shader. Blended ones have 1, as tested further down.
    EXPECT_EQ(grass->getSubType(), 0);

    // Any extension is replaced, and names match ignoring case.
    ShaderFacts* wall = load("TILES/Wall.tga");
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->id, 1);
    EXPECT_TRUE(wall->blocksCollision);
    EXPECT_TRUE(wall->blocksSight);
    // The wall has a stage but no blendGroup line, so its group is its definition's name with
    // .sdr.
    EXPECT_EQ(wall->blendGroup, "tiles/wall.sdr");

    // The same name is the same slot.
    EXPECT_EQ(load("tiles/grass.sdr"), grass);

    // The stage textures are the renderer's to load: none is requested here.
    for (const String& name : slotNames())
        EXPECT_TRUE(FileSystem::hasExtension(name, "sdr")) << name;
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(ShaderSystemTest, AShaderWithoutADefinitionIsItsTextureShapedByTheKind)
{
    asset("Shaders/ground.sdr", kGroundFile);
    gShaderSystem->init();
    // One row of the table: the name and kind asked for, then the group and render state the
    // shader must end up with.
    struct Case {
        const char* name;
        int kind;
        const char* group;
        bool cull, testDepth, writeDepth, mipMaps, normals;
        SortType sort;
    };
    // The group is the name with the texture's extension: .tga is replaced by .rtx, and
    // "Textures/b" has it added. The Tga kind goes the other way, from .rtx to .tga.
    const Case cases[] = {
        {"Textures/a.tga", kShaderKindPlain, "Textures/a.rtx", true, true, true, true, false, kSortOpaque},
        {"Textures/b", kShaderKindVertexLit, "Textures/b.rtx", false, true, true, true, false, kSortOpaque},
        {"Textures/c.tga", kShaderKindSphereMapped, "Textures/c.rtx", true, true, true, true, true, kSortOpaque},
        {"Textures/d.tga", kShaderKindAdditiveEffect, "Textures/d.rtx", false, true, false, true, false, kSortAdditive},
        {"Textures/e.tga", kShaderKindTransparentEffect, "Textures/e.rtx", false, true, false, true, false,
         kSortTransparent},
        {"Textures/f.tga", kShaderKindInterface, "Textures/f.rtx", false, false, false, false, false, kSortTransparent},
        {"Textures/g.tga", kShaderKindInterfaceTiled, "Textures/g.rtx", false, false, false, false, false,
         kSortTransparent},
        {"Textures/h.rtx", kShaderKindInterfaceTga, "Textures/h.tga", false, false, false, false, false,
         kSortTransparent},
    };
    // Starts at 2, after the two definitions of the ground file, so the eight cases take 2 to 9.
    // This holds because load() completes each shader before the next is asked for.
    int id = gShaderSystem->getNumDefinitions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShaderFacts* shader = load(c.name, c.kind);
        ASSERT_TRUE(shader);
        EXPECT_EQ(shader->blendGroup, c.group);
        EXPECT_EQ(shader->blendGroupHash, String(c.group).getCaseSensitiveHash());
        EXPECT_EQ(shader->cullEnabled, c.cull);
        EXPECT_EQ(shader->testDepth, c.testDepth);
        EXPECT_EQ(shader->writeDepth, c.writeDepth);
        EXPECT_EQ(shader->useMipMaps, c.mipMaps);
        EXPECT_EQ(shader->needsNormals, c.normals);
        EXPECT_EQ(shader->sortType, c.sort);
        EXPECT_TRUE(shader->canBlend);
        EXPECT_FALSE(shader->blocksCollision);
        EXPECT_EQ(shader->id, id++) << "numbered after the definitions, in creation order";
    }

    // Where compressed textures can be used the texture is the compressed file.
    graphics.compressed = true;
    // Takes a name not used above, since a shader already built would be found in its slot again.
    // The group shows which texture was chosen.
    ShaderFacts* compressed = load("Textures/z.tga", kShaderKindInterface);
    ASSERT_TRUE(compressed);
    EXPECT_EQ(compressed->blendGroup, "Textures/z.ctx");
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(ShaderSystemTest, AnEmptyNameLeavesTheHandleAlone)
{
    gShaderSystem->init();
    ResourceHandle handle;
    gShaderSystem->requestShader("tiles/dirt", handle);
    // Remembered so that the empty request can be shown to keep the handle on its slot and not
    // clear it.
    const int slot = handle.getIndex();
    ASSERT_NE(slot, -1);
    gShaderSystem->requestShader("", handle);
    EXPECT_EQ(handle.getIndex(), slot);
    // A handle that was never filled gives null.
    EXPECT_EQ(gShaderSystem->getShader(ResourceHandle()), nullptr);
}

TEST_F(ShaderSystemTest, ABlendedShaderIsNamedByItsConstituentsSlots)
{
    asset("Shaders/ground.sdr", kGroundFile);
    gShaderSystem->init();
    // The array holds the handles, which keeps both layers referenced while the blended shader is
    // built from them.
    Array<ResourceHandle> layers(2);
    gShaderSystem->requestShader("tiles/wall", layers[0]);
    gShaderSystem->requestShader("tiles/grass", layers[1]);
    ResourceHandle blended;
    gShaderSystem->requestBlendedShader(layers, blended);
    // The name is made of the slot numbers in the order of the layers. The wall comes first
    // although its definition is the later one, so another order of layers would give another
    // name.
    EXPECT_EQ(rs().getName(blended), String::format("BT %d %d.sdr", layers[0].getIndex(), layers[1].getIndex()));
    // The kind travels as the load argument of the slot, which is how the build knows it has to
    // blend.
    EXPECT_EQ(slot(blended).loadArgument, kShaderKindBlendedTiles);
    ShaderFacts* shader = gShaderSystem->getShader(blended);
    ASSERT_TRUE(shader);
    EXPECT_EQ(shader->getSubType(), 1);
    EXPECT_FALSE(shader->cullEnabled);
    EXPECT_TRUE(shader->blendGroup.empty());
    // Blended shaders have no definition, so their number comes after those of the definitions.
    EXPECT_GE(shader->id, gShaderSystem->getNumDefinitions());
}

// Uses a platform without threads, so a requested shader stays unloaded until getShader() asks for
// it. The checks on what is not loaded yet depend on that; a loader running alongside could finish
// first.
class ShaderChainTest : public ShaderSystemTest {
protected:
    PlatformSystem* makePlatform() override { return new NoThreadPlatform; }
};

TEST_F(ShaderChainTest, TheChainNamesTheFirstConstituentNotLoadedYet)
{
    gShaderSystem->init();
    ResourceHandle a, b;
    gShaderSystem->requestShader("tiles/a", a);
    gShaderSystem->requestShader("tiles/b", b);
    // Holds two numbers that match no slot, 9999 and -1, around the two real ones. The answers
    // must be a, then b once a is loaded, and then -1.
    const String name = String::format("BT 9999 %d -1 %d.sdr", a.getIndex(), b.getIndex());
    EXPECT_EQ(ShaderSystem::getBlendedDependency(name, kShaderKindBlendedTiles), a.getIndex())
        << "a slot that does not exist is passed over";
    EXPECT_EQ(ShaderSystem::getBlendedDependency(name, kShaderKindPlain), -1) << "only blended shaders chain";
    ASSERT_TRUE(gShaderSystem->getShader(a));
    EXPECT_EQ(ShaderSystem::getBlendedDependency(name, kShaderKindBlendedTiles), b.getIndex());
    ASSERT_TRUE(gShaderSystem->getShader(b));
    EXPECT_EQ(ShaderSystem::getBlendedDependency(name, kShaderKindBlendedTiles), -1);
    // A name with no numbers in it has nothing to wait for.
    EXPECT_EQ(ShaderSystem::getBlendedDependency("BT.sdr", kShaderKindBlendedTiles), -1);

    // Waiting for a blended shader loads what it blends first.
    ResourceHandle c, d;
    gShaderSystem->requestShader("tiles/c", c);
    gShaderSystem->requestShader("tiles/d", d);
    // The layers are listed in the opposite order to their requests, and neither has been loaded
    // at this point.
    Array<ResourceHandle> layers = {d, c};
    ResourceHandle blended;
    gShaderSystem->requestBlendedShader(layers, blended);
    ASSERT_TRUE(gShaderSystem->getShader(blended));
    EXPECT_TRUE(slot(c).loaded);
    EXPECT_TRUE(slot(d).loaded);
}

TEST_F(ShaderSystemTest, ReloadingParsesAgainAndRebuildsEveryShader)
{
    asset("Shaders/ground.sdr", kGroundFile);
    gShaderSystem->init();
    ResourceHandle grass, plain, blended;
    gShaderSystem->requestShader("tiles/grass", grass);
    gShaderSystem->requestShader("Textures/plain.tga", plain);
    Array<ResourceHandle> layers = {grass};
    gShaderSystem->requestBlendedShader(layers, blended);
    ASSERT_TRUE(gShaderSystem->getShader(grass));
    // The two definitions take 0 and 1, so the shaders without one get 2 and 3.
    EXPECT_EQ(gShaderSystem->getShader(plain)->id, 2);
    EXPECT_EQ(gShaderSystem->getShader(blended)->id, 3);

    // The file is replaced before the command runs. The grass moves from first to third place, so
    // its number must change from 0 to 2.
    asset("Shaders/ground.sdr", "first { }\nsecond { }\ntiles/grass { dontBlend\n BlocksCollision }\n");
    ASSERT_TRUE(gCommandSystem->execute("reloadShaders", false, CommandSource::Console));
    EXPECT_EQ(gShaderSystem->getNumDefinitions(), 3);
    // The handle remains good over a reload, but the shader is fetched anew through it, since the
    // facts have been rebuilt.
    ShaderFacts* reloaded = gShaderSystem->getShader(grass);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->id, 2) << "definitions are numbered from 0 again";
    EXPECT_FALSE(reloaded->canBlend);
    EXPECT_TRUE(reloaded->blocksCollision);
    // The new text gives the grass neither a group nor a stage, so the old group "ground" must not
    // survive the reload.
    EXPECT_TRUE(reloaded->blendGroup.empty());
    const int plainId = gShaderSystem->getShader(plain)->id;
    const int blendedId = gShaderSystem->getShader(blended)->id;
    // The order in which the two are rebuilt is left open: each must come after the three
    // definitions, and they must differ.
    EXPECT_GE(plainId, 3) << "shaders without a definition take new numbers after them";
    EXPECT_GE(blendedId, 3);
    EXPECT_NE(plainId, blendedId);
    EXPECT_EQ(gShaderSystem->getShader(blended)->getSubType(), 1);
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(ShaderSystemTest, FilesInTheFolderAreAllReadAndTheFirstDefinitionWins)
{
    asset("Shaders/a.sdr", "tiles/twice { BlocksSight }\n");
    asset("Shaders/b.sdr", "tiles/twice { BlocksCollision }\ntiles/other { }\n");
    asset("Shaders/empty.sdr", "");
    gShaderSystem->init();
    // The repeated name counts both times: two for tiles/twice and one for tiles/other. The empty
    // file adds nothing.
    ASSERT_EQ(gShaderSystem->getNumDefinitions(), 3);
    // The listing order decides which file is first; whichever it is, its definition holds.
    const ShaderDefinition* first = gShaderSystem->getDefinition(0);
    ASSERT_EQ(first->name, "tiles/twice");
    EXPECT_EQ(gShaderSystem->findDefinition("tiles/twice"), first);
    ShaderFacts* twice = load("tiles/twice");
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->id, 0);
    EXPECT_EQ(twice->blocksSight, first->blocksSight);
    EXPECT_EQ(twice->blocksCollision, first->blocksCollision);
    // Each file sets one of the two flags, so exactly one may be true. Both being true would mean
    // that the definitions had been merged.
    EXPECT_NE(twice->blocksSight, twice->blocksCollision);
}

// The sample shaders, as staged beside the game: they parse without a line,
// and carry the facts the sample levels are built on.
TEST_F(ShaderSystemTest, TheSampleShadersParseQuietlyAndGroupTheTiles)
{
    const fs::path staged = fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets/Shaders";
    ASSERT_TRUE(fs::is_directory(staged)) << "build the stage target first";
    fs::create_directories(tmp.path() / "app/Assets/Shaders");
    fs::copy(staged, tmp.path() / "app/Assets/Shaders", fs::copy_options::recursive);
    // Drops what set-up may have reported, so that the count after init() belongs to the sample
    // files alone.
    capture.clear();
    gShaderSystem->init();
    EXPECT_EQ(capture.count(), 0u) << capture.joined();

    // What a level expects of one tile: its blend group and the three flags.
    struct Expected {
        const char* name;
        const char* group; // empty: a group of its own
        bool canBlend, blocksCollision, blocksSight;
    };
    const Expected expected[] = {
        {"tiles/grass", "ground", true, false, false},
        {"tiles/grassLush", "ground", true, false, false},
        {"tiles/dirt", "ground", true, false, false},
        {"tiles/caveFloor", "cave", true, false, false},
        {"tiles/caveRubble", "cave", true, false, false},
        {"tiles/cobbles", "", false, false, false},
        {"tiles/water", "", true, true, false},
        {"tiles/wall", "", true, true, true},
        {"tiles/caveWall", "", true, true, true},
        {"map/ground", "", true, false, false},
        {"map/cave", "", true, false, false},
        {"map/wall", "", true, false, false},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        ASSERT_TRUE(gShaderSystem->findDefinition(e.name));
        ShaderFacts* shader = load(e.name);
        ASSERT_TRUE(shader);
        // An empty group in the table means the shader's own name with .sdr, so "tiles/water"
        // becomes "tiles/water.sdr".
        const String group = *e.group ? String(e.group) : String(e.name) + ".sdr";
        EXPECT_EQ(shader->blendGroup.compareNoCase(group), 0) << shader->blendGroup;
        EXPECT_EQ(shader->canBlend, e.canBlend);
        EXPECT_EQ(shader->blocksCollision, e.blocksCollision);
        EXPECT_EQ(shader->blocksSight, e.blocksSight);
        // A shader without a definition would also load, as its texture, and be numbered after the
        // definitions. The lower number rules that out.
        EXPECT_LT(shader->id, gShaderSystem->getNumDefinitions()) << "built from its definition";
    }
    for (const String& name : slotNames())
        EXPECT_TRUE(FileSystem::hasExtension(name, "sdr")) << name;
    // Checked a second time because the loop has now built every sample shader, which must be as
    // quiet as parsing them.
    EXPECT_EQ(capture.count(), 0u) << capture.joined();
}

// The model files' requests, which the shader service installs below itself.
TEST_F(ShaderSystemTest, ModelFilesAskForMapShadersVertexLitAndSurfacesSphereMapped)
{
    gShaderSystem->init();
    ResourceHandle map;
    ResourceHandle surface;
    // The call goes through the model system, which passes it on to the shader service. The use
    // given, map or surface, decides the kind stored in the slot.
    ModelSystem::requestShader("map/wall", map, ModelShaderUse::Map);
    ModelSystem::requestShader("Textures/Models/body.tga", surface, ModelShaderUse::Surface);
    EXPECT_EQ(slot(map).name, "map/wall.sdr");
    EXPECT_EQ(slot(map).loadArgument, kShaderKindVertexLit);
    // The model asks by its texture's name; the slot is named as a shader, with .tga replaced.
    EXPECT_EQ(slot(surface).name, "Textures/Models/body.sdr");
    EXPECT_EQ(slot(surface).loadArgument, kShaderKindSphereMapped);
    // With the service gone, nothing is asked for.
    rs().stopLoader();
    ShaderSystem::destroy();
    ResourceHandle after;
    ModelSystem::requestShader("map/cave", after, ModelShaderUse::Map);
    EXPECT_FALSE(after.isValid());
    // Puts a system back, so that TearDown has one to destroy.
    ShaderSystem::create();
}

// Facts of a kind the test can tell apart.
struct MadeFacts : ShaderFacts {
    // A plain function that can be installed as the maker. It returns the derived type through the
    // base pointer.
    static ShaderFacts* make() { return new MadeFacts; }
};

TEST_F(ShaderSystemTest, TheInstalledMakerDecidesWhatIsBuilt)
{
    asset("Shaders/ground.sdr", kGroundFile);
    gShaderSystem->init();
    // Loaded before the maker is installed, so it must be of the ordinary type.
    EXPECT_EQ(dynamic_cast<MadeFacts*>(load("tiles/grass")), nullptr);
    ShaderSystem::setShaderMaker(&MadeFacts::make);
    // The wall has not been asked for yet in this test. The grass would come back from its slot as
    // it was already built.
    ShaderFacts* wall = load("tiles/wall");
    EXPECT_NE(dynamic_cast<MadeFacts*>(wall), nullptr);
    EXPECT_TRUE(wall->blocksCollision) << "built as the facts are";
    // The maker is set through a static function and is not tied to this fixture, so it is taken
    // out again before other tests build shaders.
    ShaderSystem::setShaderMaker(nullptr);
}

TEST_F(ShaderSystemTest, TheDefinitionNamesOfADirectory)
{
    asset("Shaders/names.sdr", "tiles/grass { }\nTILES\\Dirt { }\ntiles/deep/mud { }\nwater { }\ntilesX/a { }\n");
    gShaderSystem->init();
    Array<String> names;
    names.push_back("kept.tga");
    // Matches ignoring case and takes the backslash as a separator, so Dirt is found.
    // tiles/deep/mud lies one level too deep, and tilesX/a merely starts with the same letters.
    // The entry already in the array stays, as names are appended.
    gShaderSystem->addDefinitionNamesInDirectory("Tiles", names);
    EXPECT_EQ(names, (Array<String>{"kept.tga", "grass.tga", "Dirt.tga"}));
    names.clear();
    // A slash at the end of the directory makes no difference.
    gShaderSystem->addDefinitionNamesInDirectory("tiles/deep/", names);
    EXPECT_EQ(names, (Array<String>{"mud.tga"}));
    names.clear();
    // The empty directory means the top level: names without any folder.
    gShaderSystem->addDefinitionNamesInDirectory("", names);
    EXPECT_EQ(names, (Array<String>{"water.tga"}));
}

} // namespace
