// The text model files: ".mdl" keys, animation and command blocks, the
// collision block; ".tag" written and read back; ".skn" surfaces.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/ColorSystem.h"
#include "engine/core/RandomSystem.h"
#include "render/model/ModelSystem.h"
#include "render/model/Skin.h"
#include "render/model/TagsResource.h"
#include "tests/render/model/ModelFixture.h"

namespace {

// Each key is paired with a value that differs from the model's default wherever this file shows
// that default, so a key that was skipped would fail its check. The size pair given to GameSizes
// matters only to the offset checks at the end.
TEST(ModelTextTest, EveryKeyOfTheModelFile)
{
    // The expected colour is looked up through gColorSystem as well, so the system has to exist
    // from before the text is read until the last colour check.
    ColorSystem::create();
    GameSizes sizes(64, 32);
    ModelResource model;
    ReportCapture capture;
    readModelText(model, "// every key\n"
                         "mapShader Shaders/ground.sdr\n"
                         "useDefaultMapShader 0\n"
                         "lightColor Red\n"
                         "lightIntensity 2.5\n"
                         "InWayAlphaType east\n"
                         "InWayMinFade 0.25\n"
                         "InWayMinOffset 1 2\n"
                         "InWayMaxOffset 3 4\n"
                         "InWayScale 0.5 0.75\n"
                         "ObjectType Torch\n"
                         "randomRotation 1\n"
                         "randomScale 0.8 1.2\n"
                         "DetailModel 1\n"
                         "BlocksSight 1\n"
                         "Cull 0\n"
                         "collisionGridOffset -1 3\n"
                         "offset 32 40\n"
                         "someFutureKey and its words\n");
    // The text opens with a comment line and ends with a key the model does not know. Neither may
    // be reported, so model files can carry keys that this reader has no use for.
    EXPECT_TRUE(capture.errors().empty());
    // No type key is given, so the type is the 3d default.
    EXPECT_EQ(model.type, kModelType3d);
    EXPECT_EQ(model.mapShaderName, "Shaders/ground.sdr");
    // This test installs no shader requester, so the name is stored while the handle stays
    // invalid.
    EXPECT_FALSE(model.mapShader.isValid());
    EXPECT_FALSE(model.useDefaultMapShader);
    EXPECT_EQ(model.lightColor.r, gColorSystem->parseColor("Red").r);
    EXPECT_EQ(model.lightColor.g, gColorSystem->parseColor("Red").g);
    EXPECT_EQ(model.lightIntensity, 2.5f);
    EXPECT_EQ(model.inWayAlphaType, kInWayAlphaTypeEast);
    EXPECT_EQ(model.inWayMinFade, 0.25f);
    EXPECT_EQ(model.inWayMinOffsetX, 1.0f);
    EXPECT_EQ(model.inWayMinOffsetY, 2.0f);
    EXPECT_EQ(model.inWayMaxOffsetX, 3.0f);
    EXPECT_EQ(model.inWayMaxOffsetY, 4.0f);
    EXPECT_EQ(model.inWayScaleX, 0.5f);
    EXPECT_EQ(model.inWayScaleY, 0.75f);
    EXPECT_EQ(model.objectType, "Torch");
    EXPECT_TRUE(model.randomRotation);
    // 0.8 has no exact float form. The plain comparison holds because the parsed number rounds to
    // the same float as the literal.
    EXPECT_EQ(model.randomScaleMin, 0.8f);
    EXPECT_EQ(model.randomScaleMax, 1.2f);
    EXPECT_TRUE(model.detailModel);
    EXPECT_TRUE(model.blocksSight);
    EXPECT_FALSE(model.cull);
    EXPECT_EQ(model.collisionGridOffsetX, -1);
    EXPECT_EQ(model.collisionGridOffsetY, 3);
    // Less half a tile of 64.
    EXPECT_TRUE(model.hasOffset);
    EXPECT_EQ(model.offsetX, 0.0f);
    EXPECT_EQ(model.offsetY, 8.0f);
    ColorSystem::destroy();
}

// The defaults are checked on a model that has read nothing; the same model then reads a single
// bad line.
TEST(ModelTextTest, DefaultsAndTheUnknownInWayName)
{
    ModelResource model;
    EXPECT_EQ(model.inWayAlphaType, kInWayAlphaTypeNormal);
    EXPECT_TRUE(model.useDefaultMapShader);
    EXPECT_TRUE(model.cull);
    EXPECT_EQ(model.inWayScaleX, 1.0f);
    EXPECT_EQ(model.randomScaleMax, 1.0f);
    EXPECT_EQ(model.getOffset(0), Vector2());
    ReportCapture capture;
    readModelText(model, "InWayAlphaType Sideways\n");
    // An unknown name does not leave the default Normal in place: the type becomes Never, and one
    // line is reported.
    EXPECT_EQ(model.inWayAlphaType, kInWayAlphaTypeNever);
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_EQ(capture.errors()[0], "Unknown InWayAlphaType name Sideways\n");
}

// With a tile of 64, half a tile is taken off each number: 40 - 32 = 8 and 36 - 32 = 4. Facings 0
// and 4 return the pair as it is, 2 and 6 return it with x and y swapped, and the odd facings
// return a default vector.
TEST(ModelTextTest, OffsetsTurnWithTheFacing)
{
    GameSizes sizes(64, 32);
    ModelResource model;
    readModelText(model, "offset 40 36\n");
    const Vector2 straight(8.0f, 4.0f);
    const Vector2 turned(4.0f, 8.0f);
    const Vector2 expected[8] = {straight, {}, turned, {}, straight, {}, turned, {}};
    for (int d = 0; d < 8; ++d)
        EXPECT_EQ(model.getOffset(d), expected[d]) << d;
}

// Two tests share this text and count on its order: walk is animation 0 and the two attacks are 1
// and 2. The second attack is spelled in capitals so that lookups must ignore case to see them as
// namesakes. The keywords EXIT and Last are in mixed case for the same reason.
const char* const kAnimations = "animations\n"
                                "{\n"
                                "  walk walk.mda fps 12 matchMoveSpeed\n"
                                "  {\n"
                                "    client\n"
                                "    {\n"
                                "      entry startDust big\n"
                                "      EXIT stopDust\n"
                                "      first flash\n"
                                "      Last done now\n"
                                "      every tick\n"
                                "      3 footstep left\n"
                                "    }\n"
                                "    server\n"
                                "    {\n"
                                "      12 footstep left\n"
                                "      last finished\n"
                                "      first begun\n"
                                "    }\n"
                                "  }\n"
                                "  attack attack matchAttackSpeed\n"
                                "  {\n"
                                "  }\n"
                                "  ATTACK attack2\n"
                                "  {\n"
                                "  }\n"
                                "}\n";

// Commands are kept in the order of their lines, in one list for the client and one for the
// server, and are looked up by index, by name and by time.
TEST(ModelTextTest, AnimationsAndTheirCommandLines)
{
    ModelResource model;
    // No type key: the animations are skeletal.
    readModelText(model, kAnimations);
    // The count is asserted, not just expected, because the lines below dereference the animations
    // without a null check.
    ASSERT_EQ(model.getAnimationCount(), 3);
    const Animation* walk = model.getAnimation(0);
    EXPECT_EQ(walk->type, kModelType3d);
    EXPECT_EQ(walk->name, "walk");
    EXPECT_EQ(walk->fps, 12.0f);
    EXPECT_TRUE(walk->matchMoveSpeed);
    EXPECT_FALSE(walk->matchAttackSpeed);
    EXPECT_TRUE(model.getAnimation(1)->matchAttackSpeed);
    // The attack line has no fps word, so this is the default rate.
    EXPECT_EQ(model.getAnimation(1)->fps, 20.0f);
    // An index past either end gives null, so callers can probe without asking for the count
    // first.
    EXPECT_EQ(model.getAnimation(3), nullptr);
    EXPECT_EQ(model.getAnimation(-1), nullptr);

    // One expected command. The frame is -1 for those that are tied to an event and not to a
    // numbered frame.
    struct Want {
        int type;
        int frame;
        const char* name;
        std::vector<std::string> args;
    };
    const Want client[] = {
        {kAnimationCommandEntry, -1, "startDust", {"big"}}, {kAnimationCommandExit, -1, "stopDust", {}},
        {kAnimationCommandFirst, -1, "flash", {}},          {kAnimationCommandLast, -1, "done", {"now"}},
        {kAnimationCommandEvery, -1, "tick", {}},           {kAnimationCommandFrame, 3, "footstep", {"left"}},
    };
    ASSERT_EQ(walk->clientCommands.count(), 6);
    ASSERT_EQ(walk->serverCommands.count(), 3);
    for (int i = 0; i < 6; ++i) {
        // The flag picks the list: true for the client's commands, false for the server's.
        const AnimationCommand* c = walk->getCommand(i, true);
        SCOPED_TRACE(client[i].name);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->type, client[i].type);
        EXPECT_EQ(c->frame, client[i].frame);
        EXPECT_EQ(c->name, client[i].name);
        ASSERT_EQ(c->args.size(), client[i].args.size());
        for (size_t a = 0; a < c->args.size(); ++a)
            EXPECT_EQ(c->args[a], client[i].args[a]);
    }
    // The server block starts with the numbered line, so index 0 is the footstep at frame 12
    // although a first command follows later in the block. Commands are not sorted by frame.
    const AnimationCommand* step = walk->getCommand(0, false);
    EXPECT_EQ(step->type, kAnimationCommandFrame);
    EXPECT_EQ(step->frame, 12);
    EXPECT_EQ(step->name, "footstep");
    EXPECT_EQ(walk->getCommand(3, false), nullptr);
    // Both lists hold a footstep, at frame 3 for the client and 12 for the server. The answer 12
    // shows that the server's list decides, and the capitals show that case is ignored.
    EXPECT_EQ(walk->getCommandFrame("FOOTSTEP"), 12);
    EXPECT_EQ(walk->getCommandFrame("begun"), 0);
    // An unknown name gives 0, the same as a command on the first frame, so the result alone
    // cannot tell whether the command exists.
    EXPECT_EQ(walk->getCommandFrame("nothing"), 0);
    // A rate of 0 means the animation's own fps: 12 frames at 12 per second are 1 second. A rate
    // above 0 replaces it: 12 frames at 24 per second are half a second.
    EXPECT_FLOAT_EQ(walk->getCommandTime("footstep", 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(walk->getCommandTime("footstep", 24.0f), 0.5f);
}

// The text stops in the middle of a command line, without a newline or any closing brace. The
// command and the animation around it must still be kept.
TEST(ModelTextTest, BlocksLeftOpenEndAtTheEndOfTheText)
{
    ModelResource model;
    readModelText(model, "animations {\n idle idle\n {\n client\n {\n 2 blink");
    ASSERT_EQ(model.getAnimationCount(), 1);
    ASSERT_EQ(model.getAnimation(0)->clientCommands.count(), 1);
    EXPECT_EQ(model.getAnimation(0)->clientCommands[0].name, "blink");
}

// ---------------------------------------------------------------- sprites

class SpriteTest : public ::testing::Test {
protected:
    // Requests only: no loader runs, so the names are what the model asked for.
    void SetUp() override { ResourceSystem::create(); }
    // A test's local models are destroyed when its body returns, before this runs, so their
    // texture handles do not outlive the resource system.
    void TearDown() override { ResourceSystem::destroy(); }
};

// The first sprite has one direction and a numbered file per frame; the second has the default
// eight directions, with the direction as part of the file name.
TEST_F(SpriteTest, SpriteFramesNameTheirTextures)
{
    ModelResource model;
    readModelText(model, "type 2d\n"
                         "animations {\n"
                         "  fly {\n baseTexture monsters/bat.tga\n frames 4\n fps 10\n directions 1\n additive\n }\n"
                         "  turn {\n baseTexture heads/knight\n frames 12\n }\n"
                         "}\n");
    ASSERT_EQ(model.getAnimationCount(), 2);
    const Animation* fly = model.getAnimation(0);
    EXPECT_EQ(fly->type, kModelType2d);
    EXPECT_EQ(fly->getNumFrames(), 4);
    EXPECT_EQ(fly->fps, 10.0f);
    EXPECT_TRUE(fly->additive);
    ASSERT_EQ(fly->textures.count(), 4);
    // Frames count from 0 in memory and from 1 in the file names: frame 0 asks for bat1.tga. The
    // number goes in front of the extension, and the Textures folder is put before the path.
    for (int f = 0; f < 4; ++f)
        EXPECT_EQ(gResourceSystem->getName(fly->textures[static_cast<size_t>(f)]),
                  String::format("Textures/monsters/bat%d.tga", f + 1));
    // One direction: the direction given is ignored.
    EXPECT_EQ(fly->getSpriteTexture(5, 2), &fly->textures[2]);
    // A frame past the end falls back to the first texture and does not wrap round: 9 modulo 4
    // would have given texture 1.
    EXPECT_EQ(fly->getSpriteTexture(0, 9), &fly->textures[0]);

    const Animation* turn = model.getAnimation(1);
    EXPECT_EQ(turn->directions, 8);
    // Textures are stored direction by direction, 8 directions of 12 frames each, which makes 96.
    ASSERT_EQ(turn->textures.count(), 96);
    EXPECT_EQ(gResourceSystem->getName(turn->textures[0]), "Textures/heads/knight_u_01.tga");
    // The index is frames * direction + frame, so 12 * 3 + 11 = 47 is the last frame of direction
    // 3. The base name has no extension here, and .tga is added after the two-digit frame number.
    EXPECT_EQ(gResourceSystem->getName(turn->textures[12 * 3 + 11]), "Textures/heads/knight_dr_12.tga");
    EXPECT_EQ(turn->getSpriteTexture(3, 11), &turn->textures[47]);
    // Directions run from 0 to 7, and 8 comes back to the first texture.
    EXPECT_EQ(turn->getSpriteTexture(8, 0), &turn->textures[0]);
}

// A dropped entry must not take its neighbours with it: each bad entry is followed by a good one,
// which has to end up as the only animation.
TEST_F(SpriteTest, SpriteEntriesWithoutFramesOrTextureAreDropped)
{
    struct Case {
        const char* entry;
        bool reported;
    };
    // An entry that has no frames or no texture is dropped silently. One with a direction count
    // below 1, or with far too many textures (100000 * 8 = 800000), is dropped with a report.
    const Case cases[] = {
        {"{ baseTexture a frames 0 }", false},
        {"{ frames 3 }", false},
        {"{ BaseTexture a frames 3 }", false}, // these keys tell case apart
        {"{ baseTexture a frames 3 directions 0 }", true},
        {"{ baseTexture a frames 3 directions -4 }", true},
        {"{ baseTexture a frames 100000 directions 8 }", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        ModelResource model;
        // The capture is made anew for each case, so the reports of one case do not count towards
        // the next.
        ReportCapture capture;
        readModelText(model,
                      std::string("type 2d animations {\n bad ") + c.entry + "\n good { baseTexture b frames 1 }\n}\n");
        ASSERT_EQ(model.getAnimationCount(), 1);
        EXPECT_EQ(model.getAnimation(0)->name, "good");
        EXPECT_EQ(capture.errors().size(), c.reported ? 1u : 0u);
    }
}

// ---------------------------------------------------------------- collision

TEST(ModelTextTest, CollisionBlocks)
{
    // A consistent block has rows of equal length. The width and height are those the model must
    // hold afterwards, and both stay 0 when the block is refused.
    struct Case {
        const char* block;
        bool consistent;
        int width;
        int height;
    };
    // In the last case the blank line between the two cells is not a row, so the height is 2 and
    // not 3.
    const Case cases[] = {
        {"{\n1 0 1\n0 1 1\n}\n", true, 3, 2},
        {"{\n1 1 1\n1 1 1\n1 1\n}\n", false, 0, 0},
        {"{\n1 1\n1 1 }\n", false, 0, 0}, // the row the brace ends is not counted
        {"{\n}\n", true, 0, 0},
        {"{\n1\n\n0\n", true, 1, 2}, // open to the end of the text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        ModelResource model;
        ReportCapture capture;
        // The third argument is the name under which the report mentions the model.
        readModelText(model, std::string("collision ") + c.block, "Models/rock.mdl");
        if (c.consistent) {
            EXPECT_TRUE(capture.errors().empty());
        } else {
            ASSERT_EQ(capture.errors().size(), 1u);
            EXPECT_EQ(capture.errors()[0], "Collision data inconsistent in model Models/rock.mdl\n");
        }
        EXPECT_EQ(model.collisionWidth, c.width);
        EXPECT_EQ(model.collisionHeight, c.height);
        // This holds for the refused blocks too: 0 * 0 cells means that no half-read grid is left
        // behind.
        EXPECT_EQ(model.collisionGrid.count(), c.width * c.height);
    }
    // A bad block keeps the grid read before it.
    ModelResource model;
    ReportCapture capture;
    // The first block is 2 wide and 1 high. The second has rows of one and two cells and is
    // refused, so the size must still be that of the first.
    readModelText(model, "collision {\n1 1\n}\ncollision {\n1\n1 1\n}\n");
    EXPECT_EQ(model.collisionWidth, 2);
    EXPECT_EQ(model.collisionHeight, 1);
}

// The grid is not symmetric under any turn, so each of the four turned layouts differs from the
// others and a turn the wrong way round would show.
TEST(ModelTextTest, TheCollisionGridTurnsWithTheFacing)
{
    GameSizes sizes(64, 32);
    ModelResource model;
    // 2 wide, 3 high:  row 0: 1 0 / row 1: 1 1 / row 2: 0 0
    readModelText(model, "collisionGridOffset 4 7\ncollision {\n1 0\n1 1\n0 0\n}\n");
    EXPECT_EQ(model.getCollisionWidth(0), 2);
    EXPECT_EQ(model.getCollisionHeight(0), 3);
    // At a quarter turn the 2 by 3 grid becomes 3 by 2, and the grid offset swaps its two numbers
    // in the same way: 4 7 becomes 7 4.
    EXPECT_EQ(model.getCollisionWidth(2), 3);
    EXPECT_EQ(model.getCollisionHeight(2), 2);
    EXPECT_EQ(model.getCollisionGridOffsetX(6), 7);
    EXPECT_EQ(model.getCollisionGridOffsetY(6), 4);
    EXPECT_EQ(model.getCollisionGridOffsetX(4), 4);

    // Writes the grid as seen at one facing, row by row, with a slash after each row. It loops
    // over the turned width and height, so it asks only for cells inside the turned grid.
    auto cells = [&](int direction) {
        std::string out;
        for (int r = 0; r < model.getCollisionHeight(direction); ++r) {
            for (int c = 0; c < model.getCollisionWidth(direction); ++c)
                out += model.isCollisionCell(c, r, direction) ? '1' : '0';
            out += '/';
        }
        return out;
    };
    EXPECT_EQ(cells(0), "10/11/00/");
    // Facing 1 is a diagonal and uses the unturned grid, the same as facing 0.
    EXPECT_EQ(cells(1), "10/11/00/");
    // A half turn reverses the order of the rows and the cells in each row: 10/11/00 becomes
    // 00/11/01.
    EXPECT_EQ(cells(4), "00/11/01/");
    // Here the right column, read downwards as 0 1 0, becomes the top row, and the left column 1 1
    // 0 becomes the second. Facing 6 is this layout after a further half turn.
    EXPECT_EQ(cells(2), "010/110/");
    EXPECT_EQ(cells(6), "011/010/");
    // Cells outside the grid are free, whatever the facing.
    for (int d = 0; d < 8; ++d) {
        EXPECT_FALSE(model.isCollisionCell(-1, 0, d));
        // Row 5 lies outside at every facing, since the height is 3 or 2 depending on the turn.
        EXPECT_FALSE(model.isCollisionCell(0, 5, d));
        EXPECT_FALSE(model.isCollisionCell(9, 9, d));
    }

    // Without a grid a model fills the last cell of its tile's diagonal.
    ModelResource bare;
    EXPECT_EQ(bare.getCollisionWidth(0), 2);
    EXPECT_EQ(bare.getCollisionHeight(2), 2);
    EXPECT_TRUE(bare.isCollisionCell(1, 1, 0));
    EXPECT_FALSE(bare.isCollisionCell(0, 0, 0));
}

// ---------------------------------------------------------------- tags and skins

std::unique_ptr<TagsResource> readTags(const std::string& text)
{
    // The pointer that create returns is cast to its real type and owned by the caller from here
    // on. The cast on the text is there only because create takes a pointer to non-const
    // characters; the length is passed separately.
    return std::unique_ptr<TagsResource>(static_cast<TagsResource*>(
        TagsResource::create("t.tag", const_cast<char*>(text.data()), static_cast<uint32_t>(text.size()), 0)));
}

// Tags are built in memory, formatted and parsed again, and every field must survive the trip.
TEST(ModelTextTest, TagsWriteAndReadBackWithQuotedNames)
{
    TagsResource tags;
    // The names cover what could break a line into the wrong words: spaces, an empty bone name,
    // quotes inside a name, and a double slash that must not be taken for a comment. The numbers
    // are ones that six decimals can hold.
    const struct {
        const char* name;
        const char* bone;
        Vector3 offset;
        Vector4 rotation;
    } written[] = {
        {"Weapon", "RHand", {1.5f, -2.25f, 3}, {0, 0, 0, 1}},
        {"Left Shoulder Pad", "Left Upper Arm", {0, 0, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"No Bone", "", {0, 0, 0}, {0, 0.6f, 0, 0.8f}},
        {"Say \"hi\"", "a//b", {-1, -1, -1}, {1, 0, 0, 0}},
    };
    for (int i = 0; i < 4; ++i) {
        tags.addTag();
        tags.setTagName(i, written[i].name);
        // The index -1 leaves the tag unbound: only the bone's name is known until a skeleton is
        // at hand.
        tags.setTagBone(i, written[i].bone, -1);
        tags.setTag(i, -1, written[i].offset, written[i].rotation);
    }
    const String text = tags.format(nullptr);
    // The rotation is stored as x y z w but written w first, so 0 0 0 1 appears as 1 0 0 0. Words
    // without spaces are written without quotes.
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "Weapon RHand 1.500000 -2.250000 3.000000 1.000000 0.000000 0.000000 0.000000");
    EXPECT_NE(text.find("\"Left Shoulder Pad\" \"Left Upper Arm\" "), std::string::npos);

    auto back = readTags(text);
    ASSERT_EQ(back->getNumTags(), 4);
    for (int i = 0; i < 4; ++i) {
        const ModelTag* tag = back->getTagRecord(i);
        SCOPED_TRACE(written[i].name);
        EXPECT_EQ(tag->name, written[i].name);
        EXPECT_EQ(tag->boneName, written[i].bone);
        EXPECT_EQ(tag->bone, -1);
        EXPECT_EQ(tag->offset, written[i].offset);
        EXPECT_EQ(tag->rotation, written[i].rotation);
    }

    // A quoted word cannot end in a backslash: it is dropped rather than let
    // the name run into the rest of its line.
    TagsResource odd;
    odd.addTag();
    // The string holds two backslashes at its end, and both are dropped. The one in the middle of
    // the bone's name below is kept.
    odd.setTagName(0, "Odd Name\\\\");
    odd.setTagBone(0, "Back\\slash", -1);
    odd.addTag();
    auto oddBack = readTags(odd.format(nullptr));
    ASSERT_EQ(oddBack->getNumTags(), 2);
    EXPECT_EQ(oddBack->getTagName(0), "Odd Name");
    EXPECT_EQ(oddBack->getTagRecord(0)->boneName, "Back\\slash");
    // The second tag is there to show that the first line ended where it should: had the closing
    // quote been swallowed, this tag would be lost or garbled.
    EXPECT_EQ(oddBack->getTagName(1), "NewTag");
}

// Follows tags from loose text through binding to a skeleton, then through formatting, removal and
// adding.
TEST(ModelTextTest, TagLinesAndTheirBones)
{
    // Blank lines and leading spaces are skipped and do not count as tags.
    auto tags = readTags("\n\n  Grip \"Right Hand\" 1 2 3 1.000000 0.000000 0.000000 0.000000\n"
                         "Short Spine 4\n"
                         "Floating Nowhere 0 0 0 1 0 0 0\n");
    ASSERT_EQ(tags->getNumTags(), 3);
    const ModelTag* grip = tags->getTagRecord(0);
    EXPECT_EQ(grip->boneName, "Right Hand");
    EXPECT_EQ(grip->rotation, Vector4(0, 0, 0, 1)); // w first in the file
    // Missing numbers read as 0.
    EXPECT_EQ(tags->getTagRecord(1)->offset, Vector3(4, 0, 0));
    // A missing w is 0 like the rest, so a short line gives an all-zero rotation and not the
    // identity.
    EXPECT_EQ(tags->getTagRecord(1)->rotation, Vector4(0, 0, 0, 0));

    SkeletonDesc desc;
    // Each bone is a name and the index of its parent. The third name differs in case from the one
    // in the tag text, so binding must ignore case.
    desc.bones = {{"Root", -1}, {"Spine", 0}, {"right hand", 1}};
    auto skeleton = readPart<SkeletonResource>(writeSkeleton(desc));
    EXPECT_FALSE(tags->isBound());
    // The first lookup with a skeleton binds the whole set: bone names are turned into indices,
    // which is why isBound changes between the two checks around it.
    EXPECT_EQ(tags->findTag(skeleton.get(), "FLOATING"), 2);
    EXPECT_TRUE(tags->isBound());
    // The starting values are ones that no tag here has, so it shows whether getTag wrote to them.
    int bone = 9;
    Vector3 offset(5, 5, 5);
    Vector4 rotation;
    tags->getTag(skeleton.get(), 0, bone, offset, rotation);
    EXPECT_EQ(bone, 2);
    EXPECT_EQ(offset, Vector3(1, 2, 3));
    tags->getTag(skeleton.get(), 2, bone, offset, rotation);
    // The tag exists but its bone is not in the skeleton: the bone is -1, while the offset is
    // still the tag's own.
    EXPECT_EQ(bone, -1);
    EXPECT_EQ(offset, Vector3());
    offset = Vector3(5, 5, 5);
    // There is no tag 3. The bone is set to -1 but the offset is left as it was, so callers must
    // test the bone before using the rest.
    tags->getTag(skeleton.get(), 3, bone, offset, rotation);
    EXPECT_EQ(bone, -1);
    EXPECT_EQ(offset, Vector3(5, 5, 5));
    EXPECT_EQ(tags->findTag(skeleton.get(), "Missing"), -1);

    // A bound tag is written with its bone's name.
    const String text = tags->format(skeleton.get());
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "Grip \"right hand\" 1.000000 2.000000 3.000000 1.000000 0.000000 0.000000 0.000000");
    tags->removeTag(0);
    // An index that does not exist is ignored, so of the three tags only one is gone.
    tags->removeTag(7);
    EXPECT_EQ(tags->getNumTags(), 2);
    tags->addTag();
    EXPECT_EQ(tags->getTagName(2), "NewTag");
    // A new tag goes to the end of the list and starts on bone 0 with the identity rotation.
    EXPECT_EQ(tags->getTagRecord(2)->bone, 0);
    EXPECT_EQ(tags->getTagRecord(2)->rotation, Vector4(0, 0, 0, 1));
}

std::unique_ptr<Skin> readSkin(const std::string& text)
{
    // Works like readTags: the caller owns the skin, and the text is only read.
    return std::unique_ptr<Skin>(static_cast<Skin*>(
        Skin::create("s.skn", const_cast<char*>(text.data()), static_cast<uint32_t>(text.size()), 0)));
}

TEST(ModelTextTest, SkinSurfaces)
{
    auto skin = readSkin("surface 3 metal.sdr\n"
                         "SURFACE 4 glass.sdr NOHIGHLIGHT\n"
                         "junk words\n"
                         "dir Textures\\Models\n"
                         "surface 3 other.sdr\n"
                         "surface 5 cloth.sdr glow\n");
    // Only surface lines with their keyword in either case count. The junk and dir lines add
    // nothing, while the second line for surface 3 is stored as an entry of its own.
    ASSERT_EQ(skin->getSurfaces().count(), 4);
    EXPECT_TRUE(skin->isSurfaceHighlighted(3));
    EXPECT_FALSE(skin->isSurfaceHighlighted(4));
    // An unknown word after the shader name is ignored; only noHighlight, in any case, switches
    // highlighting off.
    EXPECT_TRUE(skin->isSurfaceHighlighted(5));
    EXPECT_FALSE(skin->isSurfaceHighlighted(6));
    EXPECT_EQ(skin->findSurface(3)->shaderName, "metal.sdr"); // the first of an id wins
    // A dir line applies only to the surfaces after it, so metal.sdr has no prefix and other.sdr
    // does. Backslashes in the folder become slashes.
    EXPECT_EQ(skin->getSurfaces()[2].shaderName, "Textures/Models/other.sdr");
    EXPECT_EQ(skin->findSurface(6), nullptr);
    EXPECT_FALSE(skin->getSurfaceShader(6).isValid());

    // No surface has id 8 yet, so setting its shader adds one, with highlighting on. That makes
    // five.
    skin->setSurfaceShaderName(8, "Textures/new.sdr");
    ASSERT_TRUE(skin->findSurface(8));
    EXPECT_TRUE(skin->findSurface(8)->highlight);
    Skin copy;
    copy.copySurfaces(skin.get());
    EXPECT_EQ(copy.getSurfaces().count(), 5);
    // Copying a skin onto itself must not empty it, whereas copying from null clears the list.
    copy.copySurfaces(&copy);
    EXPECT_EQ(copy.getSurfaces().count(), 5);
    copy.copySurfaces(nullptr);
    EXPECT_TRUE(copy.getSurfaces().empty());
    EXPECT_TRUE(readSkin("")->getSurfaces().empty());
}

// What the model files ask of the shader service, through the requester it installs.
struct ShaderRequest {
    std::string name;
    ModelShaderUse use;
    // Lets the test compare the whole list of requests, order included, in one check.
    bool operator==(const ShaderRequest&) const = default;
};
std::vector<ShaderRequest>& shaderRequests()
{
    // The requester captures nothing and so cannot reach a local list; it goes through this
    // function instead. The list lives as long as the process, which is why the test clears it
    // first.
    static std::vector<ShaderRequest> requests;
    return requests;
}

TEST(ModelTextTest, TheMapShaderAndEverySurfaceAreRequestedThroughTheInstalledRequester)
{
    shaderRequests().clear();
    // No resource system here: the handle takes a number that stands for the request.
    ModelSystem::setShaderRequester([](const String& name, ResourceHandle& handle, ModelShaderUse use) {
        shaderRequests().push_back({name.c_str(), use});
        // The index is the size after the push, so the first request gets 1 and the handle's
        // number tells which request filled it.
        handle.unsafeSetIndex(static_cast<int>(shaderRequests().size()));
    });
    ModelResource model;
    readModelText(model, "dir Models/Props\nmapShader map/wall\n");
    EXPECT_EQ(model.mapShader.getIndex(), 1) << "the name as it stands, not under the prefix";
    auto skin = readSkin("dir Textures/Models\nsurface 0 body.tga\nsurface 1 gear.tga noHighlight\nsurface 2\n");
    // The map shader was request 1 and body.tga request 2, so gear.tga is 3.
    EXPECT_EQ(skin->findSurface(1)->shader.getIndex(), 3);
    EXPECT_FALSE(skin->findSurface(2)->shader.isValid()) << "no name, no request";
    // Changing the name of an existing surface asks for its shader again, as request 4; the new
    // surface 7 then gets 5.
    skin->setSurfaceShaderName(1, "Textures/Models/other.tga");
    skin->setSurfaceShaderName(7, "Textures/Models/new.tga");
    EXPECT_EQ(skin->findSurface(7)->shader.getIndex(), 5);
    EXPECT_EQ(shaderRequests(), (std::vector<ShaderRequest>{{"map/wall", ModelShaderUse::Map},
                                                            {"Textures/Models/body.tga", ModelShaderUse::Surface},
                                                            {"Textures/Models/gear.tga", ModelShaderUse::Surface},
                                                            {"Textures/Models/other.tga", ModelShaderUse::Surface},
                                                            {"Textures/Models/new.tga", ModelShaderUse::Surface}}));
    // The requester belongs to ModelSystem and not to this test, so it has to be taken out again
    // or later tests would still call it. The last checks show that without one nothing is
    // requested.
    ModelSystem::setShaderRequester(nullptr);
    ModelResource without;
    readModelText(without, "mapShader map/wall\n");
    EXPECT_FALSE(without.mapShader.isValid());
    EXPECT_EQ(shaderRequests().size(), 5u);
}

// ---------------------------------------------------------------- through the resource system

class ModelPointTest : public ModelTest {
protected:
    // Writes a small model with all the parts the tests below need: three bones in a chain, one
    // animation and two tags, one of which shares its name with a bone. The base set-up comes
    // first because it prepares the place that asset writes to.
    void SetUp() override
    {
        ModelTest::SetUp();
        SkeletonDesc desc;
        desc.bones = {{"Root", -1}, {"Spine", 0}, {"Head", 1}};
        asset("Models/P/p.mds", writeSkeleton(desc));
        AnimationDesc anim;
        anim.numFrames = 6;
        anim.numBones = 3;
        // One pose per bone and frame: 6 * 3 = 18. The movement is 2 units for each of the 6
        // frames, 12 in all.
        anim.poses.assign(18, MdaPose{{0, 0, 0, 1}, {}});
        anim.movement.assign(6, Vector3(2.0f, 0, 0));
        anim.bounds.assign(6, MdaBounds{});
        asset("Models/P/walk.mda", writeAnimation(anim));
        asset("Models/P/p.tag", "Head Spine 0 0 1 1 0 0 0\n\"Left Eye\" Head 1 0 0 1 0 0 0\n");
        asset("Models/P/p.mdl", "dir Models/P\nskeleton p.mds\ntags p.tag\n"
                                "animations {\n walk walk fps 12\n {\n server\n {\n last done\n 2 step\n }\n }\n}\n");
    }
};

// Points are one numbering over two lists: bones take 0 to 2, and the tags follow at 3 and 4.
// Names are matched without regard to case.
TEST_F(ModelPointTest, BonesComeFirstThenTags)
{
    ModelResource* model = load("Models/P/p.mdl");
    ASSERT_TRUE(model);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(model->getNumBones(), 3);
    EXPECT_EQ(model->getNumPoints(), 5);
    EXPECT_EQ(model->getFirstTagIndex(), 3);
    EXPECT_EQ(model->findPoint("head"), 2); // a bone before a tag of the same name
    EXPECT_EQ(model->findPoint("left eye"), 4);
    EXPECT_EQ(model->findPoint("Nose"), -1);
    EXPECT_EQ(model->getPointName(1), "Spine");
    EXPECT_EQ(model->getPointName(4), "Left Eye");
    EXPECT_EQ(model->getPointName(5), "");
    EXPECT_EQ(model->getBoneName(2), "Head");
    int bone;
    Vector3 offset;
    Vector4 rotation;
    // A bone as a point is the bone itself with no offset. A tag, as in point 3, gives the bone it
    // hangs on and its own offset.
    model->getPoint(1, bone, offset, rotation);
    EXPECT_EQ(bone, 1);
    EXPECT_EQ(offset, Vector3());
    model->getPoint(3, bone, offset, rotation);
    EXPECT_EQ(bone, 1);
    EXPECT_EQ(offset, Vector3(0, 0, 1));
    // Unlike getTag, an index out of range also resets the offset and rotation, so nothing from
    // the call before is left in them.
    model->getPoint(9, bone, offset, rotation);
    EXPECT_EQ(bone, -1);
    EXPECT_EQ(offset, Vector3());
    EXPECT_EQ(rotation, Vector4(0, 0, 0, 1));

    // The animation's numbers come from its file.
    const Animation* walk = model->getAnimation(0);
    EXPECT_EQ(walk->getNumFrames(), 6);
    EXPECT_FLOAT_EQ(walk->getDuration(), 0.5f);
    // Distance per frame times frames per second: 12 / 6 * 12 = 24 units per second, the same as
    // 12 units over the half second the animation lasts.
    EXPECT_FLOAT_EQ(walk->getMoveSpeed(), 12.0f / 6.0f * 12.0f);
    EXPECT_EQ(walk->getCommandFrame("done"), 6); // the frame count, not the last frame
    // The last command, index 0 in the server list, is found as a frame command on frame 5, the
    // final one of six. Asking for it under its own type finds nothing, as the last check shows.
    EXPECT_EQ(walk->findFirstCommand(kAnimationCommandFrame, 5, false), 0);
    EXPECT_EQ(walk->findFirstCommand(kAnimationCommandFrame, 2, false), 1);
    // The search goes on after the index given, here 0, so a caller can walk through all commands
    // of one frame by passing back each result.
    EXPECT_EQ(walk->findCommand(kAnimationCommandFrame, 5, 0, false), -1);
    EXPECT_EQ(walk->findFirstCommand(kAnimationCommandFrame, 4, false), -1);
    EXPECT_EQ(walk->findFirstCommand(kAnimationCommandLast, 5, false), -1);
}

// The editor names tags by point index, so 4 is the second tag. Case is ignored in the bone's
// name, and the file gets the skeleton's spelling, Root.
TEST_F(ModelPointTest, TheEditorChangesAndSavesTags)
{
    ModelResource* model = load("Models/P/p.mdl");
    ASSERT_TRUE(model);
    model->setTagName(4, "Right Eye");
    model->setTagBone(4, "ROOT");
    model->setTagName(1, "Renamed Bone"); // bones are not tags
    model->addTag();
    EXPECT_EQ(model->getNumPoints(), 6);
    model->setTagPoint(5, 2, Vector3(0, 0, 3), Vector4(0, 0, 0, 1));
    // Removing point 3 moves the later tags down by one: Right Eye becomes 3 and the new tag 4.
    model->removeTag(3);
    EXPECT_EQ(model->getNumPoints(), 5);
    ASSERT_TRUE(model->saveTags(kDirAssets));
    // Right Eye keeps its offset of 1 0 0 although its bone changed; moving a tag to another bone
    // does not recompute its place.
    EXPECT_EQ(tmp.read("app/Assets/Models/P/p.tag"),
              "\"Right Eye\" Root 1.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000\n"
              "NewTag Head 0.000000 0.000000 3.000000 1.000000 0.000000 0.000000 0.000000\n");
}

TEST(ModelTagPathTest, OnlyARelativePathThatClimbsNowhereIsSavable)
{
    // Every part between slashes must be a real name: empty parts, single dots and double dots are
    // refused, as are a leading slash, a drive letter and backslashes.
    const std::pair<const char*, bool> cases[] = {
        {"Models/P/p.tag", true},
        {"p.tag", true},
        {"", false},
        {"/etc/p.tag", false},
        {"Models/../../p.tag", false},
        {"..", false},
        {"C:/Models/p.tag", false},
        {"Models\\P\\p.tag", false},
        {"Models//p.tag", false},
        {"Models/./p.tag", false},
    };
    for (const auto& [path, savable] : cases)
        EXPECT_EQ(ModelResource::isSavableTagPath(path), savable) << path;
}

// A model whose parts are missing still loads, and its accessors must give empty answers instead
// of failing.
TEST_F(ModelPointTest, MissingPartsAreReportedAndLeftOut)
{
    asset("Models/P/lost.mdl", "dir Models/P\nskeleton gone.mds\ntags p.tag\nanimations {\n walk nowhere\n {\n }\n}\n");
    ModelResource* model = load("Models/P/lost.mdl");
    ASSERT_TRUE(model);
    const std::vector<String> lines = errors();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Couldn't find Models/P/gone.mds\n");
    EXPECT_EQ(lines[1], "Couldn't find Models/P/nowhere.mda\n");
    EXPECT_EQ(model->getSkeleton(), nullptr);
    // The tag file exists and is not reported, but without a skeleton there are no points at all,
    // not even tags.
    EXPECT_EQ(model->getNumPoints(), 0);
    EXPECT_EQ(model->getFirstTagIndex(), -1);
    EXPECT_EQ(model->findPoint("Head"), -1);
    EXPECT_EQ(model->getPointName(0), "");
    // The animation keeps its place in the list with 0 frames, and its speed is 0 rather than the
    // result of dividing by no frames.
    EXPECT_EQ(model->getAnimation(0)->getNumFrames(), 0);
    EXPECT_EQ(model->getAnimation(0)->getMoveSpeed(), 0.0f);
    EXPECT_FALSE(model->saveTags(kDirAssets));
}

// The parts of odd.mdl are intact files of another kind and are left out without a report. Only
// the damaged skeleton adds a line, so one error covers both loads.
TEST_F(ModelPointTest, APartOfTheWrongKindOrDamagedCountsAsMissing)
{
    asset("Models/P/broken.mds", Bytes{1, 2, 3});
    asset("Models/P/odd.mdl", "dir Models/P\nskeleton walk.mda\nmesh p.mds\n");
    asset("Models/P/damaged.mdl", "dir Models/P\nskeleton broken.mds\n");
    ModelResource* odd = load("Models/P/odd.mdl");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->getSkeleton(), nullptr);
    EXPECT_EQ(odd->getMesh(), nullptr);
    ModelResource* damaged = load("Models/P/damaged.mdl");
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->getSkeleton(), nullptr);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], "Bad skeleton file Models/P/broken.mds: only 3 bytes\n");
}

TEST(ModelTextTest, FindRandomAnimationPicksAmongTheNamesakes)
{
    RandomSystem::create();
    ModelResource model;
    readModelText(model, kAnimations);
    std::set<int> seen;
    // With two equally likely namesakes, 64 draws practically cannot miss one of them, and the set
    // shows that nothing else is ever picked.
    for (int i = 0; i < 64; ++i)
        seen.insert(model.findRandomAnimation("ATTACK"));
    EXPECT_EQ(seen, (std::set<int>{1, 2}));
    int first = -1;
    int count = 0;
    model.countAnimations("attack", first, count);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(count, 2);
    // The last argument counts namesakes onwards from the first: 1 is the second attack at index
    // 2, and 2 is past the end.
    EXPECT_EQ(model.findAnimationFrom("attack", first, 1), 2);
    EXPECT_EQ(model.findAnimationFrom("attack", first, 2), -1);
    // An unknown name overwrites both results, so the values from the call before do not linger.
    model.countAnimations("fly", first, count);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(model.findRandomAnimation("walk"), 0);
    EXPECT_EQ(model.findRandomAnimation("fly"), -1);
    RandomSystem::destroy();
}

} // namespace
