// The shader file parser on texts: every keyword, the value words with their
// fallbacks and messages, and the block rules at the edges of a file.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/ColorSystem.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "tests/support/ReportCapture.h"

namespace {

// Gives each test a fresh colour system and shader system, feeds shader texts straight to the
// parser without files, and captures what the parser reports. Tests read the result back as
// definitions and their stages.
class ShaderParserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The colour system is created first and destroyed last, so it is there for as long as the
        // shader system is. Colour words such as Red are checked against it.
        ColorSystem::create();
        ShaderSystem::create();
    }
    void TearDown() override
    {
        ShaderSystem::destroy();
        ColorSystem::destroy();
    }

    // The text is passed with its length. Definitions add up over several calls within one test,
    // until the shader system is destroyed.
    void parse(const std::string& text) { gShaderSystem->parseShaderText(text.data(), static_cast<int>(text.size())); }
    // The only definition of a text.
    const ShaderDefinition& only(const std::string& text)
    {
        parse(text);
        // The fatal ASSERT macros need a function returning void, so a wrong count is recorded
        // here and the test goes on.
        EXPECT_EQ(gShaderSystem->getNumDefinitions(), 1);
        // Stands in when nothing was parsed, so the returned reference stays valid and the
        // caller's checks fail instead of reading through null. It is static because the reference
        // outlives the call.
        static ShaderDefinition none;
        const ShaderDefinition* definition = gShaderSystem->getDefinition(0);
        return definition ? *definition : none;
    }
    const ShaderDefinitionStage& stage(const ShaderDefinition& definition, int index)
    {
        static ShaderDefinitionStage none;
        // An index past the end fails the test, but the caller still gets a default stage to read,
        // as with only().
        EXPECT_LT(index, definition.stages.count());
        return index < definition.stages.count() ? *definition.stages[static_cast<size_t>(index)] : none;
    }

    // As a member it exists before SetUp and until after TearDown, so it is in place while both
    // systems are created and destroyed.
    ReportCapture capture;
};

// One shader block with no stages, using the shader keywords in mixed case (CULL, BlocksSight,
// blocksCollision), which shows that keywords match whatever their case.
TEST_F(ShaderParserTest, EveryShaderKeywordSetsItsField)
{
    const ShaderDefinition& d = only("fx/portal\n"
                                     "{\n"
                                     "  CULL Front\n"
                                     "  deformVerts wave 0.5 1 2 3 4\n"
                                     "  deformVerts MinZ -2\n"
                                     "  sort additive\n"
                                     "  testDepth 0\n"
                                     "  writeDepth 0\n"
                                     "  depthFunc Greater\n"
                                     "  writeColor 0\n"
                                     "  blendGroup rocks\n"
                                     "  dontBlend\n"
                                     "  stencilFunc NotEqual 3\n"
                                     "  stencilOp Zero Replace Invert\n"
                                     "  useMipMaps 0\n"
                                     "  useFiltering 0\n"
                                     "  blocksCollision\n"
                                     "  BlocksSight\n"
                                     "  useShaderTime 1\n"
                                     "  highlightsSurface 7\n"
                                     "}\n");
    EXPECT_EQ(d.name, "fx/portal");
    EXPECT_TRUE(d.cullEnabled);
    EXPECT_EQ(d.cullFace, kCullFront);
    // A repeated deformVerts line adds an entry, in the order of the text, and does not replace
    // the earlier one.
    ASSERT_EQ(d.deformations.count(), 2);
    EXPECT_TRUE(d.hasVertexDeformation);
    EXPECT_EQ(d.deformations[0].type, kDeformVertsWave);
    // The first number after wave is the spread. The four that follow fill the wave as base,
    // amplitude, frequency and phase: 0.5, then 1 2 3 4.
    EXPECT_FLOAT_EQ(d.deformations[0].spread, 0.5f);
    EXPECT_FLOAT_EQ(d.deformations[0].wave.base, 1.0f);
    EXPECT_FLOAT_EQ(d.deformations[0].wave.amplitude, 2.0f);
    EXPECT_FLOAT_EQ(d.deformations[0].wave.frequency, 3.0f);
    EXPECT_FLOAT_EQ(d.deformations[0].wave.phase, 4.0f);
    EXPECT_EQ(d.deformations[1].type, kDeformVertsMinZ);
    EXPECT_FLOAT_EQ(d.deformations[1].minZ, -2.0f);
    EXPECT_FLOAT_EQ(d.deformations[1].spread, 0.0f) << "only the fields of the type are set";
    EXPECT_EQ(d.sortType, kSortAdditive);
    EXPECT_FALSE(d.testDepth);
    EXPECT_FALSE(d.writeDepth);
    EXPECT_EQ(d.depthFunc, kCompareGreater);
    EXPECT_FALSE(d.writeColor);
    EXPECT_EQ(d.blendGroup, "rocks");
    // The hash is taken case sensitively from the group's text and must follow the name wherever
    // the group is set.
    EXPECT_EQ(d.blendGroupHash, String("rocks").getCaseSensitiveHash());
    // dontBlend and the blocks keywords carry no value: their presence on a line is enough.
    EXPECT_FALSE(d.canBlend);
    EXPECT_TRUE(d.stencilEnabled);
    EXPECT_EQ(d.stencilFunc, kCompareNotEqual);
    EXPECT_EQ(d.stencilRef, 3);
    // The three words of stencilOp are, in order, the action on stencil failure, on depth failure
    // and on pass. Three different words are used so that a swapped pair would show.
    EXPECT_EQ(d.stencilFail, kStencilZero);
    EXPECT_EQ(d.stencilDepthFail, kStencilReplace);
    EXPECT_EQ(d.stencilPass, kStencilInvert);
    EXPECT_FALSE(d.useMipMaps);
    EXPECT_FALSE(d.useFiltering);
    EXPECT_TRUE(d.blocksCollision);
    EXPECT_TRUE(d.blocksSight);
    EXPECT_TRUE(d.useShaderTime);
    EXPECT_TRUE(d.highlightsSurface) << "any number but 0 is true";
    EXPECT_TRUE(d.stages.empty());
    // Counts captured lines of every level, so a developer message fails the test as well as an
    // error does.
    EXPECT_EQ(capture.count(), 0u);
}

// The first stage uses nearly every stage keyword; the three small ones after it cover further
// forms of colorGen and alphaGen.
TEST_F(ShaderParserTest, EveryStageKeywordSetsItsField)
{
    const ShaderDefinition& d = only("water {\n"
                                     " {\n"
                                     "  texture Textures/water.tga\n"
                                     "  anim 2.5 w0.tga w1.tga w2.tga w3.tga\n"
                                     "  clamp ClampToEdge\n"
                                     "  clampV repeat\n"
                                     "  blendFunc DstColor SrcColor\n"
                                     "  colorGen VertexAndConstant Red\n"
                                     "  alphaGen Wave 0.5 0.25 2\n"
                                     "  uvMod Scroll 0.1 -0.2\n"
                                     "  uvMod Scale 3\n"
                                     "  uvMod Offset 0.5 0.75\n"
                                     "  alphaTest GEqual 0.5\n"
                                     " }\n"
                                     " { colorGen Constant \"0.25 0.5 1\"\n alphaGen Constant 0.75 }\n"
                                     " { colorGen SphereAndConstant Blue }\n"
                                     " { colorGen Wave 1 2 3 4\n alphaGen CodeGenerated }\n"
                                     "}\n");
    ASSERT_EQ(d.stages.count(), 4);
    const ShaderDefinitionStage& s = stage(d, 0);
    EXPECT_EQ(s.textureName, "Textures/water.tga");
    // The first value of anim is the rate, and the remaining words on the line are the frames:
    // 2.5, then four names.
    EXPECT_FLOAT_EQ(s.animationRate, 2.5f);
    ASSERT_EQ(s.animationFrames.count(), 4);
    EXPECT_EQ(s.animationFrames[3], "w3.tga");
    // clamp sets both directions, and the clampV line after it changes V alone. In the opposite
    // order clamp would decide both.
    EXPECT_EQ(s.clampU, kClampToEdge);
    EXPECT_EQ(s.clampV, kClampRepeat);
    EXPECT_TRUE(s.blendEnabled);
    EXPECT_EQ(s.sourceBlend, kBlendDstColor);
    EXPECT_EQ(s.destBlend, kBlendSrcColor);
    EXPECT_EQ(s.colorGen, kColorGenVertexAndConstant);
    // Compared with the colour system's own answer for Red, so the test does not depend on the
    // numbers behind the word.
    EXPECT_FLOAT_EQ(s.colorGenData.constant.r, gColorSystem->parseColor("Red").r);
    EXPECT_FLOAT_EQ(s.colorGenData.constant.g, gColorSystem->parseColor("Red").g);
    EXPECT_EQ(s.alphaGen, kAlphaGenWave);
    EXPECT_FLOAT_EQ(s.alphaWave.base, 0.5f);
    EXPECT_FLOAT_EQ(s.alphaWave.amplitude, 0.25f);
    EXPECT_FLOAT_EQ(s.alphaWave.frequency, 2.0f);
    EXPECT_FLOAT_EQ(s.alphaWave.phase, 0.0f) << "no fourth value on the line";
    // Each uvMod line adds an entry, and the order of the text is kept.
    ASSERT_EQ(s.uvMods.count(), 3);
    EXPECT_EQ(s.uvMods[0].type, kUVModScroll);
    EXPECT_FLOAT_EQ(s.uvMods[0].scrollV, -0.2f);
    EXPECT_EQ(s.uvMods[1].type, kUVModScale);
    EXPECT_FLOAT_EQ(s.uvMods[1].scale, 3.0f);
    EXPECT_EQ(s.uvMods[2].type, kUVModOffset);
    EXPECT_FLOAT_EQ(s.uvMods[2].offsetU, 0.5f);
    EXPECT_FLOAT_EQ(s.uvMods[2].offsetV, 0.75f);
    EXPECT_TRUE(s.alphaTestEnabled);
    EXPECT_EQ(s.alphaTestFunc, kCompareGEqual);
    EXPECT_FLOAT_EQ(s.alphaTestRef, 0.5f);
    // The mode is derived from the two generators: VertexAndConstant colour with a Wave alpha
    // needs both colour and alpha per vertex.
    EXPECT_EQ(s.colorMode, kStageColorVertexRGBA);
    EXPECT_FALSE(s.sphere);

    const ShaderDefinitionStage& constant = stage(d, 1);
    EXPECT_EQ(constant.colorGen, kColorGenConstant);
    // The quotes make the three numbers a single value, which is split into red, green and blue.
    EXPECT_FLOAT_EQ(constant.colorGenData.constant.r, 0.25f);
    EXPECT_FLOAT_EQ(constant.colorGenData.constant.g, 0.5f);
    EXPECT_FLOAT_EQ(constant.colorGenData.constant.b, 1.0f);
    EXPECT_FLOAT_EQ(constant.alphaConstant, 0.75f);
    EXPECT_EQ(constant.colorMode, kStageColorConstantRGBA);
    EXPECT_EQ(constant.clampU, kClampClamp) << "the default";

    EXPECT_TRUE(stage(d, 2).sphere);
    EXPECT_TRUE(d.needsNormals) << "a sphere-mapped stage needs the normals";
    EXPECT_EQ(stage(d, 2).colorMode, kStageColorConstantRGB) << "per vertex only with better lighting";

    const ShaderDefinitionStage& wave = stage(d, 3);
    EXPECT_EQ(wave.colorGen, kColorGenWave);
    EXPECT_FLOAT_EQ(wave.colorGenData.wave.phase, 4.0f);
    // Both the wave colour and the code-generated alpha have to be carried, which gives the full
    // vertex mode.
    EXPECT_EQ(wave.colorMode, kStageColorVertexRGBA);

    EXPECT_EQ(d.blendGroup, "water.sdr") << "a drawn shader without a group is a group of its own";
    EXPECT_EQ(d.blendGroupHash, String("water.sdr").getCaseSensitiveHash());
    EXPECT_EQ(capture.count(), 0u);
}

// Each case holds one bad word. The parser must report it once at developer level, raise no error,
// and go on with a usable value.
TEST_F(ShaderParserTest, UnknownValueWordsFallBackWithADeveloperLine)
{
    struct Case {
        const char* line;
        const char* message;
    };
    // A line in braces is a stage and the others belong to the shader block, since each is placed
    // between "s { " and " }".
    const Case cases[] = {
        {"cull Sideways", "Unknown cull type Sideways\n"},
        {"depthFunc Sometimes", "Unknown comparison func Sometimes\n"},
        {"stencilOp Keep Twist Keep", "Unknown stencil action Twist\n"},
        {"{ blendFunc Half One }", "Unknown source blend Half\n"},
        {"{ blendFunc One SrcAlphaSaturate }", "Unknown dest blend SrcAlphaSaturate\n"},
        {"{ clampU Wrap }", "Unknown Clamp Mode Wrap\n"},
        {"{ alphaTest Mostly 0.5 }", "Unknown comparison func Mostly\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        capture.clear();
        // A new system for each case, because only() expects exactly one definition and earlier
        // ones would still be counted.
        ShaderSystem::destroy();
        ShaderSystem::create();
        const ShaderDefinition& d = only(std::string("s { ") + c.line + " }");
        // Comparing the whole list proves that the message came exactly once and that no other
        // developer line came with it.
        EXPECT_EQ(capture.at(kPrintDeveloper), std::vector<String>{c.message});
        EXPECT_TRUE(capture.errors().empty());
        // These checks run for every case, including those that don't touch the field, so each
        // fallback must equal the value the field has without its keyword.
        EXPECT_TRUE(d.cullEnabled);
        EXPECT_EQ(d.cullFace, kCullBack);
        EXPECT_EQ(d.depthFunc, kCompareLEqual);
        // In "Keep Twist Keep" the bad word is the second, which is the depth failure action.
        EXPECT_EQ(d.stencilDepthFail, kStencilKeep);
        if (!d.stages.empty()) {
            const ShaderDefinitionStage& s = stage(d, 0);
            EXPECT_EQ(s.sourceBlend, kBlendOne);
            EXPECT_EQ(s.clampU, kClampClamp);
            // An unknown comparison still turns the alpha test on, with LEqual. Stages without an
            // alphaTest line keep the test off and the function at None.
            EXPECT_EQ(s.alphaTestFunc, s.alphaTestEnabled ? kCompareLEqual : kCompareNone);
            // With blendFunc the destination is One in both cases: given as such in "Half One",
            // and as the fallback for SrcAlphaSaturate. A stage without blendFunc keeps Zero.
            EXPECT_EQ(s.destBlend, (s.blendEnabled ? kBlendOne : kBlendZero)) << "a source word is no destination";
        }
    }
}

// Names of these enumerations are handled more strictly than the value words in the test above:
// the report is an error and not a developer line.
TEST_F(ShaderParserTest, UnknownEnumerationNamesAreErrorsAndGiveTheDefault)
{
    const ShaderDefinition& d = only("s {\n sort Sideways\n deformVerts Melt\n"
                                     " { colorGen Plaid\n alphaGen Half\n uvMod Spin 1 }\n}\n");
    const std::vector<String> expected = {"Unknown SortType name Sideways\n", "Unknown DeformVertsType name Melt\n",
                                          "Unknown ColorGen name Plaid\n", "Unknown AlphaGen name Half\n",
                                          "Unknown UVMod name Spin\n"};
    // The lists are compared in order, so the errors must come in the order of the text, one for
    // each bad name.
    EXPECT_EQ(capture.errors(), expected);
    EXPECT_EQ(d.sortType, kSortOpaque);
    // The entry is added even though its name is unknown, and the deformation flag is set with it.
    // Code that walks the list therefore has to accept the None type.
    ASSERT_EQ(d.deformations.count(), 1);
    EXPECT_EQ(d.deformations[0].type, kDeformVertsNone);
    EXPECT_TRUE(d.hasVertexDeformation);
    const ShaderDefinitionStage& s = stage(d, 0);
    EXPECT_EQ(s.colorGen, kColorGenIdentity);
    EXPECT_EQ(s.alphaGen, kAlphaGenIdentity);
    // As with the deformations, the unknown modifier keeps its place in the list with type None.
    ASSERT_EQ(s.uvMods.count(), 1);
    EXPECT_EQ(s.uvMods[0].type, kUVModNone);
}

// None has the last word on whether faces are culled: a later Back does not switch culling on
// again.
TEST_F(ShaderParserTest, CullNoneStaysOffAfterCullBack)
{
    const ShaderDefinition& d = only("s { cull None\n cull Back }");
    EXPECT_FALSE(d.cullEnabled);
    EXPECT_EQ(d.cullFace, kCullBack);
}

TEST_F(ShaderParserTest, ABlockWithoutItsCloseEndsAtTheEndOfTheText)
{
    // The stage's "}" is missing: the stage and the shader end with the text,
    // and no further definition is made of what the stage held.
    const ShaderDefinition& d = only("s {\n { texture a.tga\n blendFunc One One");
    ASSERT_EQ(d.stages.count(), 1);
    EXPECT_EQ(stage(d, 0).textureName, "a.tga");
    EXPECT_TRUE(stage(d, 0).blendEnabled);
    // The empty group is still filled in from the name, so the work done at the end of a shader
    // also happens when the text runs out.
    EXPECT_EQ(d.blendGroup, "s.sdr");

    // Starts again with an empty system so that the count is 1 once more. The reference d is not
    // used after this point.
    ShaderSystem::destroy();
    ShaderSystem::create();
    // Here the shader block itself is left open, with no stage inside it. The last keyword still
    // takes effect.
    parse("t { BlocksSight");
    ASSERT_EQ(gShaderSystem->getNumDefinitions(), 1);
    EXPECT_TRUE(gShaderSystem->getDefinition(0)->blocksSight);

    ShaderSystem::destroy();
    ShaderSystem::create();
    parse("lonely");
    ASSERT_EQ(gShaderSystem->getNumDefinitions(), 1) << "a name alone still makes a definition";
    EXPECT_EQ(gShaderSystem->getDefinition(0)->name, "lonely");
    EXPECT_EQ(capture.count(), 0u);
}

// Four blocks give the ids 0 to 3: a, B, A and c. The second A keeps its number and can be reached
// by index, but a search by name finds the first.
TEST_F(ShaderParserTest, DefinitionsAreNumberedInParseOrderAndTheFirstOfANameWins)
{
    parse("a { BlocksSight }\n// a comment between blocks\nB { }\nA { BlocksCollision }\n");
    // A second call continues the numbering of the first, so c becomes 3.
    parse("c { }");
    ASSERT_EQ(gShaderSystem->getNumDefinitions(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(gShaderSystem->getDefinition(i)->id, i);
    // Names match ignoring case, so "A" finds the block written "a", with that block's flags and
    // none from the later "A".
    const ShaderDefinition* a = gShaderSystem->findDefinition("A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, 0);
    EXPECT_TRUE(a->blocksSight);
    EXPECT_FALSE(a->blocksCollision);
    EXPECT_EQ(gShaderSystem->findDefinition("b")->id, 1);
    EXPECT_EQ(gShaderSystem->findDefinition("c")->id, 3);
    // An unknown name and an empty one both give null, so callers must check before they use the
    // result.
    EXPECT_EQ(gShaderSystem->findDefinition("d"), nullptr);
    EXPECT_EQ(gShaderSystem->findDefinition(""), nullptr);
}

// The name becomes the group only for shaders that have a stage. This one draws nothing, so its
// group stays empty and its hash 0.
TEST_F(ShaderParserTest, NoStageAndNoGroupLeavesTheGroupEmpty)
{
    const ShaderDefinition& d = only("map/wall { BlocksCollision }");
    EXPECT_TRUE(d.blendGroup.empty());
    EXPECT_EQ(d.blendGroupHash, 0u);
}

TEST_F(ShaderParserTest, ValuesAreReadFromTheKeywordsLineOnly)
{
    // A value missing from its line reads as empty, 0 or false, and the next
    // line is read as keywords again; words that are no keyword pass silently.
    const ShaderDefinition& d = only("s {\n"
                                     " blendGroup\n"
                                     " BlocksSight\n"
                                     " testDepth\n"
                                     " glowFactor 3 extra words\n"
                                     " { anim 4\n texture t.tga }\n"
                                     " stencilFunc\n"
                                     "}\n");
    EXPECT_EQ(d.blendGroup, "s.sdr") << "the empty group was filled in at the end";
    // Had blendGroup taken its value from the next line, BlocksSight would have become the group
    // name and this flag would be unset.
    EXPECT_TRUE(d.blocksSight);
    // testDepth without a value reads as false, so the bare keyword switches the test off.
    EXPECT_FALSE(d.testDepth);
    ASSERT_EQ(d.stages.count(), 1);
    // The rate is the only value on the anim line, so no frames are listed, and the texture on the
    // next line is still read as a keyword.
    EXPECT_FLOAT_EQ(stage(d, 0).animationRate, 4.0f);
    EXPECT_TRUE(stage(d, 0).animationFrames.empty());
    EXPECT_EQ(stage(d, 0).textureName, "t.tga");
    // Even without any value stencilFunc enables the stencil test, with the reference at 0.
    EXPECT_TRUE(d.stencilEnabled);
    EXPECT_EQ(d.stencilRef, 0);
    // Only the comparison word that was missing is reported.
    EXPECT_EQ(capture.at(kPrintDeveloper), std::vector<String>{"Unknown comparison func \n"});
    // A missing word is treated like an unknown one: a developer line and no error.
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(ShaderParserTest, StageColorModes)
{
    // One row for getStageColorMode: the two generators, whether alpha is forced, and the mode
    // they must give.
    struct Case {
        ColorGen color;
        AlphaGen alpha;
        bool forceAlpha;
        StageColorMode expected;
    };
    // In these rows forced alpha turns the RGB modes into RGBA, and one generator that works per
    // vertex makes the whole stage per vertex. A Constant colour with StageGenerated alpha is
    // VertexRGBA, though the colour alone would need no vertices.
    const Case cases[] = {
        {kColorGenIdentity, kAlphaGenIdentity, false, kStageColorConstantRGB},
        {kColorGenIdentity, kAlphaGenIdentity, true, kStageColorConstantRGBA},
        {kColorGenConstant, kAlphaGenConstant, false, kStageColorConstantRGBA},
        {kColorGenVertex, kAlphaGenIdentity, false, kStageColorVertexRGB},
        {kColorGenSaved, kAlphaGenIdentity, true, kStageColorVertexRGBA},
        {kColorGenCodeGenerated, kAlphaGenWave, false, kStageColorVertexRGBA},
        {kColorGenConstant, kAlphaGenStageGenerated, false, kStageColorVertexRGBA},
        {kColorGenWave, kAlphaGenCodeGenerated, false, kStageColorVertexRGBA},
        {kColorGenSphere, kAlphaGenIdentity, false, kStageColorConstantRGB},
        {kColorGenEntityLight, kAlphaGenIdentity, false, kStageColorConstantRGB},
    };
    // The three inputs are streamed as numbers, which is how a failing row is told from the
    // others.
    for (const Case& c : cases)
        EXPECT_EQ(getStageColorMode(c.color, c.alpha, c.forceAlpha), c.expected)
            << c.color << " " << c.alpha << " " << c.forceAlpha;
}

} // namespace
