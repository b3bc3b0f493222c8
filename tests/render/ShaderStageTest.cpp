// Shaders as the renderer builds them, with their stages and the textures
// those request: the kinds' rows, a definition's stages, blended tiles and
// animated frames. No loader runs: a shader is built when it is fetched, and
// the textures stay requested, unloaded.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/ColorSystem.h"
#include "engine/core/TimerSystem.h"
#include "render/shaders/Shader.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "tests/engine/ResourceFixture.h"
#include "tests/support/TestGraphicsSystem.h"
#include "tests/support/TestTimer.h"

namespace {

// Runs the shader service and a test renderer without a resource loader, so that a test can
// request a shader by name and inspect the stages built for it. A test first sets the compression
// choice and writes its definitions, then calls load(), because a shader's textures are settled
// when it is built. The handles gathered by load() are kept in request order, and tests use their
// positions to name the slots of a blended tile. Later tests build stages by hand or read the
// clock, which they install themselves.
class ShaderStageTest : public NoLoaderTest {
protected:
    // The base fixture comes first and the renderer last. compressed() uses both the renderer and
    // the user variables, so it can run only after them.
    void SetUp() override
    {
        NoLoaderTest::SetUp();
        ColorSystem::create();
        ShaderSystem::create();
        gShaderSystem->init();
        // Installing the renderer makes the shader service build Shaders.
        graphics = new TestGraphicsSystem;
        GraphicsSystem::install(graphics);
        graphics->init();
        compressed(false);
    }
    // The handles are dropped while the renderer and the shader service still stand, and the
    // systems then go in the reverse of the order they came up. The timer is destroyed here
    // although SetUp makes none, because a test may have installed one.
    void TearDown() override
    {
        handles.clear();
        GraphicsSystem::destroy();
        ShaderSystem::destroy();
        ColorSystem::destroy();
        TimerSystem::destroy();
        NoLoaderTest::TearDown();
    }

    void compressed(bool on)
    {
        // The extension is reported in both cases; the user variable alone switches between
        // compressed and plain files.
        graphics->setExtensions("GL_EXT_texture_compression_s3tc", true);
        gUserVarSystem->setInt("compressedTextures", on ? 1 : 0);
    }
    void define(const std::string& text)
    {
        // The definitions have to be parsed before load() asks for one of their names, or the name
        // would be built as a shader without a definition.
        asset("Shaders/test.sdr", text);
        gShaderSystem->parseShaderFiles();
    }
    const Shader* load(const String& name, int kind = kShaderKindPlain)
    {
        // A handle is added for each call, and it stays until TearDown: the first load is
        // handles[0], the second handles[1]. Adding one can move the vector's storage, so a
        // reference to an element must not be held across a call.
        handles.emplace_back();
        gShaderSystem->requestShader(name, handles.back(), kind);
        return graphics->getShader(handles.back());
    }
    // The name and request kind of a texture handle.
    std::pair<String, int> requested(const ResourceHandle& handle)
    {
        ResourceData data = slot(handle);
        return {data.name, data.loadArgument};
    }

    TestGraphicsSystem* graphics = nullptr;
    std::vector<ResourceHandle> handles;
};

using Request = std::pair<String, int>;

TEST_F(ShaderStageTest, EachKindGivesAShaderWithoutDefinitionOneStageOfItsRow)
{
    // A row gives the request kind, the texture name expected after the extension is replaced, and
    // the state of the single stage. The last row uses 42, which is no known kind: it gets the
    // same settings as Plain.
    struct Case {
        int kind;
        const char* texture;
        ColorGen color;
        AlphaGen alpha;
        ShaderClampMode clamp;
        bool blend;
        ShaderBlendFactor source;
        ShaderBlendFactor destination;
        StageColorMode mode;
    };
    // clang-format off
    const Case cases[] = {
        {kShaderKindPlain,             "Textures/k0.rtx",  kColorGenIdentity,      kAlphaGenIdentity,      kClampClamp,  false, kBlendOne,      kBlendZero,             kStageColorConstantRGB},
        {kShaderKindVertexLit,         "Textures/k1.rtx",  kColorGenVertex,        kAlphaGenIdentity,      kClampRepeat, false, kBlendOne,      kBlendZero,             kStageColorVertexRGB},
        {kShaderKindSphereMapped,      "Textures/k3.rtx",  kColorGenSphere,        kAlphaGenIdentity,      kClampRepeat, false, kBlendOne,      kBlendZero,             kStageColorConstantRGB},
        {kShaderKindAdditiveEffect,    "Textures/k4.rtx",  kColorGenCodeGenerated, kAlphaGenCodeGenerated, kClampClamp,  true,  kBlendOne,      kBlendOne,              kStageColorVertexRGBA},
        {kShaderKindTransparentEffect, "Textures/k5.rtx",  kColorGenCodeGenerated, kAlphaGenCodeGenerated, kClampClamp,  true,  kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kStageColorVertexRGBA},
        {kShaderKindInterface,         "Textures/k6.rtx",  kColorGenCodeGenerated, kAlphaGenCodeGenerated, kClampToEdge, true,  kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kStageColorVertexRGBA},
        {kShaderKindInterfaceTiled,    "Textures/k7.rtx",  kColorGenCodeGenerated, kAlphaGenCodeGenerated, kClampRepeat, true,  kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kStageColorVertexRGBA},
        {kShaderKindInterfaceTga,      "Textures/k8.tga",  kColorGenCodeGenerated, kAlphaGenCodeGenerated, kClampToEdge, true,  kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kStageColorVertexRGBA},
        {42,                           "Textures/k42.rtx", kColorGenIdentity,      kAlphaGenIdentity,      kClampClamp,  false, kBlendOne,      kBlendZero,             kStageColorConstantRGB},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texture);
        // The name asked for ends in .tga for every kind, so the extension in the expected name
        // shows what the kind chose: .rtx, or .tga for InterfaceTga. The kind's number in the name
        // keeps the shaders apart, since a name requested twice would give back the first shader.
        const Shader* shader = load(String::format("Textures/k%d.tga", c.kind), c.kind);
        ASSERT_TRUE(shader);
        ASSERT_EQ(shader->getNumStages(), 1);
        const ShaderStage& stage = *shader->getStage(0);
        // The kind travels on to the texture unchanged, even where it is unknown: the last row
        // expects 42 here, not Plain's number.
        EXPECT_EQ(requested(stage.texture), (Request{c.texture, c.kind})) << "requested with the shader's kind";
        EXPECT_EQ(stage.colorGen, c.color);
        EXPECT_EQ(stage.alphaGen, c.alpha);
        EXPECT_EQ(stage.clampU, c.clamp);
        EXPECT_EQ(stage.clampV, c.clamp);
        EXPECT_EQ(stage.blendEnabled, c.blend);
        EXPECT_EQ(stage.sourceBlend, c.source);
        EXPECT_EQ(stage.destBlend, c.destination);
        EXPECT_EQ(stage.colorMode, c.mode);
        EXPECT_TRUE(stage.animationFrames.empty());
        // The group is the name of the texture with its replaced extension, not the name the
        // shader was requested by.
        EXPECT_EQ(shader->blendGroup, c.texture);
    }
}

TEST_F(ShaderStageTest, AnInterfaceImageTakesTheCompressedFileWhereTheContextCanUploadIt)
{
    // The switch has to be set before the load: the file name is chosen while the shader is built.
    compressed(true);
    const Shader* a = load("Textures/a.tga", kShaderKindInterface);
    ASSERT_TRUE(a);
    EXPECT_EQ(requested(a->getStageTexture(0)), (Request{"Textures/a.ctx", kShaderKindInterface}));
    EXPECT_FALSE(a->testDepth);
    EXPECT_FALSE(a->writeDepth);
    EXPECT_EQ(a->sortType, kSortTransparent);
    EXPECT_EQ(a->getStage(0)->clampU, kClampToEdge);
    // The first request of a name decides its kind; a later one finds the same shader.
    EXPECT_EQ(load("Textures/a.tga", kShaderKindVertexLit), a);

    // A new name is needed after the switch, because Textures/a.tga would find the shader already
    // built with the compressed file.
    compressed(false);
    const Shader* b = load("Textures/b.tga", kShaderKindInterface);
    ASSERT_TRUE(b);
    EXPECT_EQ(requested(b->getStageTexture(0)), (Request{"Textures/b.rtx", kShaderKindInterface}));
}

TEST_F(ShaderStageTest, ADefinitionsStagesRequestTheirTexturesAndCopyTheirSettings)
{
    // The first stage names a texture as well as frames, to show which of them counts. Its frames
    // are written with .tga, with no extension and with .png, so that all three ways of naming a
    // file are tried. The second stage has just a texture and a colour, and the third is empty.
    define("fx/glow\n{\n useShaderTime 1\n"
           " {\n  texture Textures/ignored.tga\n  anim 2 Textures/f0.tga Textures/f1 Textures/f2.png\n"
           "  blendFunc SrcAlpha One\n  clamp ClampToEdge\n  colorGen Constant \"0.5 0.25 1\"\n"
           "  alphaGen Constant 0.5\n  uvMod Scroll 1 2\n  alphaTest Greater 0.75\n }\n"
           " {\n  texture Textures/base.tga\n  colorGen Vertex\n }\n"
           " {\n }\n}\n");
    // With compression on, the textures of a definition's stages take the .ctx file as an
    // interface image does, though they are requested with the Plain kind.
    compressed(true);
    const Shader* shader = load("fx/glow");
    ASSERT_TRUE(shader);
    EXPECT_EQ(shader->id, 0) << "the definition's";
    EXPECT_TRUE(shader->useShaderTime);
    ASSERT_EQ(shader->getNumStages(), 3);

    // The frames stand for the texture, each with the Plain kind's extension.
    const ShaderStage& anim = *shader->getStage(0);
    EXPECT_FALSE(anim.texture.isValid());
    ASSERT_EQ(anim.animationFrames.count(), 3);
    EXPECT_EQ(requested(anim.animationFrames[0]), (Request{"Textures/f0.ctx", kShaderKindPlain}));
    EXPECT_EQ(requested(anim.animationFrames[1]), (Request{"Textures/f1.ctx", kShaderKindPlain}));
    EXPECT_EQ(requested(anim.animationFrames[2]), (Request{"Textures/f2.ctx", kShaderKindPlain}));
    // The first number after "anim" is the rate, not a count of frames: 2 stands before three
    // names.
    EXPECT_FLOAT_EQ(anim.animationRate, 2.0f);
    EXPECT_TRUE(anim.blendEnabled);
    EXPECT_EQ(anim.sourceBlend, kBlendSrcAlpha);
    EXPECT_EQ(anim.destBlend, kBlendOne);
    EXPECT_EQ(anim.clampU, kClampToEdge);
    EXPECT_EQ(anim.colorGen, kColorGenConstant);
    // The green part is compared because "0.5 0.25 1" has a different number in each place, so a
    // shifted or swapped read would show.
    EXPECT_FLOAT_EQ(anim.colorGenData.constant.g, 0.25f);
    EXPECT_EQ(anim.alphaGen, kAlphaGenConstant);
    EXPECT_FLOAT_EQ(anim.alphaConstant, 0.5f);
    ASSERT_EQ(anim.uvMods.count(), 1);
    // The scroll numbers 1 and 2 differ for the same reason: reading 2 here proves that the second
    // number went to V.
    EXPECT_FLOAT_EQ(anim.uvMods[0].scrollV, 2.0f);
    EXPECT_TRUE(anim.alphaTestEnabled);
    EXPECT_EQ(anim.alphaTestFunc, kCompareGreater);
    EXPECT_FLOAT_EQ(anim.alphaTestRef, 0.75f);
    // The mode follows from both generators. Constant colour with constant alpha needs no colour
    // per vertex but does need alpha, hence ConstantRGBA; the next stage, with vertex colour and
    // identity alpha, gives VertexRGB.
    EXPECT_EQ(anim.colorMode, kStageColorConstantRGBA);

    const ShaderStage& base = *shader->getStage(1);
    EXPECT_EQ(requested(base.texture), (Request{"Textures/base.ctx", kShaderKindPlain}));
    EXPECT_EQ(base.colorMode, kStageColorVertexRGB);
    // A stage without a texture requests none.
    EXPECT_FALSE(shader->getStage(2)->texture.isValid());
    // Index 3 is one past the last stage. The call answers with an invalid handle, so a caller can
    // ask without checking the count first.
    EXPECT_FALSE(shader->getStageTexture(3).isValid()) << "no such stage";

    // Shader time ends a batch; deformation and, with better lighting, normals ask for vertex work.
    EXPECT_FALSE(shader->isBatchable());
    EXPECT_FALSE(shader->needsVertexProcessing());
    EXPECT_TRUE(load("Textures/plain.tga")->isBatchable());
}

TEST_F(ShaderStageTest, VertexWorkFollowsDeformationAndNormalsWithBetterLighting)
{
    // "bend" has the deformation and no sphere colour, "shine" the sphere colour and no
    // deformation, so each cause is tested alone. The third shader gets its sphere colour from its
    // kind instead of a definition.
    define("bend\n{\n deformVerts None\n {\n  texture Textures/a.tga\n }\n}\n"
           "shine\n{\n {\n  texture Textures/a.tga\n  colorGen Sphere\n }\n}\n");
    const Shader* bend = load("bend");
    const Shader* shine = load("shine");
    const Shader* skin = load("Textures/skin.tga", kShaderKindSphereMapped);
    ASSERT_TRUE(bend && shine && skin);
    // Having a deformVerts line is enough, even though the type it names is None.
    EXPECT_TRUE(bend->needsVertexProcessing());
    EXPECT_FALSE(shine->needsVertexProcessing());
    EXPECT_FALSE(skin->needsVertexProcessing());
    // The variable is changed after the shaders were built, and the same pointers then answer
    // differently. The setting is therefore read at each question and not stored in the shader.
    gUserVarSystem->setInt("r_betterLighting", 1);
    EXPECT_TRUE(shine->needsVertexProcessing());
    EXPECT_TRUE(skin->needsVertexProcessing());
}

TEST_F(ShaderStageTest, AnimatedFramesFollowTheClockAndWrapAsTheRangeDoes)
{
    ShaderStage stage;
    stage.animationRate = 1.0f;
    stage.animationFrames.resize(4);
    for (int i = 0; i < 4; ++i)
        rs().request(String::format("Textures/f%d.rtx", i), stage.animationFrames[static_cast<size_t>(i)]);
    // Finds which frame was returned by comparing slot indices. The four frames are requested
    // under different names, so their slots differ; -1 means the stage returned something that is
    // not one of its frames.
    auto frame = [&](float t) {
        const ResourceHandle& h = stage.getTexture(true, t);
        for (int i = 0; i < 4; ++i)
            if (h.getIndex() == stage.animationFrames[static_cast<size_t>(i)].getIndex())
                return i;
        return -1;
    };
    // The first four seconds of a minute show 0 to 3; later ones the indices wrapped by 3.
    const float inf = std::numeric_limits<float>::infinity();
    // At rate 1 the whole seconds are the index. Up to 3 it is used as it is; from 4 on it is
    // taken modulo 3, one less than the number of frames: 4 gives 1, 5 gives 2, 6 gives 0, and 59
    // gives 59 - 57 = 2. A time of -1 wraps upwards to 2, and NaN and the infinities show frame 0.
    const struct {
        float time;
        int frame;
    } cases[] = {{0.0f, 0}, {0.99f, 0}, {1.0f, 1},  {2.5f, 2},          {3.99f, 3}, {4.0f, 1}, {5.0f, 2},
                 {6.0f, 0}, {59.5f, 2}, {-1.0f, 2}, {std::nanf(""), 0}, {inf, 0},   {-inf, 0}, {3e9f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(frame(c.time), c.frame) << c.time;

    // Without a given time, the seconds of the timer's clock.
    auto* timer = new TestTimer;
    TimerSystem::install(timer);
    timer->update();
    // 2500 milliseconds are 2.5 seconds, which is frame 2 at rate 1. The times given below would
    // lead to frame 0, so the two sources can be told apart.
    timer->advance(2500);
    // With the flag set, the argument is used even when it is NaN; falling back to the clock would
    // give frame 2.
    EXPECT_EQ(frame(std::nanf("")), 0) << "the given time still counts when asked for";
    // With the flag off, the argument 0.0f is ignored and the clock decides.
    EXPECT_EQ(stage.getTexture(false, 0.0f).getIndex(), stage.animationFrames[2].getIndex());

    // Without frames, the texture.
    ShaderStage still;
    rs().request("Textures/still.rtx", still.texture);
    EXPECT_EQ(still.getTexture(true, 3.0f).getIndex(), still.texture.getIndex());
}

TEST_F(ShaderStageTest, ABlendedTileStacksTheFirstStagesOfItsShaders)
{
    // Three kinds of layer: "a" names no colour and has a second stage that must not appear in the
    // blend, "b" has a constant colour, and "c" takes the vertex colour.
    define("tiles/a\n{\n {\n  texture Textures/a.tga\n }\n {\n  texture Textures/a2.tga\n }\n}\n"
           "tiles/b\n{\n {\n  texture Textures/b.tga\n  colorGen Constant \"0.5 0.5 0.25\"\n }\n}\n"
           "tiles/c\n{\n {\n  texture Textures/c.tga\n  colorGen Vertex\n }\n}\n");
    // The order of these loads matters: it makes a, b and c the handles 0, 1 and 2 that the slot
    // lists below refer to.
    const Shader* a = load("tiles/a");
    const Shader* b = load("tiles/b");
    const Shader* c = load("tiles/c");
    ASSERT_TRUE(a && b && c);
    // Plain: the three first stages, the later two blended over the first by their stage alpha.
    const int plainSlots[] = {handles[2].getIndex(), handles[0].getIndex()};
    // Two layers are blended here, c below and a above. The slot numbers are already copied out as
    // plain ints, so the vector may grow now, and back() is the new handle.
    handles.emplace_back();
    gShaderSystem->requestBlendedShader(plainSlots, 2, handles.back());
    const Shader* plain = graphics->getShader(handles.back());
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->blended);
    EXPECT_FALSE(plain->cullEnabled);
    EXPECT_FALSE(plain->hasConstantColor);
    ASSERT_EQ(plain->getNumStages(), 2);
    // The same slot is expected, not just the same name: the blended shader shares the textures
    // its source shaders requested. The layers stand in the order of the slot list.
    EXPECT_EQ(plain->getStage(0)->texture.getIndex(), c->getStageTexture(0).getIndex());
    EXPECT_EQ(plain->getStage(1)->texture.getIndex(), a->getStageTexture(0).getIndex());
    EXPECT_EQ(plain->getStage(0)->colorGen, kColorGenVertex);
    EXPECT_EQ(plain->getStage(0)->alphaGen, kAlphaGenIdentity);
    EXPECT_FALSE(plain->getStage(0)->blendEnabled);
    EXPECT_EQ(plain->getStage(0)->colorMode, kStageColorVertexRGB);
    // The upper layer reuses the colours of the layer below and brings its own alpha per vertex.
    // With this blend an alpha of 0.25 shows a quarter of the layer and three quarters of what
    // lies below.
    EXPECT_EQ(plain->getStage(1)->colorGen, kColorGenSameAsPreviousStage);
    EXPECT_EQ(plain->getStage(1)->alphaGen, kAlphaGenStageGenerated);
    EXPECT_TRUE(plain->getStage(1)->blendEnabled);
    EXPECT_EQ(plain->getStage(1)->sourceBlend, kBlendSrcAlpha);
    EXPECT_EQ(plain->getStage(1)->destBlend, kBlendOneMinusSrcAlpha);
    EXPECT_EQ(plain->getStage(1)->clampU, kClampRepeat);
    EXPECT_EQ(plain->getStage(1)->colorMode, kStageColorVertexRGBA);

    // With a constant colour in the middle: the first stage saves its colours, the later ones use them.
    const int slots[] = {handles[0].getIndex(), handles[1].getIndex(), handles[2].getIndex()};
    // This list is a, b, c, so the constant colour of b falls on the middle layer, with one layer
    // before and one after it.
    handles.emplace_back();
    gShaderSystem->requestBlendedShader(slots, 3, handles.back());
    const Shader* tinted = graphics->getShader(handles.back());
    ASSERT_TRUE(tinted);
    EXPECT_EQ(tinted->getSubType(), 1);
    EXPECT_TRUE(tinted->hasConstantColor);
    ASSERT_EQ(tinted->getNumStages(), 3);
    const ShaderStage& first = *tinted->getStage(0);
    const ShaderStage& constant = *tinted->getStage(1);
    const ShaderStage& last = *tinted->getStage(2);
    // The middle layer changes the colours by its constant. Taking those of the previous stage, as
    // in the plain case, would carry b's tint into c, so the first stage saves the untinted
    // colours and both later ones start from them.
    EXPECT_TRUE(first.saveColors);
    EXPECT_EQ(first.colorGen, kColorGenVertex);
    EXPECT_EQ(first.colorMode, kStageColorVertexRGB);
    EXPECT_EQ(constant.colorGen, kColorGenSavedAndConstant);
    // Blue is the part to compare, since 0.5 0.5 0.25 has the same number in red and green.
    EXPECT_FLOAT_EQ(constant.colorGenData.constant.b, 0.25f);
    EXPECT_EQ(constant.colorMode, kStageColorVertexRGBA);
    EXPECT_FALSE(constant.saveColors);
    EXPECT_EQ(last.colorGen, kColorGenSaved);
    EXPECT_EQ(last.colorMode, kStageColorVertexRGBA);

    // A constant colour first: VertexAndConstant, and it saves.
    const int constantFirst[] = {handles[1].getIndex(), handles[2].getIndex()};
    // Now b leads and c follows, so the first layer has to tint and save at once.
    handles.emplace_back();
    gShaderSystem->requestBlendedShader(constantFirst, 2, handles.back());
    const Shader* lead = graphics->getShader(handles.back());
    ASSERT_TRUE(lead);
    EXPECT_EQ(lead->getStage(0)->colorGen, kColorGenVertexAndConstant);
    EXPECT_TRUE(lead->getStage(0)->saveColors);
    // The layer above starts from the saved colours again, because the first stage's own output
    // includes the constant.
    EXPECT_EQ(lead->getStage(1)->colorGen, kColorGenSaved);
}

TEST_F(ShaderStageTest, ABlendedTileTakesNineLayersAndNoIndexWithoutALoadedShader)
{
    define("tiles/a\n{\n {\n  texture Textures/a.tga\n }\n}\n");
    ASSERT_TRUE(load("tiles/a"));
    ResourceHandle text;
    // This handle has a real slot, but the resource in it is not a shader. It tests a check of the
    // type, where 9999 tests the range.
    rs().request("notes.txt", text);
    // An index beyond the slots, one of a resource that is no shader, then twelve of the shader.
    std::vector<int> slots = {9999, text.getIndex()};
    for (int i = 0; i < 12; ++i)
        slots.push_back(handles[0].getIndex());
    handles.emplace_back();
    // Emptied just before the request, so that the count below sees no lines from the setup.
    capture.clear();
    gShaderSystem->requestBlendedShader(slots.data(), static_cast<int>(slots.size()), handles.back());
    const Shader* many = graphics->getShader(handles.back());
    ASSERT_TRUE(many);
    EXPECT_EQ(many->getNumStages(), Shader::kMaxBlendedStages);
    int lines = 0;
    for (const String& line : capture.lines())
        lines += line.find("more than 9 layers") != String::npos ? 1 : 0;
    // Three layers are too many, yet the warning is given once for the request and not once for
    // each layer.
    EXPECT_EQ(lines, 1);
    // "tiles/a" names no colour, so Vertex comes from its place as the bottom layer. The two
    // skipped entries do not use up that place; otherwise this stage would be treated as an upper
    // one.
    EXPECT_EQ(many->getStage(0)->colorGen, kColorGenVertex) << "the first stage that was given";
}

} // namespace
