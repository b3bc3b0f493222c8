// A model: a ".mdl" text file that names the skeleton, mesh, tags and skin of
// a skinned ("3d") model, or the sprite animations of a flat ("2d") one, lists
// its animations with their frame commands, and carries the placement data the
// world reads (collision grid, drawing offset, in-way fading, light, scale).
//
// Parts load on their own; every operation looks for them when it is called
// and gives its neutral value (0, -1, null, empty) without them. Placement is
// measured in the game's tile and grid cell sizes, which the game definitions
// hand over (setPlacementSizes); without them offsets are kept as written and a
// model without a collision grid blocks nothing.
#pragma once

#include <memory>

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"
#include "engine/data/BitArray.h"
#include "engine/resources/Resource.h"
#include "game/enums/GameEnums.h"
#include "game/enums/NameTables.h"
#include "render/model/ModelPose.h"

class MeshResource;
class Skin;
class TagsResource;
class TokenParser;

enum AnimationCommandType {
    kAnimationCommandFrame = 0,
    kAnimationCommandEntry = 1,
    kAnimationCommandExit = 2,
    kAnimationCommandFirst = 3,
    kAnimationCommandLast = 4,
    kAnimationCommandEvery = 5,
};

// One line of an animation's client or server command list.
struct AnimationCommand {
    int type = kAnimationCommandFrame;
    int frame = -1; // for type kAnimationCommandFrame only
    String name;
    Array<String> args;
};

class Animation {
public:
    int type = kModelType3d; // 3d: skeletal, from an "mda" file; 2d: sprite frames
    String name;             // several animations may share a name
    ResourceHandle resource;
    int numFrames = 0; // sprite animations only
    float fps = 20.0f;
    bool additive = false;
    bool matchMoveSpeed = false;
    bool matchAttackSpeed = false;
    String baseTexture;
    int directions = 8;
    Array<ResourceHandle> textures; // directions x numFrames sprite frames
    Array<AnimationCommand> clientCommands;
    Array<AnimationCommand> serverCommands;

    // Null for a sprite animation or when its file did not load.
    AnimationResource* getAnimationResource() const;
    int getNumFrames() const;
    float getFps() const { return fps; }
    // Seconds; 0 when fps is not above 0.
    float getDuration() const;
    // fps / frames x the sum of the frames' forward movement.
    float getMoveSpeed() const;
    ResourceHandle* getResourceHandle() { return &resource; }

    const AnimationCommand* getCommand(int index, bool client) const;
    // The first command after position after that matches: entry and exit by
    // type; with type 0 a command of that frame, "every", "first" at frame 0 or
    // "last" at the last frame. -1 when none.
    int findCommand(int type, int frame, int after, bool client) const;
    int findFirstCommand(int type, int frame, bool client) const { return findCommand(type, frame, -1, client); }
    // The frame of the first server command of the name: 0 for "first", the
    // frame count for "last"; 0 when none has the name.
    int getCommandFrame(const String& name) const;
    // getCommandFrame over fps (the animation's own when fps is not above 0).
    float getCommandTime(const String& name, float fps) const;

    void setSpriteTexture(int direction, int frame, const ResourceHandle& handle);
    // The first texture when direction or frame is out of range; null without textures.
    const ResourceHandle* getSpriteTexture(int direction, int frame) const;

    // The entry readers of an animations block (after the animation's name).
    bool readSkeletal(TokenParser& parser, const String& prefix, const String& fileName);
    bool readSprite(TokenParser& parser, const String& fileName);

private:
    const Array<AnimationCommand>& commands(bool client) const { return client ? clientCommands : serverCommands; }
    int spriteIndex(int direction, int frame) const;
};

// The skinned geometry of a model's first cacheable draw, kept for the
// model's life: indices relative to the first vertex, and per vertex its
// position, normal and texture coordinates (u, v).
struct ModelGeometryCache {
    Array<int> indices;
    Array<Vector3> positions;
    Array<Vector3> normals;
    Array<Vector2> texCoords;
};

class ModelResource : public Resource {
public:
    // The "mdl" processor; the text is not kept.
    static Resource* create(const String& name, void* data, uint32_t size, int loadArgument);
    void read(TokenParser& parser, const String& fileName);

    // Fields, with the keys that set them.
    int type = kModelType3d;                      // "type"
    ResourceHandle skeleton;                      // "skeleton"
    ResourceHandle mesh;                          // "mesh"
    ResourceHandle tags;                          // "tags"
    ResourceHandle skin;                          // "skin"
    ResourceHandle mapShader;                     // requested by the shader service
    String mapShaderName;                         // "mapShader"
    bool useDefaultMapShader = true;              // "useDefaultMapShader"
    String tagsFileName;                          // "tags", the full path, for saving
    Array<std::unique_ptr<Animation>> animations; // "animations"
    Color lightColor;                             // "lightColor"
    float lightIntensity = 0.0f;                  // "lightIntensity"
    BitArray collisionGrid;                       // "collision": row-major, true = occupied
    int collisionWidth = 0;
    int collisionHeight = 0;
    int collisionGridOffsetX = 0; // "collisionGridOffset"
    int collisionGridOffsetY = 0;
    float offsetX = 0.0f; // "offset", less half a tile
    float offsetY = 0.0f;
    bool hasOffset = false;
    int inWayAlphaType = kInWayAlphaTypeNormal; // "InWayAlphaType"
    float inWayMinFade = 0.5f;                  // "InWayMinFade"
    float inWayMinOffsetX = 0.0f;               // "InWayMinOffset"
    float inWayMinOffsetY = 0.0f;
    float inWayMaxOffsetX = 0.0f; // "InWayMaxOffset"
    float inWayMaxOffsetY = 0.0f;
    float inWayScaleX = 1.0f; // "InWayScale"
    float inWayScaleY = 1.0f;
    String objectType;           // "ObjectType"
    bool randomRotation = false; // "randomRotation"
    float randomScaleMin = 1.0f; // "randomScale"
    float randomScaleMax = 1.0f;
    bool detailModel = false; // "DetailModel"
    bool blocksSight = false; // "BlocksSight"
    bool cull = true;         // "Cull"
    // Filled by the renderer's first draw of a static single-surface model; never cleared.
    ModelGeometryCache geometryCache;

    // Parts, waiting for the loader; null when absent.
    SkeletonResource* getSkeleton() const;
    MeshResource* getMesh() const;
    TagsResource* getTags() const;
    Skin* getSkin() const;

    int getAnimationCount() const { return animations.count(); }
    Animation* getAnimation(int index) const;
    // One of the animations of the name (case-blind), drawn at random; -1 when none.
    int findRandomAnimation(const String& name) const;
    // The first animation of the name and how many have it (case-blind);
    // -1 and 0 when none.
    void countAnimations(const String& name, int& first, int& count) const;
    // The pick-th animation of the name from first on (as countAnimations gave
    // them); -1 past the last.
    int findAnimationFrom(const String& name, int first, int pick) const;
    int getNumBones() const;
    ResourceHandle* getMapShader() { return &mapShader; }

    // The tile size and grid cells per tile that placement is measured in; 0
    // for none. Models read after a change use the new sizes.
    static void setPlacementSizes(float tileSize, int cellsPerTile);

    // Placement for a facing direction (0 to 7).
    Vector2 getOffset(int direction) const;
    int getCollisionGridOffsetX(int direction) const;
    int getCollisionGridOffsetY(int direction) const;
    int getCollisionWidth(int direction) const;
    int getCollisionHeight(int direction) const;
    // The grid turned to the facing; a cell outside it is free.
    bool isCollisionCell(int column, int row, int direction) const;

    void printInfo() override;

    // Points: the skeleton's bones (0 .. numBones - 1), then the tags.
    int getNumPoints() const;
    int getFirstTagIndex() const;
    // A bone of the name first, else a tag; -1 when neither.
    int findPoint(const String& name) const;
    // Bone -1, offset 0 and no rotation when the point does not exist.
    void getPoint(int index, int& bone, Vector3& offset, Vector4& rotation) const;
    String getPointName(int index) const;
    String getBoneName(int index) const;

    // The model editor's tag changes; bone indices change nothing.
    void setTagPoint(int index, int bone, const Vector3& offset, const Vector4& rotation);
    void setTagName(int index, const String& name);
    void setTagBone(int index, const String& boneName);
    void addTag();
    void removeTag(int index);
    // Every tag into the model's tag file below the directory kind's folder;
    // false without a skeleton or tags, or for a path that is not savable.
    [[nodiscard]] bool saveTags(int directoryKind);
    // The tag file's path comes from the model file: only a relative path
    // whose parts climb nowhere (no "..", no root, no drive) is written.
    static bool isSavableTagPath(const String& path);

    // Where a point of the model is, in the world, at a moment of an animation,
    // and which way it faces. origin and rotation place the model, frame and
    // previousFrame count frames from 0, animation and previousAnimation index
    // the animation list (-1 none). False, with the outputs unwritten, when the
    // model, the animation or the point is missing.
    bool getAnimatedPointTransform(const Position3& origin, const Matrix3x3& rotation, int point, int animation,
                                   float frame, float scale, int previousAnimation, float previousFrame,
                                   Position3& position, Matrix3x3& orientation) const;
    // Every bone for skinning (out is resized to the skeleton); false when a
    // part is missing or the animation's bone count is not the skeleton's.
    bool computeSkeletonPose(int animation, float frame, int previousAnimation, float previousFrame,
                             Array<BoneCache>& out) const;

private:
    AnimationResource* animationResourceAt(int index) const;
    void readAnimations(TokenParser& parser, const String& prefix, const String& fileName);
    void readCollision(TokenParser& parser, const String& fileName);
    int tagIndex(int point) const;
};
