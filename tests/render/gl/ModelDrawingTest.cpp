// Models in the frame's queue on the real graphics system, with the GL calls
// of the flushes recorded: the surfaces and keys an instance queues by its
// alpha, shadow and mask, the pose blended between frames and shared by an
// instance's passes, the weights, the scale, the bone-count line said once,
// the geometry kept for static models, 4,097 instances each drawn in its own
// place, and the level objects fading out of the player's way.
#include <string>
#include <vector>

#include "game/defs/EntityBase.h"
#include "game/world/Level.h"
#include "render/RenderEntity.h"
#include "render/RenderSurface.h"
#include "render/model/ModelResource.h"
#include "render/textures/TextureResource.h"
#include "tests/render/RecordingGL.h"
#include "tests/render/gl/BatchGLFixture.h"
#include "tests/support/ReportCapture.h"
#include "tools/modelgen/ModelWriter.h"

namespace {

// A pose with no turn, since (0, 0, 0, 1) is the identity quaternion, so a bone differs from its
// parent by the offset alone. Expected vertex positions can then be had by adding offsets along
// the chain.
MdaPose poseAt(float x, float y, float z)
{
    MdaPose pose;
    pose.rotation = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    pose.position = Vector3(x, y, z);
    return pose;
}

// A player the test places, with its screen as the identity of x and y.
class PlacedPlayer : public RenderClient {
public:
    // Null until a test sets the field. The field may also be cleared midway, as the in-way test
    // does to ask the same question without a player.
    EntityBase* getPlayerEntity() const override { return player; }
    // Drops z and the level, so a box given in world x and y can be used unchanged as a box on the
    // screen.
    Vector2 worldToScreen3(const Position3& p) const override { return Vector2(p.x, p.y); }
    EntityBase* player = nullptr;
};

// Both bases in one object, so that an EntityBase pointer to it, which is all PlacedPlayer hands
// out, can still be cast across to RenderEntity.
class StandingEntity : public EntityBase, public RenderEntity {};

// The recorded calls that begin with the text.
std::vector<std::string> callsStartingWith(const std::string& prefix)
{
    // The matches keep the order in which they were recorded, which the tests rely on when they
    // read vertices in pairs. A line shorter than the prefix compares as unequal and is skipped.
    std::vector<std::string> out;
    for (const std::string& line : recording::calls())
        if (line.compare(0, prefix.size(), prefix) == 0)
            out.push_back(line);
    return out;
}

// Tests go through the helpers in order: makeModel writes and loads a small model, add queues an
// instance of it, and surface or drawn looks at the queue by index. Indexes count from the last
// clearRenderSurfaces, so a test that adds again without clearing must count the earlier entries
// too.
class ModelDrawingTest : public BatchGLTest {
protected:
    void SetUp() override
    {
        BatchGLTest::SetUp();
        const Position3 target(0, Vector3(0, 0, 0));
        // The camera looks at the origin, where add places an instance unless told otherwise.
        graphics->setCamera(target, Position3(0, graphics->getViewOffset()), 1.0f);
        // Starts each test with an empty queue, so the first surface added is entry 0.
        graphics->clearRenderSurfaces();
    }
    void TearDown() override
    {
        // The clients are locals of the test bodies and are already destroyed when this runs, so
        // the pointer has to go before the base takes the graphics down.
        graphics->setClient(nullptr);
        // Several tests end with the recording table still installed. It is taken out here so that
        // the base's teardown does not run through it.
        graphics->setGLEntryPoints(nullptr);
        BatchGLTest::TearDown();
    }

    // A model "Models/Test/<name>.mdl" of a chain of bones: bone 0 at the
    // origin, each further bone 10 x 2^f above its parent in frame f; one vertex per bone weighted on it alone, and one
    // more halfway between bones 0 and 1. surfaces mesh surfaces, each of every vertex.
    ResourceHandle makeModel(const std::string& name, int bones, int animationBones, int frames = 3, int surfaces = 1,
                             const std::string& extra = "")
    {
        SkeletonDesc skeleton;
        // Each bone names the one before it as its parent. Bone 0 gets -1, which makes it the
        // root.
        for (int i = 0; i < bones; ++i)
            skeleton.bones.push_back({"b" + std::to_string(i), i - 1});
        MeshDesc mesh;
        // Weight i belongs wholly to bone i, with no offset, so vertex i lands exactly on its
        // bone.
        for (int i = 0; i < bones; ++i)
            mesh.weights.push_back({i, Vector3(0, 0, 0), 1.0f});
        mesh.weights.push_back({0, Vector3(0, 0, 0), 0.5f});
        // The two half weights follow at indexes bones and bones + 1. The remainder keeps the
        // second one valid for a model of a single bone, where 1 % 1 gives bone 0 again.
        mesh.weights.push_back({1 % bones, Vector3(0, 0, 0), 0.5f});
        for (int s = 0; s < surfaces; ++s) {
            MeshDesc::Surface surface;
            surface.id = s;
            // Runs one past the bones. With 2 bones, vertices 0 and 1 use weights 0 and 1, and
            // vertex 2 uses the two weights from index 2 on, which puts it at the middle of the
            // bones.
            for (int i = 0; i <= bones; ++i) {
                MdmVertex v{};
                v.u = 0.5f;
                v.v = 0.25f;
                v.normal = Vector3(1, 0, 0);
                v.weightCount = i < bones ? 1 : 2;
                v.firstWeight = i;
                surface.verts.push_back(v);
            }
            // A single triangle over the first two vertices and the halfway one, so a surface
            // always has three indices however many bones there are.
            surface.tris.push_back({{0, 1, bones}});
            mesh.surfaces.push_back(surface);
        }
        AnimationDesc animation;
        animation.numFrames = frames;
        // Kept apart from the skeleton's count, so a test can ask for a file whose bones do not
        // match.
        animation.numBones = animationBones;
        // The shift doubles the spacing: 10 in frame 0, 20 in frame 1 and 40 in frame 2. Offsets
        // add up along the chain, so bone 2 stands at 20 in frame 0. Unequal steps between frames
        // let a test tell which pair was blended.
        for (int f = 0; f < frames; ++f) {
            for (int i = 0; i < animationBones; ++i)
                // Relative to the parent: each bone 10 (f + 1) above the last, bone 0 at the origin.
                animation.poses.push_back(poseAt(0, 0, i == 0 ? 0.0f : 10.0f * static_cast<float>(1 << f)));
            // Without movement of its own the animation leaves the model where the instance is
            // placed.
            animation.movement.push_back(Vector3(0, 0, 0));
            // The box is the same in every frame and does not follow the bones. The in-way tests
            // work from its 20 units to each side, so changing it shifts what their boxes meet.
            animation.bounds.push_back({Vector3(-20, -20, 0), Vector3(20, 20, 60), 40.0f});
        }
        asset("Models/Test/" + name + ".mds", writeSkeleton(skeleton));
        asset("Models/Test/" + name + ".mdm", writeMesh(mesh));
        asset("Models/Test/" + name + "_idle.mda", writeAnimation(animation));
        std::string skin = "dir Textures/Models\n";
        for (int s = 0; s < surfaces; ++s)
            skin += "surface " + std::to_string(s) + " crate.tga\n";
        asset("Models/Test/" + name + ".skn", std::vector<uint8_t>(skin.begin(), skin.end()));
        // The extra lines go in ahead of the animations block, at the level of the model itself,
        // and each must bring its own line end. The file names must match the ones written above.
        const std::string text = "type 3d\ndir Models/Test\nskeleton " + name + ".mds\nmesh " + name + ".mdm\nskin " +
                                 name + ".skn\n" + extra + "animations\n{\n\tidle " + name + "_idle\n\t{\n\t}\n}\n";
        asset("Models/Test/" + name + ".mdl", std::vector<uint8_t>(text.begin(), text.end()));
        // The handle is stored before the request fills it, so the fixture holds on to every model
        // a test makes until the test is over.
        handles.emplace_back();
        gResourceSystem->request(String(("Models/Test/" + name + ".mdl").c_str()), handles.back());
        EXPECT_TRUE(dynamic_cast<ModelResource*>(gResourceSystem->get(handles.back()))) << name;
        return handles.back();
    }
    ModelResource* modelOf(const ResourceHandle& handle)
    {
        // Null when the handle gives no resource or one of another kind.
        return dynamic_cast<ModelResource*>(gResourceSystem->get(handle));
    }
    static Matrix3x3 identity()
    {
        // Taken from direction 0. The bones all stand at x = y = 0, so a turn about the upright
        // axis would not show in the vertices the tests expect.
        Matrix3x3 m;
        m.setFromDirection(0);
        return m;
    }
    void add(const ResourceHandle& model, float frame = 0.0f, float alpha = 1.0f, float scale = 1.0f,
             bool shadow = false, const Array<bool>* mask = nullptr, EntityBase* entity = nullptr,
             const Vector3& at = Vector3(0, 0, 0))
    {
        // The defaults describe a plain opaque instance at the origin, with no entity and no mask,
        // in frame 0 of animation 0. Tests change only the arguments they are about.
        graphics->addModel(entity, model, nullptr, 0, frame, Position3(0, at), identity(), 0, scale, false, alpha,
                           false, shadow, Position3(0, Vector3(0, 0, 200)), ResourceHandle(), mask);
    }
    ModelRenderSurface* surface(size_t i) const
    {
        // Null if the entry is some other kind of surface. The index is not checked here, so tests
        // assert the size of the list first where it could be short.
        return dynamic_cast<ModelRenderSurface*>(graphics->getDrawList()[i]);
    }
    // The batch's positions after one surface drew itself.
    std::vector<Vector3> drawn(size_t i)
    {
        // The surface adds its vertices to the batch, so its shader has to be bound before it
        // draws.
        graphics->bindShader(graphics->getDrawList()[i]->shader);
        graphics->getDrawList()[i]->draw(false);
        const Array<Vector3>& p = graphics->getBatch().positions;
        // Handed back as a copy, so one draw can be held up against a later one after the batch
        // has moved on.
        return std::vector<Vector3>(p.begin(), p.end());
    }
    static void expectNear(const Vector3& actual, const Vector3& expected, const char* what)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
        EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
    }

    std::vector<ResourceHandle> handles;
};

TEST_F(ModelDrawingTest, AnInstanceQueuesBySurfacePassAlphaShadowAndMask)
{
    // Two bones in both files, three frames and two surfaces, so that queueing by surface can be
    // told from queueing by pass.
    const ResourceHandle model = makeModel("pair", 2, 2, 3, 2);
    add(model, 0.0f, 0.0f);
    EXPECT_TRUE(graphics->getDrawList().empty()) << "alpha 0";
    EXPECT_EQ(graphics->getInstanceList().count(), 0) << "alpha 0 is no instance";

    add(model, 0.0f, 1.0f);
    ASSERT_EQ(graphics->getDrawList().size(), 2u);
    const Shader* shader = surface(0)->shader;
    ASSERT_TRUE(shader);
    // The expected key holds only for an opaque shader, whose sort bits are 0. The id then starts
    // at bit 12 above the ordinal: id 5 with ordinal 0 would give 5 x 4096 = 20480.
    if (shader->sortType == kSortOpaque) {
        EXPECT_EQ(surface(0)->key, static_cast<uint32_t>(shader->id & 0x7FFF) << 12 | 0u) << "sort bits 0, ordinal 0";
    }
    EXPECT_EQ(surface(1)->surfaceIndex, 1);

    graphics->clearRenderSurfaces();
    add(model, 0.0f, 0.5f);
    // Half alpha doubles the entries: two surfaces in two passes each make four, with the passes
    // of one surface side by side.
    ASSERT_EQ(graphics->getDrawList().size(), 4u) << "two passes a surface";
    EXPECT_EQ(surface(0)->pass, 1);
    EXPECT_EQ(surface(1)->pass, 2);
    // Passes 1 and 2 are 01 and 10 in binary, so together they differ in both bits, 3, at bit 15.
    // The ordinal is equal because both entries belong to the same instance.
    EXPECT_EQ(surface(0)->key ^ surface(1)->key, 3u << 15) << "only the pass bits differ";
    EXPECT_LT(surface(0)->key, surface(1)->key) << "depth first";

    graphics->clearRenderSurfaces();
    // An alpha of 0.3 would queue two passes if this were not a shadow. As one, each surface is
    // queued once, in pass 0 and with the built-in shadow shader.
    add(model, 0.0f, 0.3f, 1.0f, true);
    ASSERT_EQ(graphics->getDrawList().size(), 2u) << "a shadow is opaque";
    EXPECT_EQ(surface(0)->pass, 0);
    EXPECT_TRUE(surface(0)->shadow);
    EXPECT_EQ(surface(0)->shader,
              graphics->getShader(*graphics->getBuiltInShader(GraphicsSystem::kShaderProjectedShadow)));

    graphics->clearRenderSurfaces();
    // One entry for a model of two surfaces. False hides surface 0, and surface 1, past the end of
    // the mask, is drawn.
    const Array<bool> shortMask = {false};
    add(model, 0.0f, 1.0f, 1.0f, false, &shortMask);
    ASSERT_EQ(graphics->getDrawList().size(), 1u) << "the mask covers surface 0 only";
    EXPECT_EQ(surface(0)->surfaceIndex, 1);
    // Added without clearing, so entry 0 is still the masked instance's surface and entry 1 is the
    // first surface of the second instance.
    add(model);
    EXPECT_EQ(surface(1)->instance, 1);
    EXPECT_EQ(graphics->getInstanceList().count(), 2);
}

TEST_F(ModelDrawingTest, ThePoseBlendsBetweenFramesAndWeightsAndScaleApply)
{
    const ResourceHandle model = makeModel("chain", 2, 2);
    struct Case {
        const char* what;
        float frame;
        float scale;
        float bone1;
    };
    // Bone 1 stands at 10, 20 and 40 in the three frames. Frame 2.25 therefore gives 20 + 0.25 x
    // (40 - 20) = 25, scale 2 makes that 50, and the halfway vertex lies at 12.5 and 25.
    const Case cases[] = {
        {"frame 0", 0.0f, 1.0f, 10.0f},
        {"frame 0.5 without an entity shows frame 0", 0.5f, 1.0f, 10.0f},
        {"frame 2.25: a quarter from frame 1 to 2", 2.25f, 1.0f, 25.0f},
        {"scale 2 doubles", 2.25f, 2.0f, 50.0f},
    };
    for (const Case& c : cases) {
        graphics->clearRenderSurfaces();
        add(model, c.frame, 1.0f, c.scale);
        // An entity would make it skip the cache; the scale 2 case never caches.
        modelOf(model)->geometryCache = ModelGeometryCache();
        const std::vector<Vector3> p = drawn(0);
        ASSERT_EQ(p.size(), 3u) << c.what;
        expectNear(p[0], Vector3(0, 0, 0), c.what);
        expectNear(p[1], Vector3(0, 0, c.bone1), c.what);
        expectNear(p[2], Vector3(0, 0, c.bone1 / 2), c.what);
    }
}

TEST_F(ModelDrawingTest, ATranslucentInstancePosesOnceForBothPasses)
{
    const ResourceHandle model = makeModel("glass", 3, 3);
    // Half alpha queues the single surface twice, and a frame between two others makes the pose
    // one that has to be blended.
    add(model, 1.5f, 0.5f);
    ASSERT_EQ(graphics->getDrawList().size(), 2u);
    drawn(0);
    // One entry for each of the three bones. Posing again for the second pass would bring the
    // count to 6.
    EXPECT_EQ(graphics->getBoneCaches().count(), 3);
    EXPECT_EQ(graphics->getInstanceList()[0], 0);
    drawn(1);
    EXPECT_EQ(graphics->getBoneCaches().count(), 3) << "the second pass reuses the pose";
}

TEST_F(ModelDrawingTest, UnequalBoneCountsDrawNothingAndAreSaidOnce)
{
    const ResourceHandle model = makeModel("odd", 20, 21);
    // Created after the model has loaded, so the list compared at the end is about the drawing.
    ReportCapture capture;
    for (int frame = 0; frame < 3; ++frame) {
        graphics->clearRenderSurfaces();
        add(model);
        // The surface is still queued with unequal counts. The mismatch shows only when it draws,
        // and it then leaves the batch empty.
        ASSERT_EQ(graphics->getDrawList().size(), 1u);
        EXPECT_TRUE(drawn(0).empty());
    }
    // Three frames drew the model, yet the list must hold exactly one line.
    EXPECT_EQ(capture.errors(),
              (std::vector<String>{"Number of bones mismatch: model - odd.mds, anim - odd_idle.mda\n"}));
}

TEST_F(ModelDrawingTest, WithoutModelsDrawnTheSkeletonLinesStillAreAndScale)
{
    const ResourceHandle model = makeModel("bones", 3, 3);
    set("drawModel", "0");
    set("showSkel", "1");
    // The loader's uploads would record from its own thread.
    gResourceSystem->waitForAllLoads();
    // From here the GL calls are written down as text, which is how lines that never enter the
    // batch can be checked.
    graphics->setGLEntryPoints(&recording::table());
    recording::calls().clear();
    add(model, 0.0f, 1.0f, 2.0f);
    EXPECT_TRUE(drawn(0).empty()) << "drawModel 0 appends nothing";
    const std::vector<std::string> lines = callsStartingWith("vertex3f");
    EXPECT_EQ(lines.size(), 4u) << "two bones with a parent, two points each";
    // The size check above does not stop the test when it fails, so the index is guarded here.
    // Entry 3 is the far end of the second line.
    if (lines.size() == 4u) {
        EXPECT_EQ(lines[3], "vertex3f 0 0 40") << "bone 2 at 20, times 2";
    }
}

TEST_F(ModelDrawingTest, AStaticModelIsSkinnedOnceAndCopiedAfter)
{
    const ResourceHandle model = makeModel("crate", 2, 2);
    ModelResource* resource = modelOf(model);
    add(model);
    const std::vector<Vector3> first = drawn(0);
    // The first draw fills the cache with the model's one triangle.
    ASSERT_EQ(resource->geometryCache.indices.count(), 3);
    // Poses that would move it no longer reach it: the cache answers.
    graphics->clearRenderSurfaces();
    // Skinned anew, bone 1 would stand at 20 here and not at 10, so equal vertices can only have
    // come from the cache.
    add(model, 2.0f);
    EXPECT_EQ(drawn(0), first);
    EXPECT_TRUE(graphics->getBoneCaches().empty()) << "no pose was computed";
    graphics->clearRenderSurfaces();
    // Scale 1.5 goes around the cache: bone 1 comes out at 20 x 1.5 = 30, while the cached vertex
    // is at 10.
    add(model, 2.0f, 1.0f, 1.5f);
    EXPECT_NE(drawn(0), first) << "a scaled one is skinned";
}

TEST_F(ModelDrawingTest, FourThousandNinetySevenInstancesEachDrawInTheirOwnPlace)
{
    const ResourceHandle model = makeModel("many", 2, 2);
    set("r_CullModels", "0");
    // Each instance stands one unit further along x than the last, as far as 4096, so no two share
    // a place.
    const auto queue = [&] {
        graphics->clearRenderSurfaces();
        for (int i = 0; i < 4097; ++i)
            add(model, 0.0f, 1.0f, 1.0f, false, nullptr, nullptr, Vector3(static_cast<float>(i), 0, 0));
    };
    queue();
    ASSERT_EQ(graphics->getDrawList().size(), 4097u);
    // Ordinals run from 0 to 4096, and 4096 needs a thirteenth bit. Its low 12 bits are 0, so the
    // first and the last instance have equal keys and must be told apart by something else when
    // batches are split.
    EXPECT_EQ(graphics->getDrawList()[0]->key, graphics->getDrawList()[4096]->key) << "the key keeps 12 bits";
    // The loader's uploads would record from its own thread.
    gResourceSystem->waitForAllLoads();
    graphics->setGLEntryPoints(&recording::table());
    recording::calls().clear();
    graphics->drawRenderSurfaces();
    const Shader* shader = surface(0)->shader;
    // All entries come from one model with one surface, so the shader of any entry gives the stage
    // count for all of them.
    const size_t stages = shader->stages.size();
    // Each batch issues one draw call a stage. Two instances merged into one batch would lower the
    // total.
    EXPECT_EQ(callsStartingWith("drawElements").size(), 4097u * stages) << "one batch an instance";
}

TEST_F(ModelDrawingTest, ALevelObjectFadesOutOfThePlayersWayAndBack)
{
    const ResourceHandle model = makeModel("hut", 2, 2, 1, 1, "InWayMinFade 0.4\n");
    StandingEntity player;
    PlacedPlayer client;
    client.player = &player;
    graphics->setClient(&client);
    LevelObjectCache cache;
    // The model's box about (10, -10) spans -10 to 30 in x and -30 to 10 in y, so it meets this
    // one around the player.
    const Bounds2 covered{Vector2(-5, -5), Vector2(5, 5)};
    // The object in front of (below and right of) the player, whose box covers it.
    const Position3 object(0, Vector3(10, -10, 0));
    const Position3 playerAt(0, Vector3(0, 0, 0));
    ASSERT_TRUE(graphics->isInWay(model, object, 0, 1.0f, playerAt, covered));
    EXPECT_FALSE(graphics->isInWay(model, Position3(0, Vector3(-10, 10, 0)), 0, 1.0f, playerAt, covered))
        << "diagonally behind";
    // Each call of 0.1 takes 0.18 off an alpha that starts at 1. The fourth step would reach 0.28
    // but stops at the model's InWayMinFade of 0.4 and stays there.
    const float expected[] = {0.82f, 0.64f, 0.46f, 0.4f, 0.4f};
    for (float alpha : expected) {
        graphics->addLevelObject(model, cache, object, 0.1f, playerAt, covered);
        EXPECT_NEAR(cache.alpha, alpha, 1e-4f);
    }
    // The same object and cache with a box far away on the screen, so it no longer covers
    // anything: 0.4 + 0.18 = 0.58.
    graphics->addLevelObject(model, cache, object, 0.1f, playerAt, Bounds2{Vector2(500, 500), Vector2(510, 510)});
    EXPECT_NEAR(cache.alpha, 0.58f, 1e-4f) << "back toward 1 at the same rate";
    // Nothing was cleared between the calls: five fading and one returning, each with one surface
    // in two passes, make 12. Even the first call queues two, so the alpha is changed before the
    // surfaces are queued.
    EXPECT_EQ(graphics->getDrawList().size(), 12u) << "queued each time, translucent in two passes";

    const ResourceHandle door = makeModel("door", 2, 2, 1, 1, "ObjectType Door\n");
    graphics->clearRenderSurfaces();
    graphics->addLevelObject(door, cache, object, 0.1f, playerAt, covered);
    EXPECT_TRUE(graphics->getDrawList().empty()) << "an ObjectType model draws itself";
}

TEST_F(ModelDrawingTest, WhatIsInThePlayersWayByItsTypeDirectionAndPlace)
{
    StandingEntity player;
    PlacedPlayer client;
    client.player = &player;
    graphics->setClient(&client);
    // The model's bounds (-20, -20)..(20, 20) about the object meet the first box, not the second.
    const Bounds2 near{Vector2(-5, -5), Vector2(5, 5)};
    // Too far away for any placement in the table to reach, so rows that use it test the rules
    // that do not look at the screen.
    const Bounds2 far{Vector2(500, 500), Vector2(510, 510)};
    const char* const types[] = {"Never", "Normal", "South", "East", "Below"};
    std::vector<ResourceHandle> models;
    // The type goes into the name as well as the text, so each model gets files of its own.
    for (const char* type : types)
        models.push_back(
            makeModel(std::string("way") + type, 2, 2, 1, 1,
                      std::string("InWayAlphaType ") + type + "\nInWayMinOffset -10 -10\nInWayMaxOffset 10 10\n"));
    // The normal rows that cover the player are in the way just when d.x is greater than d.y: (10,
    // 5) and (-5, -10) both give a difference of 5 and count, while (10, 10) gives 0 and does not.
    struct Case {
        const char* what;
        int type; // index into types
        // For south and east, 0 and 4 are the straight directions and 2 and 6 the ones across.
        // South looks at y when straight and at x when across, and east the other way round. An
        // odd direction falls back to the normal rule.
        Direction direction;
        Vector2 d; // object less player
        // Picks the near or the far box. South, east and below have rows that are in the way
        // without covering and rows that cover without being in the way, which shows that the box
        // does not decide for them.
        bool covered;
        bool inWay;
    };
    // clang-format off
    const Case cases[] = {
        {"never",                                   0, 1, {10, -10},  true,  false},
        {"normal, in front and covering",           1, 1, {10, -10},  true,  true},
        {"normal, in front but elsewhere on screen",1, 1, {10, -10},  false, false},
        {"normal, diagonally behind",               1, 1, {-10, 10},  true,  false},
        {"normal, right and up more than right",    1, 1, {10, 10},   true,  false},
        {"normal, right more than up",              1, 1, {10, 5},    true,  true},
        {"normal, left and down less than left",    1, 1, {-10, -5},  true,  false},
        {"normal, down more than left",             1, 1, {-5, -10},  true,  true},
        {"south, straight: below the player",       2, 0, {5, -10},   false, true},
        {"south, straight: above it",               2, 4, {10, 5},    true,  false},
        {"south, across: right of the player",      2, 2, {5, 10},    false, true},
        {"south, across: left of it",               2, 6, {-5, -10},  true,  false},
        {"south, odd direction as normal",          2, 1, {10, -10},  false, false},
        {"east, straight: right of the player",     3, 0, {5, 10},    false, true},
        {"east, straight: left of it",              3, 0, {-5, -10},  true,  false},
        {"east, across: below it",                  3, 2, {5, -10},   false, true},
        {"below, standing within the offsets",      4, 1, {5, -5},    false, true},
        {"below, even diagonally behind",           4, 1, {-5, 5},    false, true},
        {"below, outside the offsets",              4, 1, {20, -20},  true,  false},
    };
    // clang-format on
    const Position3 playerAt(0, Vector3(0, 0, 0));
    for (const Case& c : cases)
        EXPECT_EQ(graphics->isInWay(models[static_cast<size_t>(c.type)], Position3(0, Vector3(c.d.x, c.d.y, 0)),
                                    c.direction, 1.0f, playerAt, c.covered ? near : far),
                  c.inWay)
            << c.what;
    // The offset is (0, 0), well within the model's limits of 10, so only the level can make the
    // answer false.
    EXPECT_FALSE(graphics->isInWay(models[4], Position3(1, Vector3(0, 0, 0)), 1, 1.0f, playerAt, near))
        << "below, on another level";
    client.player = nullptr;
    // The same placement, direction and box as the row in front and covering, which was in the
    // way, so the answer changes through the player alone.
    EXPECT_FALSE(graphics->isInWay(models[1], Position3(0, Vector3(10, -10, 0)), 1, 1.0f, playerAt, near))
        << "without a player";
}

TEST_F(ModelDrawingTest, AModelWithoutAnimationsIsCulledAndLeavesTheBounds)
{
    // Called for the skeleton, mesh and skin files it writes. The model loaded below names the
    // same three but has no animations block.
    makeModel("still", 2, 2);
    const std::string text = "type 3d\ndir Models/Test\nskeleton still.mds\nmesh still.mdm\nskin still.skn\n";
    asset("Models/Test/bare.mdl", std::vector<uint8_t>(text.begin(), text.end()));
    ResourceHandle bare;
    gResourceSystem->request("Models/Test/bare.mdl", bare);
    ASSERT_TRUE(modelOf(bare));
    const Position3 at(0, Vector3(0, 0, 0));
    EXPECT_TRUE(graphics->shouldCullModel(modelOf(bare), at, 0, 0.0f, 1.0f));
    // Four different values, so that a write to any part of the box would show.
    Bounds2 bounds{Vector2(1, 2), Vector2(3, 4)};
    graphics->getModelScreenBounds(bare, at, 0, 0.0f, 1.0f, bounds);
    EXPECT_EQ(bounds.minimum, Vector2(1, 2));
    EXPECT_EQ(bounds.maximum, Vector2(3, 4));
    // With culling off nothing is culled, however far.
    set("r_CullModels", "0");
    EXPECT_FALSE(graphics->shouldCullModel(modelOf(bare), Position3(0, Vector3(1e6f, 1e6f, 0)), 0, 0.0f, 1.0f));
}

TEST_F(ModelDrawingTest, AShadowIsFlattenedOntoTheGroundFromTheLight)
{
    graphics->setCamera(Position3(0, Vector3(0, 0, 0)), Position3(0, Vector3(0, 0, 100)), 1.0f);
    float camera[16];
    // Copied out before the matrices are built, so the comparison further down rests on the camera
    // as it was set.
    std::copy(graphics->getModelView(), graphics->getModelView() + 16, camera);
    float m[16];
    const Vector3 light(-200, 200, 400);
    graphics->buildShadowProjection(Vector3(30, 40, 0), identity(), light, m);
    float objectOnly[16];
    graphics->buildObjectMatrix(Vector3(30, 40, 0), identity(), objectOnly);
    // The flattening alone, then the whole matrix as the camera over the flattened point.
    float shadow[16];
    GraphicsSystem::buildShadowMatrix(
        light,
        [] {
            // Three points at a height of 0.1 span the level plane on which the shadow is to lie.
            Plane p;
            p.buildFromPoints(Vector3(1.0f, 0.0f, 0.1f), Vector3(0.0f, 0.0f, 0.1f), Vector3(0.0f, 1.0f, 0.1f));
            return p;
        }(),
        shadow);
    const auto apply = [](const float* a, const Vector3& v) {
        float out[4];
        for (int i = 0; i < 4; ++i)
            out[i] = a[i] * v.x + a[4 + i] * v.y + a[8 + i] * v.z + a[12 + i];
        return std::vector<float>(out, out + 4);
    };
    struct Case {
        Vector3 point; // on the object's upright axis, where its turning does not reach
    };
    // One point at the foot and two above it, so the test covers a height slightly under the plane
    // as well as heights over it.
    for (const Case& c : {Case{{0, 0, 0}}, Case{{0, 0, 30}}, Case{{0, 0, 60}}}) {
        // The object's point in render space, then flattened: it lies on the ground lifted by 0.1.
        const Vector3 world(c.point.x + 30, c.point.y + 40, c.point.z);
        const std::vector<float> flat = apply(shadow, world);
        // The flattening leaves a w that is not 1, so results count only after dividing by it. A w
        // above 0 keeps that division from failing or turning the point over.
        ASSERT_GT(flat[3], 0.0f);
        EXPECT_NEAR(flat[2] / flat[3], 0.1f, 1e-4f) << c.point.z;
        // The full matrix is the camera after that.
        const std::vector<float> full = apply(m, c.point);
        const std::vector<float> expected = apply(camera, Vector3(flat[0] / flat[3], flat[1] / flat[3], 0.1f));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(full[static_cast<size_t>(i)] / full[3], expected[static_cast<size_t>(i)], 1e-2f) << c.point.z;
    }
    // A point on the ground stays where the object matrix puts it, lifted to 0.1.
    const std::vector<float> foot = apply(m, Vector3(0, 0, 0.1f));
    const std::vector<float> plain = apply(objectOnly, Vector3(0, 0, 0.1f));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(foot[static_cast<size_t>(i)] / foot[3], plain[static_cast<size_t>(i)], 1e-2f);
}

TEST_F(ModelDrawingTest, DebugLinesCubesAndTheBatchsNormals)
{
    gResourceSystem->waitForAllLoads();
    graphics->setGLEntryPoints(&recording::table());
    recording::calls().clear();
    graphics->drawDebugCube(Position3(0, Vector3(10, 20, 30)), 5.0f, Color(1, 0, 0));
    const std::vector<std::string> corners = callsStartingWith("vertex3f");
    ASSERT_EQ(corners.size(), 24u) << "twelve edges";
    for (size_t i = 0; i < corners.size(); i += 2) {
        float a[3], b[3];
        ASSERT_EQ(std::sscanf(corners[i].c_str(), "vertex3f %f %f %f", &a[0], &a[1], &a[2]), 3);
        ASSERT_EQ(std::sscanf(corners[i + 1].c_str(), "vertex3f %f %f %f", &b[0], &b[1], &b[2]), 3);
        // Counts the axes on which the two ends differ. A diagonal would give 2 or 3, and a line
        // without length 0.
        int differ = 0;
        for (int k = 0; k < 3; ++k)
            differ += a[k] != b[k];
        EXPECT_EQ(differ, 1) << "an edge runs along one axis";
        // Each coordinate lies exactly 5 from the centre, so x is 5 or 15, y is 15 or 25 and z is
        // 25 or 35.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(std::fabs(a[k] - (k == 0 ? 10.0f : k == 1 ? 20.0f : 30.0f)), 5.0f);
    }
    EXPECT_TRUE(callsStartingWith("lineStipple").empty()) << "solid";

    // Stipple -1 is solid, any other dashes.
    recording::calls().clear();
    graphics->drawLine3D(Vector3(0, 0, 0), Vector3(1, 1, 1), 2.0f, Color(1, 1, 1), 0x00FF);
    EXPECT_EQ(callsStartingWith("lineStipple").size(), 1u);

    // The normals view: a line per vertex along its normal, from a quarter behind it.
    const ResourceHandle model = makeModel("normals", 2, 2);
    graphics->setGLEntryPoints(nullptr);
    add(model);
    modelOf(model)->geometryCache = ModelGeometryCache();
    graphics->bindShader(graphics->getDrawList()[0]->shader);
    // Spelled out because the drawn helper passes false, and it is this batch that the normals are
    // shown from.
    graphics->getDrawList()[0]->draw(true);
    graphics->setGLEntryPoints(&recording::table());
    recording::calls().clear();
    graphics->drawBatchNormals();
    const std::vector<std::string> normals = callsStartingWith("vertex3f");
    ASSERT_EQ(normals.size(), 6u) << "three vertices";
    // Entries 2 and 3 belong to the second vertex, on bone 1 at height 10. Its normal is (1, 0,
    // 0), so the line runs along x from -0.25 to 4.75, a length of 5.
    EXPECT_EQ(normals[2], "vertex3f -0.25 0 10");
    EXPECT_EQ(normals[3], "vertex3f 4.75 0 10");
}

TEST_F(ModelDrawingTest, ASpriteCardShowsItsFrameAndPutsTheCameraBack)
{
    const std::string text = "type 2d\nanimations\n{\n\tburn\n\t{\n\t\tbaseTexture Effects/flame\n\t\tframes "
                             "4\n\t\tdirections 1\n\t}\n}\n";
    asset("Models/Test/flame.mdl", std::vector<uint8_t>(text.begin(), text.end()));
    ResourceHandle flame;
    gResourceSystem->request("Models/Test/flame.mdl", flame);
    // The frames' texture names are read below, so their loading has to be finished first.
    gResourceSystem->waitForAllLoads();
    const ModelResource* model = modelOf(flame);
    ASSERT_TRUE(model);
    const auto nameOf = [&](int frame) {
        const auto* t =
            dynamic_cast<TextureResource*>(gResourceSystem->get(*model->getAnimation(0)->getSpriteTexture(0, frame)));
        // A frame whose texture is not there gives -2, which is no GL name and so cannot pass for
        // a bound texture.
        return t ? t->glTexture : -2;
    };
    graphics->setGLEntryPoints(&recording::table());
    struct Case {
        float time;
        int frame;
    };
    // The fraction is dropped, so 2.7 shows frame 2 and 3.99 frame 3. Time 9 is past the four
    // frames and shows frame 0, where wrapping around would have given 1.
    for (const Case& c : {Case{0.0f, 0}, Case{2.7f, 2}, Case{3.99f, 3}, Case{9.0f, 0}}) {
        recording::calls().clear();
        graphics->drawSpriteAt(flame, 0, c.time, Vector2(0, 0), 1.0f, 2);
        const std::vector<std::string> binds = callsStartingWith("bindTexture");
        ASSERT_EQ(binds.size(), 2u) << c.time;
        EXPECT_EQ(binds[0], "bindTexture " + std::to_string(nameOf(c.frame))) << c.time;
        EXPECT_EQ(binds[1], "bindTexture 0") << "texture 0 afterwards";
        EXPECT_EQ(callsStartingWith("color3f"), std::vector<std::string>{"color3f 1 1 1"}) << "unlit";
        const std::vector<std::string> corners = callsStartingWith("vertex3f");
        ASSERT_EQ(corners.size(), 6u);
        // The first two corners share x and y and differ only in height, 0 and 64, so the card
        // stands upright. An offset of 11.3 on both axes puts that edge about 16 from the centre.
        EXPECT_EQ(corners[0], "vertex3f -11.3 -11.3 0");
        EXPECT_EQ(corners[1], "vertex3f -11.3 -11.3 64");
    }
    // A model without sprite frames draws nothing.
    recording::calls().clear();
    graphics->drawSpriteAt(makeModel("solid", 2, 2), 0, 0.0f, Vector2(0, 0), 1.0f, 0);
    EXPECT_TRUE(callsStartingWith("vertex3f").empty());
}

} // namespace
