// What the flush computes per vertex before GL sees it: wave forms on the
// clock's seconds, vertex deformations, texture-coordinate modifiers, the
// colour and alpha generators of every kind, model lighting from the light
// cube, and a stage's colour mode in the batch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/render/BatchFixture.h"

namespace {

// The tests fill the graphics service's vertex batch by hand and call its generator steps
// directly, without a flush, then read the results from the same batch. Colour and alpha steps
// leave either one constant or an array with an entry for each position, so the positions must be
// set first. The batch, the lights and the user variables are shared by the steps of a test, which
// is why tables reset the fields between rows. Model lighting also keeps state on the entity: a
// cube of six colours stamped with the frame it was made in.
const Color kRed(1, 0, 0);

class GeneratorTest : public BatchTest {
protected:
    void SetUp() override
    {
        BatchTest::SetUp();
        graphics->setClient(&client);
        client.player = Position(0, Vector2(0, 0));
    }
    void TearDown() override
    {
        // The service holds a plain pointer to the fixture's member, so it is unhooked before the
        // base class destroys the service.
        graphics->setClient(nullptr);
        BatchTest::TearDown();
    }
    ScriptedClient client;
};

TEST_F(GeneratorTest, AWaveRunsOnTheClocksSecondsInCyclesAMinute)
{
    // The expected values follow base + amplitude x sin(2 pi x cycles), with cycles = phase +
    // offset + frequency x seconds / 60. A base and amplitude of 0.5 make the wave span exactly 0
    // to 1. At 15 s, 15 / 60 = 0.25 cycles gives the crest, 1.
    WaveForm wave;
    wave.base = 0.5f;
    wave.amplitude = 0.5f;
    struct Case {
        float seconds;
        float phase;
        float offset;
        float expected;
    };
    const Case cases[] = {
        {0.0f, 0.25f, 0.0f, 1.0f},    // the quarter phase: white
        {0.0f, 0.75f, 0.0f, 0.0f},    // the three-quarter phase: black
        {15.0f, 0.0f, 0.0f, 1.0f},    // a quarter of the minute at one cycle a minute
        {45.0f, 0.0f, 0.0f, 0.0f},    //
        {0.0f, 0.0f, 0.25f, 1.0f},    // the offset adds to the phase
        {30.0f, 0.0f, 0.0f, 0.5f},    // half a cycle
        {59.999f, 0.25f, 0.0f, 1.0f}, // just before the minute turns and the phase jumps back
    };
    for (const Case& c : cases) {
        setSeconds(c.seconds);
        wave.phase = c.phase;
        EXPECT_NEAR(wave.evaluate(c.offset), c.expected, 1e-3f) << c.seconds << " s, phase " << c.phase;
    }
    wave.frequency = 2.0f;
    // 2 x 7.5 / 60 = 0.25 cycles, the same crest in half the time.
    setSeconds(7.5f);
    wave.phase = 0.0f;
    EXPECT_NEAR(wave.evaluate(0.0f), 1.0f, 1e-3f) << "two cycles a minute reach the crest at 7.5 s";
}

TEST_F(GeneratorTest, DeformationsMoveTheVerticesInListOrder)
{
    Shader& shader = makeShader(1);
    DeformVertsData wave;
    wave.type = kDeformVertsWave;
    wave.wave.base = 0.0f;
    wave.wave.amplitude = 1.0f;
    // A frequency of 0 takes the clock out, so a vertex's displacement depends on its position
    // alone.
    wave.wave.frequency = 0.0f;
    // (1 + 2 x 2 + 3) x spread = 8 x 1/32 = a quarter phase: the crest.
    wave.spread = 1.0f / 32.0f;
    DeformVertsData offset;
    offset.type = kDeformVertsOffset;
    offset.offset = 2.0f;
    DeformVertsData minZ;
    minZ.type = kDeformVertsMinZ;
    minZ.minZ = 5.0f;
    // The order matters because each deformation works on the positions the one before it left.
    // Vertex 0 has the normal (1, 0, 0), so the wave and the offset move it along x only, from 1
    // to 4, and MinZ then lifts its z from 3 to 5.
    shader.deformations = {wave, offset, minZ};
    graphics->bindShader(&shader);
    setPositions({Vector3(1, 2, 3), Vector3(0, 0, 2), Vector3(0, 0, 7), Vector3(0, 0, -1)});
    VertexBatch& b = graphics->getBatch();
    // The last vertex kept no normal: only MinZ moves it.
    b.normals = {Vector3(1, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0)};
    graphics->deformVertices();
    EXPECT_NEAR(b.positions[0].x, 1.0f + 1.0f + 2.0f, 1e-4f) << "the wave's crest, then the offset";
    EXPECT_FLOAT_EQ(b.positions[0].z, 5.0f) << "then MinZ";
    // A zero normal gives the wave and the offset no direction to push in, so x and y stay at 0.
    EXPECT_EQ(b.positions[1], Vector3(0, 0, 5)) << "MinZ 5 lifts 2";
    EXPECT_EQ(b.positions[2], Vector3(0, 0, 7)) << "and leaves 7";
    // The normals array is shorter than the positions. The steps that need a normal must skip this
    // vertex rather than read past the end, while MinZ still lifts -1 to 5.
    EXPECT_EQ(b.positions[3], Vector3(0, 0, 5));
}

TEST_F(GeneratorTest, ModifiersScrollScaleAndOffsetInListOrder)
{
    graphics->bindShader(&makeShader(1));
    VertexBatch& b = graphics->getBatch();
    b.texCoords = {TexCoords{0.25f, 0.5f}};

    UVModData scroll;
    scroll.type = kUVModScroll;
    scroll.scrollU = 1.0f;
    scroll.scrollV = -2.0f;
    // Speeds are in turns a minute. At 30.5 s, U is 30.5 / 60 = 0.508333; V is -2 x 0.508333 =
    // -1.016667, which loses its whole turn and leaves -0.016667.
    struct ScrollCase {
        float seconds;
        float u;
        float v;
    };
    // frac(x) = x - trunc(x): a negative speed scrolls back by less than one.
    for (const ScrollCase& c : {ScrollCase{30.5f, 0.508333f, -0.016667f}, ScrollCase{59.9f, 0.998333f, -0.996667f},
                                ScrollCase{0.0f, 0.0f, 0.0f}}) {
        setSeconds(c.seconds);
        // Each call starts again from the batch's own coordinates and writes to a separate array,
        // so the rows do not add up.
        graphics->applyUVModifiers({scroll});
        EXPECT_NEAR(b.modifiedTexCoords[0].u - 0.25f, c.u, 1e-4f) << c.seconds;
        EXPECT_NEAR(b.modifiedTexCoords[0].v - 0.5f, c.v, 1e-4f) << c.seconds;
    }

    UVModData scale;
    scale.type = kUVModScale;
    scale.scale = 2.0f;
    UVModData offset;
    offset.type = kUVModOffset;
    offset.offsetU = 0.5f;
    offset.offsetV = 0.0f;
    // 0.25 x 2 + 0.5 = 1.0, while offsetting first gives (0.25 + 0.5) x 2 = 1.5.
    graphics->applyUVModifiers({scale, offset});
    EXPECT_FLOAT_EQ(b.modifiedTexCoords[0].u, 1.0f) << "Scale 2 then Offset 0.5";
    graphics->applyUVModifiers({offset, scale});
    EXPECT_FLOAT_EQ(b.modifiedTexCoords[0].u, 1.5f) << "the reverse";
    EXPECT_FLOAT_EQ(b.texCoords[0].u, 0.25f) << "the batch's own coordinates stay";
}

// Each generator's result: a constant, or the colour array.
TEST_F(GeneratorTest, ColourGeneratorsAsATable)
{
    VertexBatch& b = graphics->getBatch();
    graphics->bindShader(&makeShader(1));
    // A red light covering the first vertex only; the model stands at (0, 0).
    gLightingSystem->addLight(Position(0, Vector2(100, 0)), kRed, 20.0f, Light::kPoint);
    // Vertex 0 stands at the light's centre and vertex 1 is 600 away, far beyond its radius of 20.
    // The model's own place is 100 away, so the Origin rows are dark even though vertex 0 is lit.
    setPositions({Vector3(100, 0, 0), Vector3(-500, 0, 0)});
    // One code colour for two vertices: the second has to fall back to white.
    b.codeColors = {Color(0, 1, 0).toPackedRGBA(0.5f)};
    LitEntity entity;
    entity.setLight(Color(0, 0, 1), 10);

    ColorGenData data;
    data.constant = Color(0.5f, 0.5f, 0.5f);
    data.wave.base = 0.5f;
    data.wave.amplitude = 0.5f;
    data.wave.phase = 0.25f;
    const PackedRGBAColor none;
    struct Case {
        const char* what;
        ColorGen gen;
        bool unlit;
        bool withEntity;
        bool constant;           // else per vertex
        Color expected;          // the constant, or vertex 0's colour
        PackedRGBAColor vertex1; // vertex 1's colour
    };
    // Unlit replaces the light with white, but a constant still multiplies it, so unlit
    // OriginAndConstant gives 0.5. The Saved rows find no saved colours and also start from white.
    const Case cases[] = {
        {"Identity", kColorGenIdentity, false, false, true, Color(1, 1, 1), none},
        {"Vertex", kColorGenVertex, false, false, false, kRed, Color(0, 0, 0).toPackedRGBA(0)},
        {"unlit Vertex", kColorGenVertex, true, false, false, Color(1, 1, 1), Color(1, 1, 1).toPackedRGBA(0)},
        {"VertexAndConstant", kColorGenVertexAndConstant, false, false, false, Color(0.5f, 0, 0),
         Color(0, 0, 0).toPackedRGBA(0)},
        {"Constant", kColorGenConstant, false, false, true, Color(0.5f, 0.5f, 0.5f), none},
        {"Origin: no light at the model", kColorGenOrigin, false, false, true, Color(0, 0, 0), none},
        {"unlit Origin", kColorGenOrigin, true, false, true, Color(1, 1, 1), none},
        {"unlit OriginAndConstant", kColorGenOriginAndConstant, true, false, true, Color(0.5f, 0.5f, 0.5f), none},
        {"Wave at the quarter phase", kColorGenWave, false, false, true, Color(1, 1, 1), none},
        {"CodeGenerated: a vertex without a code colour shows white", kColorGenCodeGenerated, false, false, false,
         Color(0, 1, 0), Color(1, 1, 1).toPackedRGBA(0)},
        {"EntityLight", kColorGenEntityLight, false, true, true, Color(0, 0, 1), none},
        {"EntityLight without an entity", kColorGenEntityLight, false, false, true, Color(1, 1, 1), none},
        {"unlit EntityLight", kColorGenEntityLight, true, true, true, Color(1, 1, 1), none},
        {"Saved before any stage saved", kColorGenSaved, false, false, false, Color(1, 1, 1),
         Color(1, 1, 1).toPackedRGBA(0)},
        {"SavedAndConstant before any stage saved", kColorGenSavedAndConstant, false, false, false,
         Color(0.5f, 0.5f, 0.5f), Color(0.5f, 0.5f, 0.5f).toPackedRGBA(0)},
        {"Sphere without better lighting: the model's place", kColorGenSphere, true, true, true, Color(1, 1, 1), none},
        {"unlit out-of-range generator", static_cast<ColorGen>(99), true, false, true, Color(1, 1, 1), none},
    };
    for (const Case& c : cases) {
        b.colors.clear();
        // Colours saved by an earlier row would otherwise feed the Saved rows.
        b.savedColors.clear();
        // No row expects this grey, so a constant generator that fails to write its result is
        // caught.
        b.constantColor = Color(0.25f, 0.25f, 0.25f);
        b.entity = c.withEntity ? &entity : nullptr;
        // Each row passes the same constant mode. It is the generator that decides whether an
        // array appears: Vertex fills one here all the same.
        graphics->generateStageColors(kStageColorConstantRGB, c.gen, data, nullptr, c.unlit, false);
        if (c.constant) {
            EXPECT_TRUE(b.colors.empty()) << c.what;
            EXPECT_NEAR(b.constantColor.r, c.expected.r, 1e-3f) << c.what;
            EXPECT_NEAR(b.constantColor.g, c.expected.g, 1e-3f) << c.what;
            EXPECT_NEAR(b.constantColor.b, c.expected.b, 1e-3f) << c.what;
            continue;
        }
        ASSERT_EQ(b.colors.size(), 2u) << c.what;
        // Code colours bring their own alpha, 0.5 for vertex 0. The other generators leave alpha
        // at 0 in the entries they write.
        const bool code = c.gen == kColorGenCodeGenerated;
        EXPECT_EQ(bytes(b.colors[0]), bytes(c.expected.toPackedRGBA(code ? 0.5f : 0.0f))) << c.what;
        EXPECT_EQ(bytes(b.colors[1]), bytes(c.vertex1)) << c.what;
    }
    // The batch outlives the local entity, so the pointer must not stay behind.
    b.entity = nullptr;
}

TEST_F(GeneratorTest, ConstantsSpreadInVertexModesAndSameAsPreviousKeepsTheArray)
{
    VertexBatch& b = graphics->getBatch();
    graphics->bindShader(&makeShader(1));
    setPositions({Vector3(), Vector3(), Vector3()});
    ColorGenData data;
    data.constant = Color(0.2f, 0.4f, 0.6f);
    // The same generator that gave a single constant in the table above fills the array here,
    // because the mode asks for a colour per vertex.
    graphics->generateStageColors(kStageColorVertexRGB, kColorGenConstant, data, nullptr, false, false);
    ASSERT_EQ(b.colors.size(), 3u);
    for (const PackedRGBAColor& c : b.colors)
        EXPECT_EQ(bytes(c), bytes(data.constant.toPackedRGBA(0.0f)));
    // The constant turns white before the second call. If SameAsPreviousStage evaluated anything,
    // the white would show in the array or in the constant.
    data.constant = Color(1, 1, 1);
    graphics->generateStageColors(kStageColorVertexRGB, kColorGenSameAsPreviousStage, data, nullptr, false, false);
    EXPECT_EQ(bytes(b.colors[2]), bytes(Color(0.2f, 0.4f, 0.6f).toPackedRGBA(0.0f)));
    EXPECT_FLOAT_EQ(b.constantColor.g, 0.4f);
}

TEST_F(GeneratorTest, LitPointsGoThroughTheModelTransformAndSavedColoursServeLaterStages)
{
    VertexBatch& b = graphics->getBatch();
    graphics->bindShader(&makeShader(2));
    gLightingSystem->addLight(Position(0, Vector2(110, 0)), kRed, 5.0f, Light::kPoint);
    // A quarter turn: the rotation's rows are the turned axes; applied transposed,
    // the model's (0, 10) lands on (10, 0), and the model stands at (100, 0).
    Matrix3x3 turn;
    turn.setFromAngles(90.0f, 0.0f, 0.0f);
    const Vector3 local = turn.transform(Vector3(10, 0, 0));
    // The model's offset brings the turned point to (110, 0), the centre of a light whose radius
    // is 5, so it is lit only if both the rotation and the offset are applied.
    graphics->setBatchModelTransform(Vector3(100, 0, 0), turn, true);
    setPositions({local});
    ColorGenData data;
    data.constant = Color(0.5f, 1, 1);
    // The last argument asks for the light to be saved. The saving happens before the tint: red
    // 1.0 is kept, while the stage itself shows 1.0 x 0.5.
    graphics->generateStageColors(kStageColorVertexRGB, kColorGenVertexAndConstant, data, nullptr, false, true);
    EXPECT_EQ(bytes(b.colors[0]), bytes(Color(0.5f, 0, 0).toPackedRGBA(0)));
    ASSERT_EQ(b.savedColors.size(), 1u);
    EXPECT_FLOAT_EQ(b.savedColors[0].r, 1.0f) << "the saved colour is the light alone";
    // The result is 0.5 again and not 0.25, because the saved colour carries no tint from the
    // first stage.
    graphics->generateStageColors(kStageColorVertexRGBA, kColorGenSavedAndConstant, data, nullptr, false, false);
    EXPECT_EQ(bytes(b.colors[0]), bytes(Color(0.5f, 0, 0).toPackedRGBA(0)));

    // Without the rotation the point lands about 14 from the light, outside its radius of 5, so
    // the vertex goes black.
    graphics->setBatchModelTransform(Vector3(100, 0, 0), turn, false);
    graphics->generateStageColors(kStageColorVertexRGB, kColorGenVertex, data, nullptr, false, false);
    EXPECT_EQ(bytes(b.colors[0]), bytes(Color(0, 0, 0).toPackedRGBA(0))) << "without the flag the point is unturned";
}

// Each alpha generator in the two modes with alpha; the modes without alpha leave the array.
TEST_F(GeneratorTest, AlphaGeneratorsAsATable)
{
    VertexBatch& b = graphics->getBatch();
    graphics->bindShader(&makeShader(3));
    setPositions({Vector3(), Vector3(), Vector3()});
    // Alphas 0.2 and 0.4 become bytes 51 and 102. The third vertex has no code colour and shows
    // the fallback.
    b.codeColors = {Color(0, 0, 0).toPackedRGBA(0.2f), Color(0, 0, 0).toPackedRGBA(0.4f)};
    // Two bytes for three vertices: the missing one must read as 0, not as whatever lies past the
    // end.
    b.stageAlphas[2] = {10, 20};
    CountingSurface half;
    // 0.5 x 255 = 127.5 rounds up to 128, the byte expected where the surface's alpha stands
    // alone.
    half.alpha = 0.5f;
    WaveForm wave;
    wave.base = 0.5f;
    wave.amplitude = 0.5f;
    wave.phase = 0.75f;
    struct Case {
        const char* what;
        StageColorMode mode;
        AlphaGen gen;
        const RenderSurface* surface;
        int stage;
        std::vector<int> alphas; // per vertex; empty: none written
        float constant;          // the constant alpha, -1 for none
    };
    // The surface's alpha multiplies a constant (0.3 x 0.5 = 0.15) but leaves code alphas as they
    // are: 51 and 102 are the same with and without the half surface. Without a surface, 0.3 x 255
    // = 76.5 rounds to 77.
    const Case cases[] = {
        {"Identity under a half surface", kStageColorVertexRGBA, kAlphaGenIdentity, &half, 0, {128, 128, 128}, 0.5f},
        {"Identity without a surface", kStageColorConstantRGBA, kAlphaGenIdentity, nullptr, 0, {}, 1.0f},
        {"Constant 0.3 under a half surface", kStageColorConstantRGBA, kAlphaGenConstant, &half, 0, {}, 0.15f},
        {"Constant rounds to the nearest byte",
         kStageColorVertexRGBA,
         kAlphaGenConstant,
         nullptr,
         0,
         {77, 77, 77},
         0.3f},
        {"Wave at the three-quarter phase", kStageColorVertexRGBA, kAlphaGenWave, nullptr, 0, {0, 0, 0}, 0.0f},
        {"CodeGenerated: the vertices that have one; the rest the surface's",
         kStageColorVertexRGBA,
         kAlphaGenCodeGenerated,
         &half,
         0,
         {51, 102, 128},
         -1},
        {"CodeGenerated without a surface: the rest whole",
         kStageColorVertexRGBA,
         kAlphaGenCodeGenerated,
         nullptr,
         0,
         {51, 102, 255},
         -1},
        {"StageGenerated reads array 2; a missing byte reads 0",
         kStageColorVertexRGBA,
         kAlphaGenStageGenerated,
         nullptr,
         2,
         {10, 20, 0},
         -1},
        {"StageGenerated from the tenth stage on shows whole",
         kStageColorVertexRGBA,
         kAlphaGenStageGenerated,
         nullptr,
         9,
         {255, 255, 255},
         -1},
        {"no alpha in VertexRGB", kStageColorVertexRGB, kAlphaGenConstant, nullptr, 0, {99, 99, 99}, -1},
    };
    for (const Case& c : cases) {
        // Alpha byte 99 and the constant -1 are markers. A row that expects one of them back shows
        // that the call left that field alone.
        b.colors.assign(3, Color(0, 0, 0).toPackedRGBA(99.0f / 255.0f));
        b.constantAlpha = -1.0f;
        graphics->generateStageAlphas(c.mode, c.gen, 0.3f, wave, c.surface, c.stage);
        std::vector<int> alphas;
        for (const PackedRGBAColor& p : b.colors)
            alphas.push_back(p.alpha());
        // Rows with an empty list do not check the array at all; for them only the constant is
        // compared.
        if (!c.alphas.empty()) {
            EXPECT_EQ(alphas, c.alphas) << c.what;
        }
        EXPECT_NEAR(b.constantAlpha, c.constant, 1e-4f) << c.what;
    }
}

class Entity : public GeneratorTest {
protected:
    // The cube the test sets, kept as computed this frame.
    void setCube(LitEntity& e, const Color (&cube)[6])
    {
        for (int k = 0; k < 6; ++k)
            e.lightCube[k] = cube[k];
        // The stamp makes the renderer take the cube as already made in this frame. With an older
        // number it would compute one from the lights and overwrite the test's colours.
        e.lightCubeFrame = graphics->getFrameNumber();
    }
};

TEST_F(Entity, NormalsPickTheirCubeFaces)
{
    set("r_betterLighting", "1");
    LitEntity entity;
    // Six different reds let the result tell which face was read. In index order the faces are
    // right, left, front, back, top and bottom.
    const Color cube[6] = {Color(0.1f, 0, 0), Color(0.2f, 0, 0), Color(0.3f, 0, 0),
                           Color(0.4f, 0, 0), Color(0.5f, 0, 0), Color(0.6f, 0, 0)};
    setCube(entity, cube);
    graphics->bindShader(&makeShader(1));
    graphics->setBatchEntity(&entity);
    VertexBatch& b = graphics->getBatch();
    setPositions({Vector3(), Vector3(), Vector3(), Vector3(), Vector3()});
    b.normals = {Vector3(0, 0, 1), Vector3(0, -1, 0), Vector3(0.6f, 0.8f, 0), Vector3(-1, 0, 0), Vector3(0, 0, -1)};
    struct Case {
        const char* what;
        float red;
    };
    // Faces are weighted by the normal's components themselves, not their squares: 0.6 x 0.3 + 0.8
    // x 0.2 = 0.34. The sign of each component picks the face, and a component of 0 adds nothing.
    const Case expected[] = {{"(0, 0, 1): top", 0.5f},
                             {"(0, -1, 0): right", 0.1f},
                             {"(0.6, 0.8, 0): 0.6 front + 0.8 left", 0.6f * 0.3f + 0.8f * 0.2f},
                             {"(-1, 0, 0): back", 0.4f},
                             {"(0, 0, -1): bottom", 0.6f}};
    ColorGenData data;
    graphics->generateStageColors(kStageColorVertexRGB, kColorGenSphere, data, nullptr, false, false);
    ASSERT_EQ(b.colors.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // Cube colours are cut down to bytes, not rounded: 0.5 x 255 = 127.5 gives 127.
        EXPECT_EQ(b.colors[i].red(), static_cast<int>(expected[i].red * 255.0f)) << expected[i].what;
        EXPECT_EQ(b.colors[i].alpha(), 0) << expected[i].what;
    }

    data.constant = Color(0.5f, 1, 1);
    graphics->generateStageColors(kStageColorVertexRGB, kColorGenSphereAndConstant, data, nullptr, false, false);
    EXPECT_EQ(b.colors[0].red(), static_cast<int>(0.25f * 255.0f)) << "tinted";
    // The tint must go into the vertex colours only. Written into the cube, it would be applied
    // again by the next surface that uses the cube in this frame.
    EXPECT_FLOAT_EQ(entity.lightCube[4].r, 0.5f) << "the cube itself keeps its colours";
}

TEST_F(Entity, ACubeOfNearEqualColoursFillsEveryVertexWithTheFirst)
{
    set("r_betterLighting", "1");
    LitEntity entity;
    // The channels differ from the first face by at most 0.009, close enough for the faces to
    // count as one colour.
    const Color cube[6] = {Color(0.5f, 0.5f, 0.5f),   Color(0.505f, 0.5f, 0.5f), Color(0.5f, 0.495f, 0.5f),
                           Color(0.5f, 0.5f, 0.509f), Color(0.5f, 0.5f, 0.5f),   Color(0.5f, 0.5f, 0.5f)};
    setCube(entity, cube);
    graphics->bindShader(&makeShader(1));
    graphics->setBatchEntity(&entity);
    setPositions({Vector3(), Vector3()});
    // Looking up faces would give black for the zero normal, so the first face's colour on both
    // vertices shows that the normals were not used.
    graphics->getBatch().normals = {Vector3(0, 0, 0), Vector3(0, 0, -1)};
    graphics->computeModelLighting(false, false, Color());
    for (const PackedRGBAColor& c : colors())
        EXPECT_EQ(bytes(c), bytes(Color(0.5f, 0.5f, 0.5f).toPackedRGBA(0)));
}

TEST_F(Entity, TheCubeIsMadeOncePerFrameFromTheLinkedEntityOrFullBright)
{
    set("r_betterLighting", "1");
    LitEntity bearer;
    bearer.setPosition(Position(0, Vector2(0, 0)));
    bearer.setDirection(2); // facing +x
    LitEntity weapon;
    weapon.linked = &bearer;
    // The weapon stands thousands of units outside the light's radius of 50. Lighting it at its
    // own place would give black, so red can only come from the bearer.
    weapon.setPosition(Position(0, Vector2(5000, 5000)));
    gLightingSystem->addLight(Position(0, Vector2(0, 0)), kRed, 50.0f, Light::kPoint);
    graphics->bindShader(&makeShader(1));
    graphics->setBatchEntity(&weapon);
    setPositions({Vector3()});
    graphics->getBatch().normals = {Vector3(1, 0, 0)};

    // Three surfaces of the model in one frame: the cube is made once, at the bearer.
    graphics->computeModelLighting(false, false, Color());
    EXPECT_EQ(weapon.lightCubeFrame, -1) << "the weapon's own cube is not used";
    EXPECT_EQ(bearer.lightCubeFrame, graphics->getFrameNumber());
    EXPECT_FLOAT_EQ(bearer.lightCube[2].r, 1.0f) << "the light on the bearer shines from its front";
    // With the lights gone, a cube made again would be black. Red after two more calls shows that
    // the stored cube was used.
    gLightingSystem->clearLights();
    graphics->computeModelLighting(false, false, Color());
    graphics->computeModelLighting(false, false, Color());
    EXPECT_EQ(colors()[0].red(), 255) << "the second and third surfaces take the frame's cube";

    // A new frame makes it again; full bright is white.
    bearer.lightCubeFrame = graphics->getFrameNumber() - 1;
    // The lights are still cleared, so white can only come from the full-bright argument. It fills
    // all six faces of the stored cube, not just the one this normal picks.
    graphics->computeModelLighting(true, false, Color());
    EXPECT_EQ(bytes(colors()[0]), bytes(Color(1, 1, 1).toPackedRGBA(0)));
    for (const Color& c : bearer.lightCube)
        EXPECT_EQ(c, Color(1, 1, 1));
}

TEST_F(Entity, AnEntityWithoutTheRenderersFaceIsLitAtTheModelsPlace)
{
    set("r_betterLighting", "1");
    // A bare EntityBase has no light cube to store a result in, so the sphere generator has to
    // work without one.
    EntityBase plain;
    gLightingSystem->addLight(Position(0, Vector2(30, 0)), kRed, 10.0f, Light::kPoint);
    graphics->bindShader(&makeShader(1));
    graphics->setBatchEntity(&plain);
    Matrix3x3 identity;
    identity.setFromAngles(0, 0, 0);
    graphics->setBatchModelTransform(Vector3(30, 0, 0), identity, true);
    setPositions({Vector3()});
    ColorGenData data;
    // Even with better lighting on, the result is a single constant: the light at (30, 0), where
    // the model stands, and no array.
    graphics->generateStageColors(kStageColorConstantRGB, kColorGenSphere, data, nullptr, false, false);
    EXPECT_TRUE(colors().empty());
    EXPECT_EQ(graphics->getBatch().constantColor, kRed);
}

TEST_F(GeneratorTest, AStagesModeIsRecomputedUnderATranslucentSurfaceAndForTheSphereGenerators)
{
    ShaderStage stage;
    setGenerators(stage, kColorGenIdentity, kAlphaGenIdentity);
    EXPECT_EQ(graphics->getBatchStageColorMode(stage), kStageColorConstantRGB);
    CountingSurface half;
    half.alpha = 0.5f;
    // The mode is derived from the batch's current surface. Half alpha has to reach GL, so RGB
    // becomes RGBA although the stage's own generators are both Identity.
    graphics->getBatch().surface = &half;
    EXPECT_EQ(graphics->getBatchStageColorMode(stage), kStageColorConstantRGBA);
    // The surface is a local variable, and the checks below need the mode without one.
    graphics->getBatch().surface = nullptr;

    setGenerators(stage, kColorGenSphere, kAlphaGenIdentity);
    EXPECT_EQ(graphics->getBatchStageColorMode(stage), kStageColorConstantRGB);
    set("r_betterLighting", "1");
    EXPECT_EQ(graphics->getBatchStageColorMode(stage), kStageColorVertexRGB)
        << "follows r_betterLighting, not the mode it was built with";
    // Asking for the batch's mode does not write it back to the stage, so the stored mode can
    // differ from the one in use.
    EXPECT_EQ(stage.colorMode, kStageColorConstantRGB);
}

} // namespace
