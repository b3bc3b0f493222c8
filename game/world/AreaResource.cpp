/*
 * Turns the text of an area file into three name lists (shaders, connection types, objects) and a
 * set of tile blocks, and writes them back in the same order. Blocks refer to the lists by number,
 * so removing a list entry must renumber the blocks in the same step. The lists are read before
 * the blocks, whose values are checked against the list lengths. Layout picks blocks by matching
 * edge types, and drawing looks up shaders and models through handles that acquire fills and the
 * last release empties. Saving prunes the lists first, so shader and object numbers taken before a
 * save may no longer hold after it.
 */
#include "game/world/AreaResource.h"

#include <cmath>

#include "engine/commands/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/core/Saturate.h"
#include "engine/core/TokenParser.h"
#include "engine/database/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/World.h"
#include "render/shaders/defs/ShaderSystem.h"

namespace {

// Block choice draws from stream 2, apart from the streams 0 and 1 that Area uses for its counts
// and sizes.
constexpr int kLayoutStream = 2;
// A block is a piece of a level; sizes beyond this come from a broken GameSystem entry.
constexpr int kMaxBlockTiles = 1 << 16;

// "open" must stay first: type 0 is what the edges of a new block start with, and what an edge
// falls back to when its type is out of range or removed.
const char* const kNewAreaConnectionTypes[] = {"open", "levelEdgeClosed", "levelBottleneck", "levelEdgeOpen"};

// A name as a token that reads back as itself.
void appendToken(String& out, const String& name) { out += CommandSystem::quoteArgument(name); }

// The count, each name on a line of its own, then an empty line.
template <class List, class NameOf>
void appendNameList(String& out, const List& list, NameOf nameOf)
{
    // The count comes first because readNames uses it to know where the list ends; the empty line
    // is only for the reader's eye.
    out.appendFormat("%d\n", list.count());
    for (const auto& entry : list) {
        appendToken(out, nameOf(entry));
        out += "\n";
    }
    out += "\n";
}

// Reads a counted list of names. The count only bounds the loop: entries are
// read one token at a time, so a large count cannot outrun the text. False
// when the text ended first, the count included.
bool readNames(TokenParser& parser, Array<String>& out, int& count)
{
    // Reset first, so that a count that cannot be read is reported as 0. load uses this to tell an
    // empty text from a list that breaks off.
    count = 0;
    if (!parser.getInt(count, true))
        return false;
    String name;
    for (int i = 0; i < count; ++i) {
        if (!parser.getString(name, true))
            return false;
        out.push_back(name);
    }
    return true;
}

} // namespace

// Two neighbouring blocks touch with opposite edges: the right edge of one meets the left edge of
// the next. A value that is no edge comes back unchanged.
BlockEdge oppositeBlockEdge(BlockEdge edge)
{
    switch (edge) {
    case kBlockEdgeTop: return kBlockEdgeBottom;
    case kBlockEdgeBottom: return kBlockEdgeTop;
    case kBlockEdgeLeft: return kBlockEdgeRight;
    case kBlockEdgeRight: return kBlockEdgeLeft;
    default: return edge;
    }
}

// A new block has no shader on its tiles (-1) and connection type 0 on its edges. The product is
// taken in int, so the size must already have passed the limit in the AreaResource constructor.
AreaBlock::AreaBlock(int tileWidth, int tileHeight)
    : tiles(static_cast<size_t>(tileWidth * tileHeight), -1), objects(static_cast<size_t>(tileWidth * tileHeight)),
      edges(kBlockEdgeCount, 0)
{
}

// ---------------------------------------------------------------- life

AreaResource::AreaResource()
    : AreaResource(gGameDefinitions ? gGameDefinitions->getBlockTileWidth() : 0,
                   gGameDefinitions ? gGameDefinitions->getBlockTileHeight() : 0)
{
}

// Takes a size only when both sides are positive and the product is at most 65536 tiles, for
// example 256 x 256. 0 x 0 passes without a report, as that is what the default constructor hands
// over when there are no game definitions.
AreaResource::AreaResource(int blockTileWidth, int blockTileHeight)
{
    // The multiplication saturates because a plain one could wrap: 65536 x 65536 is 2^32, which is
    // 0 in 32 bits and would pass the limit below.
    const int tiles = saturatingMultiply(blockTileWidth, blockTileHeight);
    if (blockTileWidth > 0 && blockTileHeight > 0 && tiles <= kMaxBlockTiles) {
        blockWidth_ = blockTileWidth;
        blockHeight_ = blockTileHeight;
    } else if (blockTileWidth != 0 || blockTileHeight != 0) {
        reportError("Area blocks of %d x %d tiles are not possible\n", blockTileWidth, blockTileHeight);
    }
}

// The area owns its blocks, including those handed out by addBlock.
AreaResource::~AreaResource() { blocks.deleteMembers(); }

// Gives the new area its starting connection types, numbered 0 to 3 in the order of the table. It
// has no blocks yet, and the caller receives the pointer.
AreaResource* AreaResource::createNew()
{
    auto* area = new AreaResource;
    for (const char* name : kNewAreaConnectionTypes)
        area->addConnectionType(name);
    return area;
}

// Callers count y upwards from the bottom, while the arrays store the top row first. In a 4 x 4
// block, (1, 0) becomes (4 - 1 - 0) * 4 + 1 = 13, in the last row. Positions outside the block
// give -1.
int AreaResource::tileIndex(int x, int y) const
{
    if (x < 0 || y < 0 || x >= blockWidth_ || y >= blockHeight_)
        return -1;
    return (blockHeight_ - 1 - y) * blockWidth_ + x;
}

// ---------------------------------------------------------------- reading

void AreaResource::load(TokenParser& parser)
{
    // Two records are kept apart: badValues_ counts single values that were replaced by a usable
    // one, damage_ describes a text whose structure is broken. Reading goes on after either.
    badValues_ = 0;
    damage_.clear();
    // Only the first cause is kept, since later ones are often just its consequences.
    auto damaged = [this](const String& cause) {
        if (damage_.empty())
            damage_ = cause;
    };
    Array<String> names;
    int count = 0;
    // List 0 holds the shaders, 1 the connection types, 2 the objects, the order in which
    // writeText puts them.
    for (int list = 0; list < 3; ++list) {
        names.clear();
        if (!readNames(parser, names, count)) {
            // A failed read with count 0 in the first list means that not even its count was
            // there. With a count of 5 and no names, the other message is used.
            if (list == 0 && count == 0 && names.empty())
                damaged("it is empty");
            else
                damaged(String::format("a list of %d names runs past the end of the text", count));
        } else if (count < 0) {
            // A negative count makes the loop in readNames run zero times and succeed, so it has
            // to be caught here.
            damaged(String::format("a list of %d names", count));
        }
        if (list == 1) {
            connectionTypes = names;
            continue;
        }
        for (const String& name : names) {
            if (list == 0) {
                AreaShaderInfo info;
                info.name = name;
                shaders.push_back(info);
            } else {
                AreaObjectInfo info;
                info.name = name;
                objects.push_back(info);
            }
        }
    }
    // The connection types were assigned directly, without addConnectionType, so the remembered
    // numbers of the built-in ones must be looked up again before a query uses them.
    resolveBuiltInTypes();

    String token;
    int stray = 0;
    while (parser.getString(token, true)) {
        // parseBlock adds its block to the list before reading anything, so blocks.back() is the
        // broken block when it returns false. That block stays in the area with what could be
        // read.
        if (token == "block") {
            if (!parseBlock(parser))
                damaged(String::format("block %s is cut short", blocks.back()->name.c_str()));
        } else if (token.compare(0, 2, "//") != 0) {
            // Stray words are counted and reported once after the loop, and the search for the
            // next "block" goes on.
            ++stray;
        }
    }
    if (stray > 0)
        damaged(String::format("%d words stand where a block belongs", stray));
}

bool AreaResource::parseBlock(TokenParser& parser)
{
    // The area owns the block from the start, so no path out of this method can leak it.
    auto* block = new AreaBlock(blockWidth_, blockHeight_);
    blocks.push_back(block);
    block->name = parser.getString(true);

    // Optional values to the end of the header line, in this order.
    float weight = block->weight;
    if (parser.getFloat(weight, false)) {
        // chooseBlock adds weights up to a running sum, which must never fall or become NaN. A
        // negative or non-finite weight therefore becomes 0 and is counted as a bad value.
        if (std::isfinite(weight) && weight >= 0.0f) {
            block->weight = weight;
        } else {
            block->weight = 0.0f;
            ++badValues_;
        }
    }
    // Only the bits of the four edges are kept, bit 0 for edge 0: a value of 21 (binary 10101)
    // becomes 5 (0101).
    int openEdges = block->openEdges;
    if (parser.getInt(openEdges, false))
        block->openEdges = openEdges & 15;
    parser.getInt(block->maxUse, false);
    parser.getBool(block->alwaysHasMonsters, false);
    parser.getBool(block->alwaysHasChest, false);

    parser.getString(true); // "{", whatever it is

    bool whole = true;
    const int shaderCount = shaders.count();
    // Tiles come in storage order, top row first. The read stands left of && so that it still runs
    // after an earlier one failed. With three shaders the range is -1 to 2, and a 3 becomes -1, no
    // shader.
    for (int& tile : block->tiles) {
        tile = 0;
        whole = parser.getInt(tile, true) && whole;
        if (tile < -1 || tile >= shaderCount) {
            tile = -1;
            ++badValues_;
        }
    }
    const int typeCount = connectionTypes.count();
    for (int& edge : block->edges) {
        edge = 0;
        whole = parser.getInt(edge, true) && whole;
        // 0 is accepted even when the area has no connection types, since it is also the
        // replacement value; otherwise such an area would count a bad value for each edge.
        if (edge != 0 && (edge < 0 || edge >= typeCount)) {
            edge = 0;
            ++badValues_;
        }
    }

    const int objectCount = objects.count();
    String token;
    bool closed = false;
    // The rest of the block is one object per line, as x, row, object number and facing, up to the
    // closing brace. If the text ends first, closed stays false and the block is reported as cut
    // short.
    while (parser.getString(token, true)) {
        if (token == "}") {
            closed = true;
            break;
        }
        const int x = token.toInt();
        const int row = parser.getInt(false);
        int objectIndex = parser.getInt(false);
        Direction facing = parser.getInt(false);
        // An object outside the block has no place to go, so its line is dropped without being
        // counted in badValues_.
        if (x < 0 || x >= blockWidth_ || row < 0 || row >= blockHeight_)
            continue;
        if (objectIndex < -1 || objectIndex >= objectCount) {
            objectIndex = -1;
            ++badValues_;
        }
        // Facings are the eight directions 0 to 7.
        if (facing < 0 || facing > 7) {
            facing = 0;
            ++badValues_;
        }
        // The row in the file is already a storage row counted from the top, so it is used
        // directly and must not go through tileIndex, which would flip it.
        AreaBlockObject& object = block->objects[static_cast<size_t>(row * blockWidth_ + x)];
        object.objectIndex = objectIndex;
        object.facing = facing;
    }
    return whole && closed;
}

// Remembers the numbers of the connection types with a special meaning, so that matching compares
// integers instead of names. It must run after each change of connectionTypes, because removing an
// entry shifts the numbers behind it.
void AreaResource::resolveBuiltInTypes()
{
    struct BuiltIn {
        const char* name;
        int AreaResource::*index;
    };
    static const BuiltIn kBuiltIns[] = {
        {"levelEdgeClosed", &AreaResource::levelEdgeClosed_},
        {"levelEdgeOpen", &AreaResource::levelEdgeOpen_},
        {"levelBottleneck", &AreaResource::levelBottleneck_},
        {"closed", &AreaResource::closed_},
        {"door", &AreaResource::door_},
        {"wall", &AreaResource::wall_},
        {"bottomOpen", &AreaResource::bottomOpen_},
        {"leftOpen", &AreaResource::leftOpen_},
        {"cornerOnly", &AreaResource::cornerOnly_},
    };
    // -1 marks a built-in type this area does not list. Clearing all first keeps a removed type
    // from leaving its old number behind.
    for (const BuiltIn& builtIn : kBuiltIns)
        this->*builtIn.index = -1;
    // A later duplicate wins.
    for (int i = 0; i < connectionTypes.count(); ++i)
        for (const BuiltIn& builtIn : kBuiltIns)
            if (connectionTypes[static_cast<size_t>(i)].compareNoCase(builtIn.name) == 0)
                this->*builtIn.index = i;
}

// ---------------------------------------------------------------- writing

void AreaResource::prune()
{
    // Only tile references count: an entry no tile uses goes even while it is requested.
    for (AreaShaderInfo& info : shaders)
        info.useCount = 0;
    for (const AreaBlock* block : blocks)
        for (int tile : block->tiles)
            if (shaders.validIndex(tile))
                ++shaders[static_cast<size_t>(tile)].useCount;
    // Going from the end keeps the numbers still to be visited unchanged. With use counts 2, 0, 1,
    // removing entry 1 turns tiles of value 2 into 1. No tile can hold the removed number itself,
    // and -1 is never above it.
    for (int i = shaders.count() - 1; i >= 0; --i) {
        if (shaders[static_cast<size_t>(i)].useCount != 0)
            continue;
        shaders.removeAtIndex(i);
        for (AreaBlock* block : blocks)
            for (int& tile : block->tiles)
                if (tile > i)
                    --tile;
    }

    for (AreaObjectInfo& info : objects)
        info.useCount = 0;
    for (const AreaBlock* block : blocks)
        for (const AreaBlockObject& object : block->objects)
            if (objects.validIndex(object.objectIndex))
                ++objects[static_cast<size_t>(object.objectIndex)].useCount;
    // The same for objects: unused entries go, and the higher numbers in the blocks move down by
    // one.
    for (int i = objects.count() - 1; i >= 0; --i) {
        if (objects[static_cast<size_t>(i)].useCount != 0)
            continue;
        objects.removeAtIndex(i);
        for (AreaBlock* block : blocks)
            for (AreaBlockObject& object : block->objects)
                if (object.objectIndex > i)
                    --object.objectIndex;
    }
}

// Writes what parseBlock reads, in the same order. A value added here needs its counterpart there
// at the same position.
void AreaResource::writeBlock(const AreaBlock* block, String& out) const
{
    out += "block ";
    appendToken(out, block->name);
    out.appendFormat(" %f %d %d %d %d\n", static_cast<double>(block->weight), block->openEdges, block->maxUse,
                     block->alwaysHasMonsters ? 1 : 0, block->alwaysHasChest ? 1 : 0);
    out += "{\n";
    for (int row = 0; row < blockHeight_; ++row) {
        for (int x = 0; x < blockWidth_; ++x)
            out.appendFormat("%d ", block->tiles[static_cast<size_t>(row * blockWidth_ + x)]);
        out += "\n";
    }
    // The edges are laid out like the sides of a block: top, then left and right, then bottom.
    // parseBlock reads them in index order, so the numbering of the edges must follow this
    // sequence.
    out.appendFormat("\t%d\n", block->edges[kBlockEdgeTop]);
    out.appendFormat("%d\t\t%d\n", block->edges[kBlockEdgeLeft], block->edges[kBlockEdgeRight]);
    out.appendFormat("\t%d\n", block->edges[kBlockEdgeBottom]);
    for (int row = 0; row < blockHeight_; ++row)
        for (int x = 0; x < blockWidth_; ++x) {
            const AreaBlockObject& object = block->objects[static_cast<size_t>(row * blockWidth_ + x)];
            // Only occupied places get a line, with the storage row as it is, not the flipped y of
            // the editing methods.
            if (object.objectIndex != -1)
                out.appendFormat("%d %d %d %d\n", x, row, object.objectIndex, object.facing);
        }
    out += "}\n";
}

String AreaResource::writeText() const
{
    String out;
    appendNameList(out, shaders, [](const AreaShaderInfo& info) -> const String& { return info.name; });
    appendNameList(out, connectionTypes, [](const String& name) -> const String& { return name; });
    appendNameList(out, objects, [](const AreaObjectInfo& info) -> const String& { return info.name; });
    for (const AreaBlock* block : blocks) {
        writeBlock(block, out);
        out += "\n";
    }
    return out;
}

// Prunes the area itself, not a copy, so unused entries are gone and numbers may have changed even
// when the writing fails. Failure is signalled by a beep, a warning and false.
bool AreaResource::save(const String& path, int directoryKind)
{
    prune();
    const String text = writeText();
    // Only the user override directory is checked for its own folder; other kinds go straight to
    // the write.
    const bool folderMissing =
        directoryKind == kDirUserOverride && gFileSystem && !gFileSystem->hasOwnDirectory(kDirUserOverride);
    // A player's or modder's work: the old file stays whole until the new one is complete.
    if (!gFileSystem || folderMissing || !gFileSystem->writeFileAtomic(path, directoryKind, text)) {
        if (gDebugSystem)
            gDebugSystem->playBeep();
        reportWarning("%s not saved correctly\n", path.c_str());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- queries

int AreaResource::getBlockConnection(int blockIndex, int edge) const
{
    // -1 stands for no such block or edge, since 0 is a valid connection type.
    const AreaBlock* block = getBlock(blockIndex);
    if (!block || edge < 0 || edge >= kBlockEdgeCount)
        return -1;
    return block->edges[static_cast<size_t>(edge)];
}

// Tells whether an edge of the given type can go where required is asked for, which is either one
// of the kRequire values or the type number of the neighbour's edge. In an area from createNew,
// requiring type 0 ("open") accepts 0, and kRequireAnyInner refuses 1 to 3, the level edges and
// the bottleneck.
bool AreaResource::connectionMatches(int required, int type) const
{
    if (required == kRequireLevelEdgeClosed)
        return type == levelEdgeClosed_ || type == closed_;
    if (required == kRequireLevelEdgeOpen)
        return type == levelEdgeOpen_;
    if (required == kRequireLevelBottleneck)
        return type == levelBottleneck_;
    // Doors and walls go with whatever may stand inside a level, so they ask for the same as
    // kRequireAnyInner: anything but the three types of the level's border.
    if (required == kRequireAnyInner || required == door_ || required == wall_)
        return type != levelEdgeClosed_ && type != levelEdgeOpen_ && type != levelBottleneck_;
    // An edge open at one end accepts its own type, a corner, a door or a wall, but not the other
    // half-open type.
    if (required == bottomOpen_ || required == leftOpen_)
        return type == required || type == cornerOnly_ || type == door_ || type == wall_;
    // A corner accepts the two half-open types but not another corner, door or wall.
    if (required == cornerOnly_)
        return type == bottomOpen_ || type == leftOpen_;
    return type == door_ || type == wall_ || type == required;
}

bool AreaResource::isClosedConnection(int type) const
{
    // The test against 0 is needed because -1 means both no such edge and a built-in type the area
    // does not list; without it the two would compare equal.
    return type >= 0 && (type == levelEdgeClosed_ || type == closed_);
}

bool AreaResource::isEdgeOpen(int blockIndex, int edge) const
{
    const AreaBlock* block = getBlock(blockIndex);
    if (!block || edge < 0 || edge >= kBlockEdgeCount)
        return false;
    return (block->openEdges & (1 << edge)) != 0;
}

// Draws a block whose four edges all fit, by weight, and counts it in uses. Returns -1 when none
// fits. The caller keeps uses for as long as the maxUse limits should hold, for instance over one
// layout.
int AreaResource::chooseBlock(const int required[kBlockEdgeCount], Array<int>& uses) const
{
    // An array of another length, such as an empty one, is brought to one counter per block.
    if (uses.count() != blocks.count())
        uses.resize(blocks.size(), 0);
    auto fits = [&](int i) {
        const AreaBlock* block = blocks[static_cast<size_t>(i)];
        // A maxUse of 0 or less means no limit.
        if (block->maxUse > 0 && uses[static_cast<size_t>(i)] >= block->maxUse)
            return false;
        for (int edge = 0; edge < kBlockEdgeCount; ++edge)
            if (!connectionMatches(required[edge], block->edges[static_cast<size_t>(edge)]))
                return false;
        return true;
    };
    // Two passes over the list rather than a candidate list: this runs for every block position.
    float total = 0.0f;
    // Needed besides total, because fitting blocks may all have weight 0, which is not the same as
    // no block fitting.
    bool any = false;
    for (int i = 0; i < blocks.count(); ++i)
        if (fits(i)) {
            total += blocks[static_cast<size_t>(i)]->weight;
            any = true;
        }
    if (!any)
        return -1;
    // With fitting weights 1 and 3 and a draw of 2.5, the sum is 1 after the first block and 4
    // after the second, so the second is taken. Both passes add in the same order and uses changes
    // only after the choice, so the last sum equals total.
    const float r = RandomSystem::randomScaled(total, kLayoutStream);
    float sum = 0.0f;
    for (int i = 0; i < blocks.count(); ++i) {
        if (!fits(i))
            continue;
        sum += blocks[static_cast<size_t>(i)]->weight;
        if (sum >= r) {
            ++uses[static_cast<size_t>(i)];
            return i;
        }
    }
    return -1;
}

// The pointer leads into the shaders array, so it must not be kept across a call that adds or
// removes shaders. It is null for a bad position or a tile without a shader; a handle that is
// still empty is returned as such.
const ResourceHandle* AreaResource::activeShaderAt(int blockIndex, int x, int y) const
{
    const AreaBlock* block = getBlock(blockIndex);
    const int tile = tileIndex(x, y);
    if (!block || tile < 0)
        return nullptr;
    const int shader = block->tiles[static_cast<size_t>(tile)];
    return shaders.validIndex(shader) ? &shaders[static_cast<size_t>(shader)].activeShader : nullptr;
}

ResourceHandle AreaResource::getTileShader(int blockIndex, int x, int y) const
{
    const ResourceHandle* shader = activeShaderAt(blockIndex, x, y);
    return shader ? *shader : ResourceHandle();
}

int AreaResource::getTileShaderSlot(int blockIndex, int x, int y) const
{
    const ResourceHandle* shader = activeShaderAt(blockIndex, x, y);
    return shader ? shader->getIndex() : -1;
}

// Without an object the model is emptied and -1 returned, but facing is left untouched, so the
// caller has to give it a value beforehand.
int AreaResource::getTileObject(int blockIndex, int x, int y, ResourceHandle& model, Direction& facing) const
{
    const AreaBlock* block = getBlock(blockIndex);
    const int tile = tileIndex(x, y);
    const int objectIndex = block && tile >= 0 ? block->objects[static_cast<size_t>(tile)].objectIndex : -1;
    if (!objects.validIndex(objectIndex)) {
        model = ResourceHandle();
        return -1;
    }
    model = objects[static_cast<size_t>(objectIndex)].model;
    facing = block->objects[static_cast<size_t>(tile)].facing;
    return objectIndex;
}

ResourceHandle AreaResource::getObjectModel(int objectIndex) const
{
    if (!objects.validIndex(objectIndex))
        return ResourceHandle();
    return objects[static_cast<size_t>(objectIndex)].model;
}

// Counts its holders; only the first one requests the resources. Each call needs its own release.
void AreaResource::acquire()
{
    ++acquireCount_;
    if (acquired_)
        return;
    if (gShaderSystem)
        for (AreaShaderInfo& info : shaders)
            gShaderSystem->requestShader(info.name, info.shader);
    if (gResourceSystem)
        for (AreaObjectInfo& info : objects)
            gResourceSystem->request(info.name, info.model);
    // Must follow the shader requests, since it copies the handles they fill in.
    applyGroundDetail();
    acquired_ = true;
}

void AreaResource::applyGroundDetail()
{
    // Starting from each entry's own shader undoes the replacements of an earlier call, so this
    // can run again after the detail setting changes.
    for (AreaShaderInfo& info : shaders)
        info.activeShader = info.shader;
    // The entry name is put together from the file name without folders and extension: "cave.ara"
    // at detail 0 looks for "GroundDetailcaveLow". A detail outside 0 to 2 adds no ending. Without
    // such an entry the area keeps its own shaders.
    String entryName = "GroundDetail";
    String file = FileSystem::stripDirectories(getName());
    FileSystem::removeExtension(file);
    entryName += file;
    static const char* const kDetailNames[] = {"Low", "Normal", "High"};
    const int detail = gWorld ? gWorld->getGroundDetail() : World::kDefaultGroundDetail;
    if (detail >= 0 && detail < 3)
        entryName += kDetailNames[detail];
    const DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(entryName) : nullptr;
    if (!entry)
        return;
    static const DatabaseKey kReplace("Replace");
    static const DatabaseKey kWith("With");
    Array<String> replace;
    Array<String> with;
    entry->getStringValues(kReplace, replace);
    entry->getStringValues(kWith, with);
    // A Replace name without its With partner is ignored.
    for (size_t i = 0; i < replace.size() && i < with.size(); ++i) {
        // Both names must be in this area's shader list, otherwise the pair is skipped.
        const int from = findShader(replace[i]);
        const int to = findShader(with[i]);
        if (from < 0 || to < 0)
            continue;
        const ResourceHandle fromShader = shaders[static_cast<size_t>(from)].shader;
        const ResourceHandle toShader = shaders[static_cast<size_t>(to)].shader;
        // An empty handle would match all entries that hold no shader and replace those too.
        if (!fromShader.isValid())
            continue;
        // The comparison is with the active shader, so pairs act one after another: A to B
        // followed by B to C leaves the tiles of A with C. In the opposite order they end with B.
        for (AreaShaderInfo& info : shaders)
            if (info.activeShader.getIndex() == fromShader.getIndex())
                info.activeShader = toShader;
    }
}

void AreaResource::release()
{
    // A release without an acquisition must not take the resources from the holders.
    if (acquireCount_ > 0)
        --acquireCount_;
    // Resources go only with the last holder.
    if (acquireCount_ >= 1 || !acquired_)
        return;
    // Both handles must be emptied, as activeShader holds the resource too. The names stay, so a
    // later acquire can request everything again.
    for (AreaShaderInfo& info : shaders) {
        info.shader = ResourceHandle();
        info.activeShader = ResourceHandle();
    }
    for (AreaObjectInfo& info : objects)
        info.model = ResourceHandle();
    acquired_ = false;
}

// ---------------------------------------------------------------- editing

AreaBlock* AreaResource::addBlock()
{
    // The area keeps ownership; the returned pointer is valid until the block is removed or the
    // area deleted.
    auto* block = new AreaBlock(blockWidth_, blockHeight_);
    blocks.push_back(block);
    return block;
}

void AreaResource::removeBlock(int index) { blocks.deleteAtIndex(index); }

// Checks block and position together for the editing methods. tile may be used only when the
// result is not null, since it is -1 for a position outside the block.
AreaBlock* AreaResource::editableBlock(int blockIndex, int x, int y, int& tile) const
{
    tile = tileIndex(x, y);
    AreaBlock* block = getBlock(blockIndex);
    return tile >= 0 ? block : nullptr;
}

void AreaResource::setTileShader(int blockIndex, int x, int y, const ResourceHandle& shader)
{
    int tile;
    // An invalid shader gives -1 and so clears the tile. addShader runs only after the position
    // was checked, so a bad position adds no entry. The shader replaced keeps its entry until
    // prune finds it unused.
    if (AreaBlock* block = editableBlock(blockIndex, x, y, tile))
        block->tiles[static_cast<size_t>(tile)] = addShader(shader);
}

int AreaResource::addShader(const ResourceHandle& shader)
{
    if (!shader.isValid())
        return -1;
    int index = findShaderByHandle(shader);
    if (index >= 0)
        return index;
    // Entries read from the file hold no handle until the area is acquired.
    const String name = gResourceSystem ? gResourceSystem->getName(shader) : String();
    // An entry found by name is returned as it is; the handle passed in is not stored in it.
    index = findShader(name);
    if (index >= 0)
        return index;
    // Both handles are set, so the new shader can be drawn at once even when the area was acquired
    // earlier.
    AreaShaderInfo info;
    info.name = name;
    info.shader = shader;
    info.activeShader = shader;
    shaders.push_back(info);
    return shaders.count() - 1;
}

void AreaResource::setTileObject(int blockIndex, int x, int y, const ResourceHandle& model, Direction facing)
{
    int tile;
    AreaBlock* block = editableBlock(blockIndex, x, y, tile);
    if (!block)
        return;
    AreaBlockObject& object = block->objects[static_cast<size_t>(tile)];
    // An invalid model gives -1, which empties the place.
    object.objectIndex = addObject(model);
    object.facing = facing;
}

int AreaResource::addObject(const ResourceHandle& model)
{
    if (!model.isValid())
        return -1;
    int index = findObjectByHandle(model);
    if (index >= 0)
        return index;
    // The search by handle misses entries read from a file that is not acquired, so the name is
    // tried before a second entry for the same model is made.
    const String name = gResourceSystem ? gResourceSystem->getName(model) : String();
    for (int i = 0; i < objects.count(); ++i)
        if (objects[static_cast<size_t>(i)].name.compareNoCase(name) == 0)
            return i;
    AreaObjectInfo info;
    info.name = name;
    info.model = model;
    objects.push_back(info);
    return objects.count() - 1;
}

void AreaResource::clearTileObject(int blockIndex, int x, int y)
{
    int tile;
    if (AreaBlock* block = editableBlock(blockIndex, x, y, tile))
        block->objects[static_cast<size_t>(tile)].objectIndex = -1;
}

// Returns the number of the type, the existing one when the name is already listed, so adding
// twice does no harm.
int AreaResource::addConnectionType(const String& name)
{
    int index = findConnectionType(name);
    if (index < 0) {
        connectionTypes.push_back(name);
        index = connectionTypes.count() - 1;
    }
    resolveBuiltInTypes();
    return index;
}

void AreaResource::removeConnectionType(const String& name)
{
    const int index = findConnectionType(name);
    if (index < 0)
        return;
    // Edges of the removed type fall back to type 0 and higher numbers move down: removing type 2
    // turns 2 into 0 and 3 into 2. When type 0 itself goes, its edges keep 0, which then means the
    // type that was number 1.
    for (AreaBlock* block : blocks)
        for (int& edge : block->edges) {
            if (edge == index)
                edge = 0;
            else if (edge > index)
                --edge;
        }
    connectionTypes.removeAtIndex(index);
    resolveBuiltInTypes();
}

int AreaResource::findConnectionType(const String& name) const { return connectionTypes.find(name); }

int AreaResource::findShader(const String& name) const
{
    for (int i = 0; i < shaders.count(); ++i)
        if (shaders[static_cast<size_t>(i)].name.compareNoCase(name) == 0)
            return i;
    return -1;
}

int AreaResource::findShaderByHandle(const ResourceHandle& shader) const
{
    // Entries not yet acquired hold empty handles, and an invalid handle would match the first of
    // them.
    if (!shader.isValid())
        return -1;
    for (int i = 0; i < shaders.count(); ++i)
        if (shaders[static_cast<size_t>(i)].shader.getIndex() == shader.getIndex())
            return i;
    return -1;
}

int AreaResource::findObjectByHandle(const ResourceHandle& model) const
{
    if (!model.isValid())
        return -1;
    for (int i = 0; i < objects.count(); ++i)
        if (objects[static_cast<size_t>(i)].model.getIndex() == model.getIndex())
            return i;
    return -1;
}

// One character per edge, edge 0 first, so the text reads in the opposite direction to a binary
// number: a mask of 5 gives "1010".
String AreaResource::getOpenEdgesText(int blockIndex) const
{
    const AreaBlock* block = getBlock(blockIndex);
    if (!block)
        return String();
    String text;
    for (int edge = 0; edge < kBlockEdgeCount; ++edge)
        text += (block->openEdges & (1 << edge)) ? '1' : '0';
    return text;
}

// The reverse of getOpenEdgesText: "1010" sets bits 0 and 2, which is 5. Characters other than '1'
// count as closed, and a text of the wrong length changes nothing.
void AreaResource::setOpenEdgesText(int blockIndex, const String& text)
{
    AreaBlock* block = getBlock(blockIndex);
    if (!block || text.length() != kBlockEdgeCount)
        return;
    int mask = 0;
    for (int edge = 0; edge < kBlockEdgeCount; ++edge)
        if (text[static_cast<size_t>(edge)] == '1')
            mask |= 1 << edge;
    block->openEdges = mask;
}
