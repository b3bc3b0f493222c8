/*
 * Reads a model's text description and answers queries about the model. read takes the keys in
 * file order and hands the animation and collision blocks to their own readers; the parts it meets
 * become resource handles, which later queries resolve on each call and test for null. Points
 * share one index range, the skeleton's bones first and the tags after them. The tile size and the
 * cells per tile are shared by all models: setPlacementSizes must run before a model with an
 * offset key is read, while the collision queries look up the cells per tile when asked.
 */
#include "render/model/ModelResource.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "engine/core/ColorSystem.h"
#include "engine/core/Math.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/core/TokenParser.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "render/model/ModelSupport.h"
#include "render/model/ModelSystem.h"
#include "render/model/Skin.h"
#include "render/model/TagsResource.h"

namespace {

// More would name more texture files than any sprite has: the frame number
// format ends at four digits and the direction infixes at eight.
constexpr int kMaxSpriteFrames = 9999;
constexpr int kMaxSpriteDirections = 8;

// Indexed by direction, so direction 2 gives "_r_". The entries must stay as many as
// kMaxSpriteDirections, the limit readSprite checks before it indexes here.
const char* const kDirectionInfixes[kMaxSpriteDirections] = {"_u_", "_ur_", "_r_", "_dr_",
                                                             "_d_", "_dl_", "_l_", "_ul_"};

// A part the file names. A missing file is reported here and leaves the handle
// empty, so that the model lacks the part instead of the program ending when
// the part is fetched.
void requestPart(const String& path, ResourceHandle& handle)
{
    if (!gResourceSystem)
        return;
    if (gFileSystem && !gFileSystem->fileExists(path)) {
        reportError("Couldn't find %s\n", path.c_str());
        handle = ResourceHandle();
        return;
    }
    gResourceSystem->request(path, handle);
}

// Directions 2 and 6 are the quarter turns, at which x changes places with y and width with
// height. 0 and 4 keep the axes.
bool isTurned(int direction) { return direction == 2 || direction == 6; }

// Set from the main thread, read by the loader thread as it reads offsets.
std::atomic<float> gTileSize{0.0f};
std::atomic<int> gCellsPerTile{0};

Vector2 tileSize()
{
    const float t = gTileSize.load(std::memory_order_relaxed);
    return Vector2(t, t);
}

int gridCellsPerTile() { return gCellsPerTile.load(std::memory_order_relaxed); }

} // namespace

// ---------------------------------------------------------------- animations

AnimationResource* Animation::getAnimationResource() const
{
    // Null for a sprite animation, which has no animation file; callers treat that like a skeletal
    // animation whose file is absent.
    return type == kModelType3d ? resourceOf<AnimationResource>(resource) : nullptr;
}

int Animation::getNumFrames() const
{
    // A sprite's count comes from the model text, a skeletal animation's from its file, so the
    // latter is 0 when the file is absent.
    if (type != kModelType3d)
        return numFrames;
    const AnimationResource* file = getAnimationResource();
    return file ? file->getNumFrames() : 0;
}

float Animation::getDuration() const { return fps > 0.0f ? static_cast<float>(getNumFrames()) / fps : 0.0f; }

// The mean forward movement per frame times the frame rate: 10 frames that each move 3 along x at
// 20 fps give 20 / 10 * 30 = 60 units a second. The division relies on a loaded file having at
// least one frame.
float Animation::getMoveSpeed() const
{
    const AnimationResource* file = getAnimationResource();
    if (!file)
        return 0.0f;
    float distance = 0.0f;
    for (int f = 0; f < file->getNumFrames(); ++f)
        distance += file->getMovement(f).x;
    return fps / static_cast<float>(file->getNumFrames()) * distance;
}

// The pointer leads into the animation's own list, so it must not be kept across a change to that
// list.
const AnimationCommand* Animation::getCommand(int index, bool client) const
{
    const Array<AnimationCommand>& list = commands(client);
    return list.validIndex(index) ? &list[static_cast<size_t>(index)] : nullptr;
}

// Searches on from the entry behind after, so a caller gets every match by starting with -1 and
// passing each result back in until -1 returns. The type asked for is an event: a frame event
// matches "every", "first", "last" and numbered commands, while entry and exit match their own
// type alone.
int Animation::findCommand(int type, int frame, int after, bool client) const
{
    if (type != kAnimationCommandFrame && type != kAnimationCommandEntry && type != kAnimationCommandExit)
        return -1;
    const Array<AnimationCommand>& list = commands(client);
    // Worked out for frame events alone, since the entry and exit branch never looks at it.
    const int lastFrame = type == kAnimationCommandFrame ? getNumFrames() - 1 : -1;
    // Anything below -1 starts at 0 too, which keeps the index from going negative.
    for (int i = after < -1 ? 0 : after + 1; i < list.count(); ++i) {
        const AnimationCommand& c = list[static_cast<size_t>(i)];
        if (type != kAnimationCommandFrame) {
            if (c.type == type)
                return i;
            continue;
        }
        if (c.type == kAnimationCommandEvery || (c.type == kAnimationCommandFirst && frame == 0) ||
            (c.type == kAnimationCommandLast && frame == lastFrame) ||
            (c.type == kAnimationCommandFrame && c.frame == frame))
            return i;
    }
    return -1;
}

// The first server command with the name decides; client commands are not searched, and an unknown
// name gives 0. "last" yields the frame count, the end of the animation, whereas findCommand
// matches it on the final frame: with 10 frames, 10 here and 9 there.
int Animation::getCommandFrame(const String& commandName) const
{
    for (const AnimationCommand& c : serverCommands) {
        if (c.name.compareNoCase(commandName) != 0)
            continue;
        if (c.type == kAnimationCommandFirst)
            return 0;
        if (c.type == kAnimationCommandLast)
            return getNumFrames();
        return c.frame;
    }
    return 0;
}

float Animation::getCommandTime(const String& commandName, float rate) const
{
    // A positive rate replaces the animation's own fps, so frame 12 at rate 24 is 0.5 seconds.
    // With neither positive the time is 0 instead of a division by zero.
    const float f = rate > 0.0f ? rate : fps;
    return f > 0.0f ? static_cast<float>(getCommandFrame(commandName)) / f : 0.0f;
}

// Textures lie direction by direction: with 5 frames, direction 2 and frame 3 give 2 * 5 + 3 = 13.
// readSprite fills the list with the same formula, so the two must change together.
int Animation::spriteIndex(int direction, int frame) const
{
    // A sprite drawn from one side answers for whatever direction is asked.
    if (directions == 1)
        direction = 0;
    if (frame < 0 || frame >= numFrames || direction < 0 || direction >= directions)
        return -1;
    return direction * numFrames + frame;
}

void Animation::setSpriteTexture(int direction, int frame, const ResourceHandle& handle)
{
    const int index = spriteIndex(direction, frame);
    if (textures.validIndex(index))
        textures[static_cast<size_t>(index)] = handle;
}

const ResourceHandle* Animation::getSpriteTexture(int direction, int frame) const
{
    // Checked first because the fallback below takes element 0, which an empty list lacks. A
    // direction or frame out of range therefore shows the first texture instead of none.
    if (textures.empty())
        return nullptr;
    const int index = spriteIndex(direction, frame);
    return &textures[textures.validIndex(index) ? static_cast<size_t>(index) : 0];
}

namespace {

void readCommandList(TokenParser& parser, Array<AnimationCommand>& list)
{
    // Word t becomes type t + 1, so this order must match the values of the kAnimationCommand
    // constants.
    static const char* const kTypeWords[] = {"entry", "exit", "first", "last", "every"};
    parser.expectToken("{", true, true);
    String first;
    // One command per line: a type word or a frame number, the command's name, then arguments up
    // to the end of the line. The empty-token test stops the loop as the closing brace does.
    while (parser.getToken(first, true) && !first.empty() && first != "}") {
        AnimationCommand command;
        command.type = kAnimationCommandFrame;
        for (int t = 0; t < 5; ++t)
            if (first.equalsNoCase(kTypeWords[t]))
                command.type = t + 1;
        // The other types carry -1, which equals no real frame. atoi gives 0 for a word that is
        // neither a type nor a number, so such a line becomes a command of frame 0.
        command.frame = command.type == kAnimationCommandFrame ? std::atoi(first.c_str()) : -1;
        parser.getToken(command.name, false);
        String arg;
        while (parser.getToken(arg, false))
            command.args.push_back(arg);
        list.push_back(std::move(command));
    }
}

} // namespace

bool Animation::readSkeletal(TokenParser& parser, const String& prefix, const String&)
{
    type = kModelType3d;
    String file;
    if (parser.getToken(file, false) && !file.empty()) {
        FileSystem::addExtensionIfMissing("mda", file);
        requestPart(prefix + file, resource);
    }
    String option;
    // Options stand on the same line as the file name; a word that is not known is passed over.
    while (parser.getToken(option, false)) {
        if (option.equalsNoCase("matchMoveSpeed"))
            matchMoveSpeed = true;
        else if (option.equalsNoCase("matchAttackSpeed"))
            matchAttackSpeed = true;
        else if (option.equalsNoCase("fps"))
            parser.getFloat(fps, false);
    }
    parser.expectToken("{", true, true);
    String word;
    while (parser.getToken(word, true) && word != "}") {
        if (word.equalsNoCase("client"))
            readCommandList(parser, clientCommands);
        else if (word.equalsNoCase("server"))
            readCommandList(parser, serverCommands);
    }
    // True even when the file was missing: the animation keeps its name, commands and place in the
    // list, and reports 0 frames.
    return true;
}

bool Animation::readSprite(TokenParser& parser, const String& fileName)
{
    type = kModelType2d;
    parser.expectToken("{", true, true);
    String word;
    while (parser.getToken(word, true) && word != "}") {
        // These keys tell case apart.
        if (word == "baseTexture")
            parser.getToken(baseTexture, false);
        else if (word == "frames")
            parser.getInt(numFrames, false);
        else if (word == "fps")
            parser.getFloat(fps, false);
        else if (word == "directions")
            parser.getInt(directions, false);
        else if (word == "additive")
            additive = true;
    }
    // A false return drops the animation from the model. This case is silent; the limits below are
    // reported.
    if (numFrames < 1 || baseTexture.empty())
        return false;
    if (numFrames > kMaxSpriteFrames || directions < 1 || directions > kMaxSpriteDirections) {
        reportError("Sprite animation %s in model %s has %d frames in %d directions\n", name.c_str(), fileName.c_str(),
                    numFrames, directions);
        return false;
    }

    String base = baseTexture;
    FileSystem::removeExtension(base);
    // The limits just checked keep the product at 9999 * 8 = 79992 or less, so it cannot overflow
    // an int.
    textures.resize(static_cast<size_t>(numFrames * directions));
    // Numbers are padded to the width of the highest one: 9 frames run from 1 to 9, 12 frames from
    // 01 to 12.
    const char* numberFormat = numFrames <= 9 ? "%01d" : numFrames <= 99 ? "%02d" : numFrames <= 999 ? "%03d" : "%04d";
    for (int d = 0; d < directions; ++d) {
        // With base "fx/fire", 12 frames and 4 directions, direction 2 and frame 0 request
        // "Textures/fx/fire_r_01.tga". With a single direction the infix is left out, giving
        // "Textures/fx/fire01.tga".
        String stem = "Textures/" + base;
        if (directions >= 2)
            stem += kDirectionInfixes[d];
        for (int f = 0; f < numFrames; ++f) {
            String file = stem;
            file.appendFormat(numberFormat, f + 1);
            file += ".tga";
            if (gResourceSystem)
                gResourceSystem->request(file, textures[static_cast<size_t>(d * numFrames + f)]);
        }
    }
    return true;
}

// ---------------------------------------------------------------- reading

Resource* ModelResource::create(const String& name, void* data, uint32_t size, int)
{
    return readTextResource<ModelResource>(
        data, size, [&name](ModelResource& model, TokenParser& parser) { model.read(parser, name); });
}

// The order of keys matters. "dir" prefixes the parts and animation files named after it and not
// those before it, and "type" must come ahead of "animations", because readAnimations picks the
// reader by it.
void ModelResource::read(TokenParser& parser, const String& fileName)
{
    String prefix;
    String key;
    String word;
    while (parser.getToken(key, true)) {
        if (key.equalsNoCase("dir")) {
            // Cleared first so that a "dir" without a value does not keep the prefix of an earlier
            // one.
            prefix.clear();
            parser.getToken(prefix, false);
            FileSystem::normalizeDirectory(prefix);
        } else if (key.equalsNoCase("type")) {
            if (parser.getToken(word, false))
                type = modelTypeFromName(word);
        } else if (key.equalsNoCase("skeleton") || key.equalsNoCase("mesh") || key.equalsNoCase("tags") ||
                   key.equalsNoCase("skin")) {
            if (!parser.getToken(word, false) || word.empty())
                continue;
            const String path = prefix + word;
            ResourceHandle& handle = key.equalsNoCase("skeleton") ? skeleton
                                     : key.equalsNoCase("mesh")   ? mesh
                                     : key.equalsNoCase("tags")   ? tags
                                                                  : skin;
            requestPart(path, handle);
            // Kept as text besides the handle, because saveTags writes the tags back to this path.
            if (key.equalsNoCase("tags"))
                tagsFileName = path;
        } else if (key.equalsNoCase("mapShader")) {
            // The name as it stands: the prefix names the model's parts only.
            parser.getToken(mapShaderName, false);
            ModelSystem::requestShader(mapShaderName, mapShader, ModelShaderUse::Map);
        } else if (key.equalsNoCase("useDefaultMapShader")) {
            parser.getBool(useDefaultMapShader, false);
        } else if (key.equalsNoCase("lightIntensity")) {
            parser.getFloat(lightIntensity, false);
        } else if (key.equalsNoCase("InWayMinFade")) {
            parser.getFloat(inWayMinFade, false);
        } else if (key.equalsNoCase("InWayScale")) {
            const Vector2 v = parseVector2(parser);
            inWayScaleX = v.x;
            inWayScaleY = v.y;
        } else if (key.equalsNoCase("InWayMinOffset")) {
            const Vector2 v = parseVector2(parser);
            inWayMinOffsetX = v.x;
            inWayMinOffsetY = v.y;
        } else if (key.equalsNoCase("InWayMaxOffset")) {
            const Vector2 v = parseVector2(parser);
            inWayMaxOffsetX = v.x;
            inWayMaxOffsetY = v.y;
        } else if (key.equalsNoCase("randomScale")) {
            const Vector2 v = parseVector2(parser);
            randomScaleMin = v.x;
            randomScaleMax = v.y;
        } else if (key.equalsNoCase("collisionGridOffset")) {
            // Zeroed first so that a line with fewer numbers does not keep the values of an
            // earlier key.
            collisionGridOffsetX = 0;
            collisionGridOffsetY = 0;
            parser.getInt(collisionGridOffsetX, false);
            parser.getInt(collisionGridOffsetY, false);
        } else if (key.equalsNoCase("randomRotation")) {
            parser.getBool(randomRotation, false);
        } else if (key.equalsNoCase("DetailModel")) {
            parser.getBool(detailModel, false);
        } else if (key.equalsNoCase("BlocksSight")) {
            parser.getBool(blocksSight, false);
        } else if (key.equalsNoCase("Cull")) {
            parser.getBool(cull, false);
        } else if (key.equalsNoCase("ObjectType")) {
            parser.getToken(objectType, false);
        } else if (key.equalsNoCase("InWayAlphaType")) {
            parser.getToken(word, false);
            inWayAlphaType = gInWayAlphaTypeTable.nameToNum(word);
        } else if (key.equalsNoCase("lightColor")) {
            parser.getToken(word, false);
            ColorSystem::getColorByName(word, lightColor);
        } else if (key.equalsNoCase("offset")) {
            const Vector2 v = parseVector2(parser);
            const Vector2 tile = tileSize();
            // Stored less half a tile, using the tile size at the time of reading: with a tile of
            // 64, "offset 40 16" becomes 8 and -16. A later setPlacementSizes does not change
            // models already read.
            offsetX = v.x - 0.5f * tile.x;
            offsetY = v.y - 0.5f * tile.y;
            // Marks that the key was present, since an offset of zero is a valid result and
            // getOffset cannot tell the two apart by value.
            hasOffset = true;
        } else if (key.equalsNoCase("animations")) {
            readAnimations(parser, prefix, fileName);
        } else if (key.equalsNoCase("collision")) {
            readCollision(parser, fileName);
        }
        // Any other word is skipped, and what follows it is read as keys.
    }
}

void ModelResource::readAnimations(TokenParser& parser, const String& prefix, const String& fileName)
{
    parser.expectToken("{", true, true);
    String word;
    while (parser.getToken(word, true) && word != "}") {
        // Held by pointer, so an Animation stays at its address when the list grows.
        auto animation = std::make_unique<Animation>();
        animation->name = word;
        bool read = false;
        if (type == kModelType3d)
            read = animation->readSkeletal(parser, prefix, fileName);
        else if (type == kModelType2d)
            read = animation->readSprite(parser, fileName);
        // A refused sprite animation leaves no gap, so the ones after it get lower indices than
        // their place in the file suggests.
        if (read)
            animations.push_back(std::move(animation));
    }
}

void ModelResource::readCollision(TokenParser& parser, const String& fileName)
{
    parser.expectToken("{", true, true);
    BitArray cells;
    int width = 0;
    int height = 0;
    String word;
    bool closed = false;
    // One row per line; the closing brace belongs on a line of its own, and a
    // row it ends is not counted.
    while (!closed && parser.getToken(word, true)) {
        int rowLength = 0;
        do {
            if (word == "}") {
                closed = true;
                break;
            }
            // Any nonzero number sets the cell. Cells are appended row after row, the layout
            // isCollisionCell indexes.
            cells.push_back(std::atoi(word.c_str()) != 0);
            ++rowLength;
        } while (parser.getToken(word, false));
        if (closed)
            break;
        ++height;
        if (rowLength > width)
            width = rowLength;
    }
    // The product matches when each row is as long as the longest: rows of 3 and 2 cells make 5,
    // not 3 * 2 = 6, and are refused. The 64-bit product cannot overflow.
    if (static_cast<int64_t>(cells.size()) != int64_t(width) * height) {
        reportError("Collision data inconsistent in model %s\n", fileName.c_str());
        return;
    }
    // Replaced together and after the check, so a refused block leaves an earlier grid and its
    // sizes in place.
    collisionGrid = std::move(cells);
    collisionWidth = width;
    collisionHeight = height;
}

// ---------------------------------------------------------------- parts and animations

SkeletonResource* ModelResource::getSkeleton() const { return resourceOf<SkeletonResource>(skeleton); }

MeshResource* ModelResource::getMesh() const { return resourceOf<MeshResource>(mesh); }

TagsResource* ModelResource::getTags() const { return resourceOf<TagsResource>(tags); }

Skin* ModelResource::getSkin() const { return resourceOf<Skin>(skin); }

Animation* ModelResource::getAnimation(int index) const
{
    return animations.validIndex(index) ? animations[static_cast<size_t>(index)].get() : nullptr;
}

// Null for an index out of range as well as for a sprite or an absent file, so a caller can pass
// -1 when there was no previous animation.
AnimationResource* ModelResource::animationResourceAt(int index) const
{
    const Animation* animation = getAnimation(index);
    return animation ? animation->getAnimationResource() : nullptr;
}

namespace {

// Figures ask for their idle animation every step: names of another length
// are passed over without a look at their letters.
bool isAnimationNamed(const Animation& animation, const String& name)
{
    return animation.name.size() == name.size() && animation.name.compareNoCase(name) == 0;
}

} // namespace

// Counts the animations sharing the name, then picks one by its rank among them. With matches at
// 1, 4 and 6, first is 1 and count is 3, and a pick of 2 returns 6.
int ModelResource::findRandomAnimation(const String& animationName) const
{
    int first = -1;
    int count = 0;
    countAnimations(animationName, first, count);
    if (count == 0)
        return -1;
    return findAnimationFrom(animationName, first, RandomSystem::randomInt(count));
}

void ModelResource::countAnimations(const String& animationName, int& first, int& count) const
{
    first = -1;
    count = 0;
    // count++ runs on a match alone, because && stops at a failed name test; first is thus set
    // once, at the first match.
    for (int i = 0; i < animations.count(); ++i)
        if (isAnimationNamed(*animations[static_cast<size_t>(i)], animationName) && count++ == 0)
            first = i;
}

int ModelResource::findAnimationFrom(const String& animationName, int first, int pick) const
{
    // Starting at the first match saves a second look at the entries before it. pick goes down on
    // matches only, so it counts matches and not animations, and a pick beyond them ends in -1.
    for (int i = std::max(first, 0); i < animations.count(); ++i)
        if (isAnimationNamed(*animations[static_cast<size_t>(i)], animationName) && pick-- == 0)
            return i;
    return -1;
}

int ModelResource::getNumBones() const
{
    const SkeletonResource* bones = getSkeleton();
    return bones ? bones->getNumBones() : 0;
}

// ---------------------------------------------------------------- placement

void ModelResource::setPlacementSizes(float tileSize, int cellsPerTile)
{
    // Relaxed order is enough because no reader here combines the two values: offsets use the tile
    // size and the collision queries the cell count.
    gTileSize.store(tileSize, std::memory_order_relaxed);
    gCellsPerTile.store(cellsPerTile, std::memory_order_relaxed);
}

Vector2 ModelResource::getOffset(int direction) const
{
    // Odd directions are the diagonals and get no offset, as does a model without the key.
    if (!hasOffset || direction % 2 != 0)
        return Vector2();
    return isTurned(direction) ? Vector2(offsetY, offsetX) : Vector2(offsetX, offsetY);
}

int ModelResource::getCollisionGridOffsetX(int direction) const
{
    return isTurned(direction) ? collisionGridOffsetY : collisionGridOffsetX;
}

int ModelResource::getCollisionGridOffsetY(int direction) const
{
    return isTurned(direction) ? collisionGridOffsetX : collisionGridOffsetY;
}

int ModelResource::getCollisionWidth(int direction) const
{
    const int value = isTurned(direction) ? collisionHeight : collisionWidth;
    // A model without a grid counts as one tile wide. With a grid of 3 by 2, directions 2 and 6
    // give a width of 2.
    return value > 0 ? value : gridCellsPerTile();
}

int ModelResource::getCollisionHeight(int direction) const
{
    const int value = isTurned(direction) ? collisionWidth : collisionHeight;
    return value > 0 ? value : gridCellsPerTile();
}

// Column and row refer to the grid as turned to direction, and are mapped back to the cell as it
// stands in the file. Directions other than 2, 4 and 6 use the grid unturned.
bool ModelResource::isCollisionCell(int column, int row, int direction) const
{
    const int d = gridCellsPerTile();
    // Without a grid one cell counts, the last of the tile: with 4 cells per tile, column 3 and
    // row 3.
    if (collisionGrid.empty())
        return column == d - 1 && row == d - 1;
    const int w = collisionWidth > 0 ? collisionWidth : d;
    const int h = collisionHeight > 0 ? collisionHeight : d;
    int c = column;
    int r = row;
    if (direction == 4) {
        c = w - 1 - column;
        r = h - 1 - row;
    } else if (direction == 2) {
        // For a file grid 3 wide and 2 high, turned column 0 and row 0 map to file column 2 and
        // row 0 here, and to file column 0 and row 1 in direction 6.
        c = w - 1 - row;
        r = column;
    } else if (direction == 6) {
        c = row;
        r = h - 1 - column;
    }
    // Tested before the index is formed, because a column past the edge would land in the next
    // row: with w 3, column 3 of row 0 would read bit 3, the first cell of row 1.
    if (c < 0 || c >= w || r < 0 || r >= h)
        return false;
    const int64_t bit = int64_t(r) * w + c;
    return bit < collisionGrid.count() && collisionGrid[static_cast<size_t>(bit)];
}

void ModelResource::printInfo()
{
    if (!gResourceSystem)
        return;
    gResourceSystem->printResourceInfo(skeleton);
    gResourceSystem->printResourceInfo(mesh);
    gResourceSystem->printResourceInfo(tags);
    for (const auto& animation : animations) {
        reportLine("Anim %s\n", animation->name.c_str());
        gResourceSystem->printResourceInfo(animation->resource);
    }
}

// ---------------------------------------------------------------- points and tags

int ModelResource::getNumPoints() const
{
    const SkeletonResource* bones = getSkeleton();
    // Tags are numbered from the bone count up, so without a skeleton they have no index either.
    // With 40 bones and 3 tags there are 43 points, the tags being 40 to 42.
    if (!bones)
        return 0;
    const TagsResource* points = getTags();
    return bones->getNumBones() + (points ? points->getNumTags() : 0);
}

int ModelResource::getFirstTagIndex() const
{
    SkeletonResource* bones = getSkeleton();
    TagsResource* points = getTags();
    if (!bones || !points)
        return -1;
    // Tags refer to bones of a skeleton that is a separate resource, so they are bound to it here
    // if that has not happened yet.
    if (!points->isBound())
        points->bindBones(bones);
    return bones->getNumBones();
}

// The tag a point index names; -1 for a bone or without a skeleton.
int ModelResource::tagIndex(int point) const
{
    const SkeletonResource* bones = getSkeleton();
    // With 40 bones, point 42 is tag 2 and point 39 gives -1. The editing methods below do nothing
    // on -1, so a bone can't be changed through them.
    return bones && point >= bones->getNumBones() ? point - bones->getNumBones() : -1;
}

int ModelResource::findPoint(const String& pointName) const
{
    SkeletonResource* bones = getSkeleton();
    if (!bones)
        return -1;
    // Bones are searched first, so a tag with the same name as a bone cannot be found by name.
    const int bone = bones->findBone(pointName);
    if (bone >= 0)
        return bone;
    TagsResource* points = getTags();
    const int tag = points ? points->findTag(bones, pointName) : -1;
    return tag >= 0 ? bones->getNumBones() + tag : -1;
}

void ModelResource::getPoint(int index, int& bone, Vector3& offset, Vector4& rotation) const
{
    // Defaults go in before any check, so a failure leaves bone at -1, which
    // getAnimatedPointTransform tests. For a bone the zero offset and the identity rotation are
    // already the right answer.
    bone = -1;
    offset = Vector3();
    rotation = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    SkeletonResource* bones = getSkeleton();
    if (!bones || index < 0)
        return;
    if (index < bones->getNumBones()) {
        bone = index;
        return;
    }
    if (TagsResource* points = getTags())
        points->getTag(bones, index - bones->getNumBones(), bone, offset, rotation);
}

String ModelResource::getPointName(int index) const
{
    const SkeletonResource* bones = getSkeleton();
    if (!bones || index < 0)
        return String();
    // The same split as in getPoint: below the bone count the name is the skeleton's, from there
    // on the tag's.
    if (index < bones->getNumBones())
        return bones->getBoneName(index);
    const TagsResource* points = getTags();
    return points ? points->getTagName(index - bones->getNumBones()) : String();
}

String ModelResource::getBoneName(int index) const
{
    const SkeletonResource* bones = getSkeleton();
    return bones ? String(bones->getBoneName(index)) : String();
}

void ModelResource::setTagPoint(int index, int bone, const Vector3& offset, const Vector4& rotation)
{
    TagsResource* points = getTags();
    const int tag = tagIndex(index);
    if (points && tag >= 0)
        points->setTag(tag, bone, offset, rotation);
}

void ModelResource::setTagName(int index, const String& tagName)
{
    TagsResource* points = getTags();
    const int tag = tagIndex(index);
    if (points && tag >= 0)
        points->setTagName(tag, tagName);
}

void ModelResource::setTagBone(int index, const String& boneName)
{
    TagsResource* points = getTags();
    const SkeletonResource* bones = getSkeleton();
    const int tag = tagIndex(index);
    // The name goes along with the index found for it, which is -1 when the skeleton has no such
    // bone.
    if (points && tag >= 0)
        points->setTagBone(tag, boneName, bones ? bones->findBone(boneName) : -1);
}

void ModelResource::addTag()
{
    if (TagsResource* points = getTags())
        points->addTag();
}

void ModelResource::removeTag(int index)
{
    TagsResource* points = getTags();
    const int tag = tagIndex(index);
    if (points && tag >= 0)
        points->removeTag(tag);
}

// Accepts a relative path with forward slashes whose parts are all real names: "models/a.tag"
// passes, while "/a.tag", "models//a.tag" and "../a.tag" do not.
bool ModelResource::isSavableTagPath(const String& path)
{
    if (path.empty() || path[0] == '/' || path.find('\\') != String::npos || path.find(':') != String::npos)
        return false;
    size_t start = 0;
    // The equality matters for a trailing slash: in "models/" start reaches 7, the size, and the
    // empty part found there refuses the path. Without the slash start ends one past the size and
    // the loop stops.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == String::npos)
            end = path.size();
        const String part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool ModelResource::saveTags(int directoryKind)
{
    const SkeletonResource* bones = getSkeleton();
    const TagsResource* points = getTags();
    // The tests run left to right, so nothing is written unless both parts are there and the path
    // passes; otherwise the result is that of the write.
    return bones && points && isSavableTagPath(tagsFileName) && points->write(tagsFileName, bones, directoryKind);
}
