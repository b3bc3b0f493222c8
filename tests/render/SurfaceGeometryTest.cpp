// The flat builders of the batch and the 2D operations that need no picture:
// where quads and triangles land in the arrays, the screen mapping, what
// bindShader empties, immediate-mode quads through the recording table, and
// images of a handle without a shader, and the ground quads of tiles and blended tiles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/world/Level.h"
#include "tests/render/BatchFixture.h"

namespace {

using Calls = std::vector<std::string>;
using Indices = std::vector<int>;

// Pins down the exact numbers that the quad and triangle builders leave in the vertex batch, and
// the GL calls of those that draw at once. A batch test binds a shader, which empties the arrays,
// often adds some quads so that the new geometry does not begin at vertex 0, calls one builder and
// reads the batch back. New indices must count from the vertices already there, and the arrays for
// colours, coordinates and normals must stay in step with the positions. The immediate-mode quads
// bypass the batch and are read from the recorded lines.
TEST_F(BatchTest, TheScreenMapsOntoTheDeviceSquare)
{
    struct Case {
        float x, y, dx, dy;
    };
    // Screen points run from 0 to 640 and 0 to 480 with y down, device points from -1 to 1 with y
    // up: x / 320 - 1 and 1 - y / 240. For (160, 360) that is 0.5 - 1 = -0.5 and 1 - 1.5 = -0.5.
    for (const Case& c :
         {Case{0, 0, -1, 1}, Case{640, 480, 1, -1}, Case{320, 240, 0, 0}, Case{160, 360, -0.5f, -0.5f}}) {
        const Vector2 d = GraphicsSystem::screenToDevice(c.x, c.y);
        EXPECT_FLOAT_EQ(d.x, c.dx) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(d.y, c.dy) << c.x << ", " << c.y;
    }
}

TEST_F(BatchTest, AVertexQuadAppendsBCDAAfterWhatTheBatchHolds)
{
    graphics->bindShader(&makeShader(1));
    // Two quads leave 8 vertices and 12 indices, so the new quad's vertices begin at 8 and its
    // indices at place 12.
    addQuads(2);
    // Position, coordinates and colour differ from vertex to vertex, so a corner stored in the
    // wrong place cannot go unnoticed.
    const Vertex a(Vector3(1, 0, 0), 0.1f, 0.2f, Color(1, 0, 0), 1.0f);
    const Vertex b(Vector3(2, 0, 0), 0.3f, 0.4f, Color(0, 1, 0), 0.5f);
    const Vertex c(Vector3(3, 0, 0), 0.5f, 0.6f, Color(0, 0, 1), 1.0f);
    const Vertex d(Vector3(4, 0, 0), 0.7f, 0.8f, Color(1, 1, 1), 0.0f);
    graphics->generateQuad(a, b, c, d);
    const VertexBatch& v = graphics->getBatch();
    // The pattern 0 2 1, 0 3 2 with 8 added. As the vertices are stored as b, c, d, a, the
    // triangles are b d c and b a d.
    EXPECT_EQ(Indices(v.indices.begin() + 12, v.indices.end()), (Indices{8, 10, 9, 8, 11, 10}));
    ASSERT_EQ(v.positions.size(), 12u);
    EXPECT_EQ(v.positions[8], b.position);
    EXPECT_EQ(v.positions[9], c.position);
    EXPECT_EQ(v.positions[10], d.position);
    EXPECT_EQ(v.positions[11], a.position);
    EXPECT_FLOAT_EQ(v.texCoords[8].v, 0.4f);
    EXPECT_FLOAT_EQ(v.texCoords[11].u, 0.1f);
    // Colours become bytes by cutting, not rounding: 0.5 * 255 = 127.5 gives 127.
    EXPECT_EQ(bytes(v.codeColors[8]), (std::vector<int>{0, 255, 0, 127}));
    EXPECT_EQ(bytes(v.codeColors[10]), (std::vector<int>{255, 255, 255, 0}));
}

TEST_F(BatchTest, AScreenQuadCoversItsRectangleWithTheWholeTexture)
{
    graphics->bindShader(&makeShader(1));
    // The rectangle is the left half of the screen at full height: x 320 maps to device 0 and y
    // 480 to -1.
    graphics->addScreenQuad(Vector2(0, 0), Vector2(320, 480), Color(1, 0.5f, 0), 0.25f);
    const VertexBatch& v = graphics->getBatch();
    EXPECT_EQ(Indices(v.indices.begin(), v.indices.end()), (Indices{0, 2, 1, 0, 3, 2}));
    // b, c, d, a: top-left, top-right, bottom-right, bottom-left.
    const Vector3 corners[4] = {Vector3(-1, 1, 0), Vector3(0, 1, 0), Vector3(0, -1, 0), Vector3(-1, -1, 0)};
    const TexCoords coords[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(v.positions[i], corners[i]) << i;
        EXPECT_EQ(v.texCoords[i].u, coords[i].u) << i;
        EXPECT_EQ(v.texCoords[i].v, coords[i].v) << i;
        // Alpha 0.25 gives 63.75, cut to 63, and the green of 0.5 gives 127.
        EXPECT_EQ(bytes(v.codeColors[i]), (std::vector<int>{255, 127, 0, 63})) << i;
    }
    // The last four numbers are u and v for one corner, then u and v for the opposite one: 0, 0
    // and 2, 3. Values above 1 go through unchanged, so the texture repeats.
    graphics->addScreenQuadUV(Vector2(0, 0), Vector2(640, 240), Color(1, 1, 1), 1.0f, 0.0f, 0.0f, 2.0f, 3.0f);
    EXPECT_EQ(Indices(v.indices.begin() + 6, v.indices.end()), (Indices{4, 6, 5, 4, 7, 6}));
    EXPECT_EQ(v.positions[4], Vector3(-1, 1, 0));
    EXPECT_EQ(v.texCoords[4].v, 3.0f) << "vb at the top";
    EXPECT_EQ(v.texCoords[6].u, 2.0f) << "ub at the right";
    EXPECT_EQ(v.texCoords[6].v, 0.0f);
}

TEST_F(BatchTest, AQuadsCoordinatesAndColoursStandAtItsVerticesAfterGeometryWithout)
{
    graphics->bindShader(&makeShader(1));
    // Two vertices of geometry that kept neither coordinates nor colours.
    setPositions({Vector3(), Vector3()});
    // The two vertices before have no colour or coordinate. The builder must first fill those
    // places, or the quad's first colour would land at vertex 0 while its position is at 2.
    graphics->addScreenQuad(Vector2(0, 0), Vector2(10, 10), Color(1, 0, 0), 1.0f);
    const VertexBatch& v = graphics->getBatch();
    // Two filled places and the quad's four.
    ASSERT_EQ(v.codeColors.size(), 6u);
    ASSERT_EQ(v.texCoords.size(), 6u);
    EXPECT_EQ(bytes(v.codeColors[1]), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(bytes(v.codeColors[2]), (std::vector<int>{255, 0, 0, 255})) << "the quad's first vertex";
    EXPECT_EQ(v.texCoords[2].v, 1.0f);
    EXPECT_EQ(Indices(v.indices.begin(), v.indices.end()), (Indices{2, 4, 3, 2, 5, 4}));
}

TEST_F(BatchTest, AScreenTriangleWritesFirstThirdSecond)
{
    graphics->bindShader(&makeShader(1));
    addQuads(1);
    // The z of 9 is there to show that it is dropped: screen geometry is written at z 0.
    graphics->addScreenTriangle(Vertex(Vector3(0, 0, 9), 0, 0, Color(1, 1, 1), 1),
                                Vertex(Vector3(640, 0, 9), 1, 0, Color(1, 1, 1), 1),
                                Vertex(Vector3(320, 480, 9), 0.5f, 1, Color(1, 0, 0), 0.5f));
    const VertexBatch& v = graphics->getBatch();
    // The vertices are stored in the order given, and the indices visit them as first, third,
    // second, which turns the winding round. Vertex 5 is therefore still the second point, (640,
    // 0), and 6 the third, (320, 480).
    EXPECT_EQ(Indices(v.indices.begin() + 6, v.indices.end()), (Indices{4, 6, 5}));
    EXPECT_EQ(v.positions[5], Vector3(1, 1, 0)) << "screen points, z 0";
    EXPECT_EQ(v.positions[6], Vector3(0, -1, 0));
    EXPECT_EQ(bytes(v.codeColors[6]), (std::vector<int>{255, 0, 0, 127}));
}

TEST_F(BatchTest, BindShaderEmptiesTheBatchAndTheNewShadersStageAlphas)
{
    Shader& two = makeShader(2);
    graphics->bindShader(&two);
    addQuads(1);
    VertexBatch& v = graphics->getBatch();
    // Every stage array is filled, also those past the two stages of this shader, to show how far
    // the emptying reaches.
    for (auto& alphas : v.stageAlphas)
        alphas = {1, 2, 3};
    v.normals.resize(4);
    v.savedColors.resize(4);
    v.colors.resize(4);
    Matrix3x3 turn;
    turn.setFromAngles(30, 0, 0);
    graphics->setBatchModelTransform(Vector3(1, 2, 3), turn, true);
    LitEntity entity;
    graphics->setBatchEntity(&entity);
    graphics->setBatchShaderTime(4.0f);

    // The same shader is bound again on purpose: binding empties the batch even when the shader
    // does not change.
    graphics->bindShader(&two);
    EXPECT_TRUE(v.indices.empty() && v.positions.empty() && v.normals.empty() && v.texCoords.empty() &&
                v.colors.empty() && v.savedColors.empty() && v.codeColors.empty());
    EXPECT_TRUE(v.stageAlphas[0].empty() && v.stageAlphas[1].empty());
    // Code that reads these arrays has to stop at the bound shader's number of stages, because
    // what lies beyond can be left from an earlier batch.
    EXPECT_EQ(v.stageAlphas[2].size(), 3u) << "beyond the shader's stages they stay";
    EXPECT_EQ(v.modelPosition, Vector3());
    EXPECT_FALSE(v.modelTransform);
    // The old rotation does no harm as long as modelTransform, now false, is looked at before it.
    EXPECT_EQ(v.modelRotation.m[0][1], turn.m[0][1]) << "the rotation is left as it was";
    EXPECT_EQ(v.entity, nullptr);
    EXPECT_EQ(v.shaderTime, 0.0f);
    EXPECT_EQ(v.shader, &two);
}

TEST_F(BatchTest, ColouredQuadsCarryAlphaOnlyBelowOneTexturedOnesUnlessExactlyOne)
{
    const GLEntryPoints& gl = graphics->getGL();
    // The quad builders send vertices only, without begin and end, so the caller has to open and
    // close the primitive around them.
    gl.begin(GL_TRIANGLES);
    // The corners are coloured top-left, top-right, bottom-right, bottom-left. The two triangles
    // share the edge from top-left to bottom-right, so these two corners are sent twice, making
    // six vertices.
    graphics->emitColoredQuad(Vector3(0, 0, 0), Vector3(1, 2, 0), Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1),
                              Color(1, 1, 1), 1.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    gl.end();
    // clang-format off
    const Calls opaque = {
        "begin 0x4",
        "color3f 1 0 0", "texCoord2f 0 1", "vertex3f 0 2 0",
        "color3f 0 1 0", "texCoord2f 1 1", "vertex3f 1 2 0",
        "color3f 0 0 1", "texCoord2f 1 0", "vertex3f 1 0 0",
        "color3f 1 0 0", "texCoord2f 0 1", "vertex3f 0 2 0",
        "color3f 0 0 1", "texCoord2f 1 0", "vertex3f 1 0 0",
        "color3f 1 1 1", "texCoord2f 0 0", "vertex3f 0 0 0",
        "end",
    };
    // clang-format on
    EXPECT_EQ(recording::calls(), opaque);
    recording::calls().clear();
    graphics->emitColoredQuad(Vector3(0, 0, 0), Vector3(1, 1, 0), Color(1, 1, 1), Color(1, 1, 1), Color(1, 1, 1),
                              Color(1, 1, 1), 0.5f, 0, 0, 1, 1);
    // This builder sends a colour before each of its six vertices, as the corners may differ.
    EXPECT_EQ(callsStartingWith("color4f 1 1 1 0.5").size(), 6u);
    EXPECT_TRUE(callsStartingWith("color3f").empty());

    const TexCoords t[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    struct Case {
        float alpha;
        const char* colour;
    };
    // The textured quad picks color3f for an alpha of exactly 1. An alpha of 1.5 goes out as
    // color4f and is not clamped on the way.
    for (const Case& c :
         {Case{1.0f, "color3f 1 1 1"}, Case{1.5f, "color4f 1 1 1 1.5"}, Case{0.0f, "color4f 1 1 1 0"}}) {
        recording::calls().clear();
        graphics->emitTexturedQuad(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0),
                                   Color(1, 1, 1), c.alpha, t[0], t[1], t[2], t[3]);
        // One colour for the whole quad, then a coordinate and a position for each of six
        // vertices: 1 + 6 * 2 = 13.
        ASSERT_EQ(recording::calls().size(), 13u);
        EXPECT_EQ(recording::calls()[0], c.colour);
        // With the corners called a, b, c, d in argument order, the triangles are a b d and b c d,
        // which share the edge from b to d.
        EXPECT_EQ(callsStartingWith("vertex3f"), (Calls{"vertex3f 0 0 0", "vertex3f 1 0 0", "vertex3f 0 1 0",
                                                        "vertex3f 1 0 0", "vertex3f 1 1 0", "vertex3f 0 1 0"}));
    }
}

TEST_F(BatchTest, AnImageOfAHandleWithoutAShaderDrawsNothingAndKeepsTheBatch)
{
    Shader& shader = makeShader(1);
    graphics->bindShader(&shader);
    // The batch is given something to lose: an image that flushed or rebound before it looked at
    // its handle would empty these 12 indices or record a draw.
    addQuads(2);
    const ResourceHandle none;
    graphics->drawImage(none, 0, 0, 100, 100, Color(1, 1, 1), 1.0f, false, false, false, false);
    EXPECT_EQ(recording::calls(), Calls{});
    EXPECT_EQ(graphics->getBatch().indices.size(), 12u);
    EXPECT_EQ(graphics->getBatch().shader, &shader);
    const Vector2 tiling = graphics->computeTiling(Vector2(100, 50), none, true);
    EXPECT_EQ(tiling, Vector2()) << "no texture, no repeats";
    // -1 means no texture; 0 would not do as a mark, since it is GL's default texture.
    EXPECT_EQ(graphics->getShaderTextureId(none), -1);
}

} // namespace

namespace {

TEST_F(BatchTest, ATileQuadAfterEightVerticesWritesItsCornersAndSixIndices)
{
    graphics->bindShader(&makeShader(1));
    addQuads(2);
    // The quad's lower and upper corners are given, and the new vertices begin at 8 after the two
    // quads. This call asks for both normals and colours, the one further down for neither.
    graphics->addTileQuad(Vector3(0, 0, 0), Vector3(32, 64, 0), true, true, Color(1, 0, 0), 0.5f);
    const VertexBatch& v = graphics->getBatch();
    EXPECT_EQ(Indices(v.indices.begin() + 12, v.indices.end()), (Indices{8, 10, 9, 8, 11, 10}));
    ASSERT_EQ(v.positions.size(), 12u);
    // q0 (l.x, h.y), q1 (h.x, h.y), q2 (h.x, l.y), q3 (l.x, l.y).
    EXPECT_EQ(v.positions[8], Vector3(0, 64, 0));
    EXPECT_EQ(v.positions[9], Vector3(32, 64, 0));
    EXPECT_EQ(v.positions[10], Vector3(32, 0, 0));
    EXPECT_EQ(v.positions[11], Vector3(0, 0, 0));
    // V is 1 on the side with the larger y, and u grows with x.
    EXPECT_FLOAT_EQ(v.texCoords[8].v, 1.0f);
    EXPECT_FLOAT_EQ(v.texCoords[10].u, 1.0f);
    EXPECT_FLOAT_EQ(v.texCoords[11].u, 0.0f);
    ASSERT_EQ(v.normals.size(), 12u) << "kept: the quads before get room, the tile its normals";
    EXPECT_EQ(v.normals[9], Vector3(0, 0, 1));
    ASSERT_EQ(v.codeColors.size(), 12u);
    EXPECT_EQ(bytes(v.codeColors[11]), (std::vector<int>{255, 0, 0, 127}));

    // A tile without normals and colours leaves these arrays shorter than the positions, 12
    // against 16. The next builder that writes them has to fill the gap first.
    graphics->addTileQuad(Vector3(0, 0, 0), Vector3(1, 1, 0), false, false, Color(1, 1, 1), 1.0f);
    EXPECT_EQ(v.positions.size(), 16u);
    EXPECT_EQ(v.normals.size(), 12u) << "no normals unless kept";
    EXPECT_EQ(v.codeColors.size(), 12u) << "no colours unless asked";
}

TEST_F(BatchTest, BlendedCornersLandInTheStageAlphaArraysOfTheBoundShader)
{
    // The number of stages matters: the bound shader, not the tile, decides how many stage arrays
    // are written.
    graphics->bindShader(&makeShader(3));
    addQuads(1);
    Tile tile;
    // q0 .. q3, one byte for each of the shader's three stages.
    tile.cornerWeights[0] = {255, 10, 20};
    tile.cornerWeights[1] = {255, 11, 21};
    // Corner q2 has one byte less than the others, so nothing is given for the third stage there.
    tile.cornerWeights[2] = {255, 12};
    tile.cornerWeights[3] = {255, 13, 23};
    graphics->addBlendedTileQuad(Vector3(0, 0, 0), Vector3(32, 32, 0), tile, false);
    const VertexBatch& v = graphics->getBatch();
    ASSERT_EQ(v.positions.size(), 8u);
    EXPECT_EQ(v.positions[4], Vector3(0, 32, 0));
    EXPECT_TRUE(v.codeColors.size() <= 4u) << "a blended tile gives no colours";
    // The tile stores its bytes by corner and the batch by stage: byte k of corner i goes to
    // stageAlphas[k][4 + i]. The four leading zeros stand for the quad added before, which has no
    // stage alphas. The 20, 21, 0, 23 of the last row show the missing byte of q2.
    const std::vector<int> expected[3] = {
        {0, 0, 0, 0, 255, 255, 255, 255}, {0, 0, 0, 0, 10, 11, 12, 13}, {0, 0, 0, 0, 20, 21, 0, 23}};
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(std::vector<int>(v.stageAlphas[k].begin(), v.stageAlphas[k].end()), expected[k])
            << "stage " << k << " (a corner without a byte for it reads 0)";
    EXPECT_TRUE(v.stageAlphas[3].empty()) << "only the shader's stages";
}

} // namespace
