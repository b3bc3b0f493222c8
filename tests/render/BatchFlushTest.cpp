// What the flush sends to GL, through the recording table: the order of its
// steps, the pass rules, the forced blending of a translucent surface, the
// colour array by mode, the filters, the counters, the triangle overlay, and
// a batch with nothing to draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/render/BatchFixture.h"

namespace {

using Calls = std::vector<std::string>;

// The surface's end() is owed even when nothing is drawn. The first flush has neither shader nor
// indices, the second has a shader and three positions but still no indices, and the third has no
// surface to end, hence 2 ends after three flushes.
TEST_F(BatchTest, ABatchWithoutIndicesOrWithoutAShaderOnlyEndsItsSurface)
{
    CountingSurface surface;
    graphics->flushBatch(&surface, false);
    Shader& shader = makeShader(1);
    graphics->bindShader(&shader);
    setPositions({Vector3(), Vector3(), Vector3()});
    graphics->flushBatch(&surface, false);
    graphics->flushBatch(nullptr, false);
    EXPECT_EQ(surface.ends, 2);
    EXPECT_EQ(recording::calls(), Calls{});
    EXPECT_EQ(graphics->getTrianglesDrawn(), 0);
}

// With client arrays enabled, GL fetches one element from each array for every index. An array
// shorter than the positions would be read past its end, so the flush has to fill both up to the
// vertex count.
TEST_F(BatchTest, GLIsHandedACoordinateAndAColourForEveryVertex)
{
    Shader& shader = makeShader(1);
    setGenerators(*shader.stages[0], kColorGenCodeGenerated, kAlphaGenIdentity);
    graphics->bindShader(&shader);
    // Vertices the geometry gave neither coordinates nor colours.
    setPositions({Vector3(), Vector3(), Vector3(), Vector3()});
    // Two triangles share vertices 0 and 2. The highest index is 3, so each array needs four
    // entries.
    graphics->getBatch().indices = {0, 1, 2, 0, 2, 3};
    graphics->flushBatch(nullptr, false);
    EXPECT_EQ(graphics->getBatch().texCoords.size(), 4u);
    EXPECT_EQ(graphics->getBatch().colors.size(), 4u);
}

TEST_F(BatchTest, OneStageInTheFlushsOrder)
{
    Shader& shader = makeShader(1);
    shader.cullEnabled = false;
    ShaderStage& stage = *shader.stages[0];
    setGenerators(stage, kColorGenCodeGenerated, kAlphaGenCodeGenerated);
    stage.blendEnabled = true;
    stage.sourceBlend = kBlendSrcAlpha;
    stage.destBlend = kBlendOneMinusSrcAlpha;
    // The two directions get different modes so that a swap would show: 0x2802 (U) must receive
    // the edge clamp and 0x2803 (V) the repeat.
    stage.clampU = kClampToEdge;
    stage.clampV = kClampRepeat;
    graphics->bindShader(&shader);
    addQuads(1);
    CountingSurface surface;
    graphics->flushBatch(&surface, false);
    // The whole list is compared, so an extra, missing or reordered call fails. Generated alpha
    // makes the colour pointer four components wide, one quad gives 6 indices, and the three
    // client arrays switched on along the way are switched off at the end.
    const Calls expected = {
        // the shader's state (what the cache does not have yet)
        "depthFunc 0x203",
        "enable DEPTH_TEST",
        "depthMask 1",
        // the vertices
        "enableClientState VERTEX",
        "vertexPointer 3 0x1406 0",
        // the stage
        "enableClientState TEXTURE_COORD",
        "texCoordPointer 2 0x1406 0",
        "enable BLEND",
        "blendFunc 0x302 0x303",
        "enableClientState COLOR",
        "colorPointer 4 0x1401 0",
        "bindTexture 4294967295",
        "texParameteri 0x2802 0x812f",
        "texParameteri 0x2803 0x2901",
        "texParameteri 0x2801 0x2701",
        "texParameteri 0x2800 0x2601",
        "drawElements 0x4 6 0x1405",
        // done
        "disableClientState COLOR",
        "disableClientState VERTEX",
        "disableClientState TEXTURE_COORD",
    };
    EXPECT_EQ(recording::calls(), expected);
    EXPECT_EQ(surface.ends, 1);
    EXPECT_EQ(graphics->getBatch().surface, nullptr) << "the surface is the batch's only while it is drawn";
    EXPECT_EQ(graphics->getBatch().indices.size(), 6u) << "a flush does not empty the batch";
}

TEST_F(BatchTest, PassOneWritesDepthWithoutColourAndPassTwoTheReverse)
{
    Shader& shader = makeShader(1);
    graphics->bindShader(&shader);
    addQuads(1);
    GLStateCache& cache = graphics->getStateCache();
    struct Case {
        int pass;
        bool writeDepth;
        bool writeColor;
        bool depth;
        bool color;
    };
    // A pass can only take a write away from what the shader allows. Pass 1 drops colour and pass
    // 2 drops depth; in the last two rows the shader has already refused the one write the pass
    // would keep, so nothing is written.
    for (const Case& c :
         {Case{0, true, true, true, true}, Case{1, true, true, true, false}, Case{2, true, true, false, true},
          Case{1, false, true, false, false}, Case{2, true, false, false, false}}) {
        shader.writeDepth = c.writeDepth;
        shader.writeColor = c.writeColor;
        CountingSurface surface;
        surface.pass = c.pass;
        graphics->flushBatch(&surface, false);
        EXPECT_EQ(cache.isDepthWriteEnabled(), c.depth) << "pass " << c.pass;
        EXPECT_EQ(cache.isColorWriteEnabled(), c.color) << "pass " << c.pass;
    }
}

TEST_F(BatchTest, ATranslucentSurfaceBlendsThoughItsStageDoesNot)
{
    Shader& shader = makeShader(1);
    graphics->bindShader(&shader);
    addQuads(1);
    CountingSurface half;
    // Identity alpha takes the surface's 0.5. One value serves all vertices, so it goes out as
    // color4f and no array is sent; the prefix "color" would also catch a colorPointer call.
    half.alpha = 0.5f;
    graphics->flushBatch(&half, false);
    EXPECT_EQ(callsStartingWith("blendFunc"), Calls{"blendFunc 0x302 0x303"});
    EXPECT_EQ(callsStartingWith("color"), (Calls{"color4f 1 1 1 0.5"}));
    recording::calls().clear();
    // The previous flush left blending on, so this one has to turn it off again or an opaque
    // surface would be drawn blended.
    CountingSurface whole;
    graphics->flushBatch(&whole, false);
    EXPECT_EQ(callsStartingWith("disable BLEND"), Calls{"disable BLEND"}) << "the stage's own: none";
    EXPECT_EQ(callsStartingWith("color"), (Calls{"color3f 1 1 1"}));
}

TEST_F(BatchTest, TheColourArrayByMode)
{
    Shader& shader = makeShader(1);
    graphics->bindShader(&shader);
    addQuads(1);
    struct Case {
        ColorGen colorGen;
        AlphaGen alphaGen;
        Calls calls;
    };
    // Packed colours take four bytes each. With RGB only, the pointer needs a stride of 4 to step
    // over the alpha byte; with RGBA the data is tightly packed and the stride is 0. The constant
    // rows send no array, and show zeros because the test gives the stage no constants.
    const Case cases[] = {
        {kColorGenVertex, kAlphaGenIdentity, {"colorPointer 3 0x1401 4"}},
        {kColorGenVertex, kAlphaGenConstant, {"colorPointer 4 0x1401 0"}},
        {kColorGenConstant, kAlphaGenIdentity, {"color3f 0 0 0"}},
        {kColorGenConstant, kAlphaGenConstant, {"color4f 0 0 0 0"}},
    };
    for (const Case& c : cases) {
        setGenerators(*shader.stages[0], c.colorGen, c.alphaGen);
        recording::calls().clear();
        graphics->flushBatch(nullptr, false);
        // Array and constant calls are gathered into one list, so a row also fails if the flush
        // sends both.
        Calls colour = callsStartingWith("colorPointer");
        for (const std::string& line : callsStartingWith("color3f"))
            colour.push_back(line);
        for (const std::string& line : callsStartingWith("color4f"))
            colour.push_back(line);
        EXPECT_EQ(colour, c.calls) << c.colorGen << " " << c.alphaGen;
    }
}

TEST_F(BatchTest, FiltersByTheShaderAndFilteringQuality)
{
    Shader& shader = makeShader(1);
    graphics->bindShader(&shader);
    addQuads(1);
    struct Case {
        bool filtering;
        bool mipMaps;
        const char* quality;
        unsigned minification;
        unsigned magnification;
    };
    // Filtering switched off overrides mip maps and quality. Otherwise quality 1 picks the nearest
    // mip level, 2 blends between levels, and either quality 0 or a shader without mip maps gives
    // plain linear.
    const Case cases[] = {
        {false, true, "2", GL_NEAREST, GL_NEAREST},
        {true, true, "1", GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
        {true, true, "2", GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
        {true, true, "0", GL_LINEAR, GL_LINEAR},
        {true, false, "2", GL_LINEAR, GL_LINEAR},
    };
    for (const Case& c : cases) {
        shader.useFiltering = c.filtering;
        shader.useMipMaps = c.mipMaps;
        set("filteringQuality", c.quality);
        recording::calls().clear();
        graphics->flushBatch(nullptr, false);
        const Calls expected = {"texParameteri 0x2801 " + recording::hex(c.minification),
                                "texParameteri 0x2800 " + recording::hex(c.magnification)};
        // The prefix also matches the two wrap calls 0x2802 and 0x2803. They are sent first, so
        // the comparison starts at the third line.
        const Calls filters = callsStartingWith("texParameteri 0x280");
        EXPECT_EQ(Calls(filters.begin() + 2, filters.end()), expected) << c.filtering << c.mipMaps << c.quality;
    }
}

TEST_F(BatchTest, EachStageDrawsTheWholeBatchAndCountsItsTriangles)
{
    Shader& shader = makeShader(2);
    graphics->bindShader(&shader);
    addQuads(5);
    graphics->flushBatch(nullptr, false);
    // Five quads are 10 triangles or 30 indices, and both stages draw them all. The drawn count
    // takes the batch once (10), while the pass count takes it once per stage (20).
    EXPECT_EQ(callsStartingWith("drawElements"), (Calls{"drawElements 0x4 30 0x1405", "drawElements 0x4 30 0x1405"}));
    EXPECT_EQ(graphics->getTrianglesDrawn(), 10);
    EXPECT_EQ(graphics->getTrianglePasses(), 20);
}

TEST_F(BatchTest, TheTriangleOverlayDrawsTheBatchAsLinesOverEverythingWithTwo)
{
    Shader& shader = makeShader(1);
    graphics->bindShader(&shader);
    addQuads(1);
    // The depth test starts out enabled in the state cache, so that switching it off for mode 2
    // shows up as a call.
    graphics->getStateCache().setDepthTest(true, true);
    set("showTris", "1");
    recording::calls().clear();
    graphics->flushBatch(nullptr, false);
    // The overlay switches to lines (0x1b01) and back to fill (0x1b02). Without the second call,
    // later batches would be drawn as wireframes too.
    EXPECT_EQ(callsStartingWith("polygonMode"), (Calls{"polygonMode 0x408 0x1b01", "polygonMode 0x408 0x1b02"}));
    EXPECT_EQ(callsStartingWith("drawElements").size(), 2u);
    EXPECT_TRUE(callsStartingWith("disable DEPTH").empty()) << "1 keeps the depth test";
    set("showTris", "2");
    recording::calls().clear();
    graphics->flushBatch(nullptr, false);
    EXPECT_EQ(callsStartingWith("disable DEPTH"), Calls{"disable DEPTH_TEST"});
    const Calls& calls = recording::calls();
    // The line-mode call marks where the overlay begins. The four calls after it show that it
    // draws from positions alone, with the stage's colour and coordinate arrays switched off.
    const auto lines = std::find(calls.begin(), calls.end(), "polygonMode 0x408 0x1b01");
    ASSERT_NE(lines, calls.end());
    EXPECT_EQ(Calls(lines + 1, lines + 5), (Calls{"disableClientState COLOR", "disableClientState TEXTURE_COORD",
                                                  "enableClientState VERTEX", "vertexPointer 3 0x1406 0"}));
}

} // namespace
