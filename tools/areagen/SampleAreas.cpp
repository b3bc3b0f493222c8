/*
 * Builds the block sets of the sample world's areas: the tiles, objects and edge connection types
 * of each block. makeSampleArea picks the ground or the cave maker, which registers the connection
 * types and then describes its blocks one by one as a BlockSpec. addBlock copies a spec into a new
 * AreaBlock and runs its paint function on a Painter, which writes tiles by shader name and adds
 * names to the area's tables at first use. Each block draws from its own seed, counted up from the
 * file's, so the order of adding blocks is part of the result.
 */
#include "tools/areagen/SampleAreas.h"

#include <cmath>
#include <cstdint>
#include <functional>

#include "game/world/AreaResource.h"

namespace {

const char* const kCrateModel = "Models/Props/crate.mdl";
// Scenery that the level's cells take from its collision grid.
const char* const kBoulderModel = "Models/Props/boulder.mdl";
// Layout objects: each model names the entry the game places there.
const char* const kHoardChestModel = "Models/Layout/hoardChest.mdl";
const char* const kGobletModel = "Models/Layout/goblet.mdl";
const char* const kSpikePitModel = "Models/Layout/spikePit.mdl";
const char* const kRuinDoorModel = "Models/Layout/ruinDoor.mdl";
const char* const kPlateModel = "Models/Layout/plate.mdl";
const char* const kTorchModel = "Models/Layout/torch.mdl";
const char* const kRedTorchModel = "Models/Layout/torchRed.mdl";
const char* const kWhiteTorchModel = "Models/Layout/torchWhite.mdl";
const char* const kHollowStoneModel = "Models/Layout/hollowStone.mdl";
const char* const kRingStartModel = "Models/Layout/ringStart.mdl";
const char* const kRingEndModel = "Models/Layout/ringEnd.mdl";
const char* const kWardenSealModel = "Models/Layout/wardenSeal.mdl";
const char* const kWardenModel = "Models/Monsters/barrowWarden.mdl";

// The order is relied on twice: the value indexes the makers' three connection type names, and it
// is the base-three digit from which the loops over masks build a block's sides.
enum class Side { Open, Closed, Bottleneck };

// Indexed by edge number, so the order must follow the kBlockEdge constants.
const char* const kSideNames[kBlockEdgeCount] = {"Top", "Left", "Right", "Bottom"};

// The generator's own draws, so the files never depend on the game's random streams.
class Noise {
public:
    // Blocks get consecutive seeds; the multiplication spreads them far apart. Unsigned arithmetic
    // wraps, so overflow is well defined and the same everywhere.
    explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    // Gives a number from 0 to n - 1; n must be above zero. The upper half of the state is used
    // because the low bits of such a generator repeat after short periods. A change to the
    // constants or the shift repaints the generated blocks.
    int next(int n)
    {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<int>((state_ >> 16) % static_cast<uint32_t>(n));
    }

private:
    uint32_t state_;
};

// Paints one block in local tile coordinates (y upwards).
class Painter {
public:
    // w and h are read from the parameter, not from area_, which is declared after them and so is
    // not yet bound at that point.
    Painter(AreaResource& area, AreaBlock& block, uint32_t seed)
        : noise(seed), w(area.getBlockTileWidth()), h(area.getBlockTileHeight()), area_(area), block_(block)
    {
    }

    // Tiles outside the block are skipped, so painters may run over the edge. A later call on the
    // same tile wins, which is why painters lay the ground first and details after it.
    void set(int x, int y, const char* shader)
    {
        const int tile = area_.tileIndex(x, y);
        if (tile >= 0)
            block_.tiles[static_cast<size_t>(tile)] = shaderIndex(shader);
    }
    // Looks the shader up without adding it: a name that is not yet in the table is on no tile,
    // and a tile outside the block matches nothing.
    bool is(int x, int y, const char* shader) const
    {
        const int tile = area_.tileIndex(x, y);
        const int index = area_.findShader(shader);
        return tile >= 0 && index >= 0 && block_.tiles[static_cast<size_t>(tile)] == index;
    }
    void fill(const char* shader)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                set(x, y, shader);
    }
    void crate(int x, int y, Direction facing) { object(kCrateModel, x, y, facing); }
    void boulder(int x, int y, Direction facing) { object(kBoulderModel, x, y, facing); }
    // Places a model on a tile, adding it to the area's object table if it is new. A tile holds
    // one object, so a second one there replaces the first.
    void object(const char* model, int x, int y, Direction facing)
    {
        const int tile = area_.tileIndex(x, y);
        if (tile < 0)
            return;
        // The table belongs to the area, so blocks that use the same model share one entry.
        int index = -1;
        for (int i = 0; i < area_.objects.count(); ++i)
            if (area_.objects[static_cast<size_t>(i)].name == model)
                index = i;
        if (index < 0) {
            AreaObjectInfo info;
            info.name = model;
            area_.objects.push_back(info);
            index = area_.objects.count() - 1;
        }
        block_.objects[static_cast<size_t>(tile)] = AreaBlockObject{index, facing};
    }
    // The tiles of one side, outermost first along it: the local (x, y) of step i at depth d.
    void sideTile(int edge, int along, int depth, int& x, int& y) const
    {
        // Turns a position given from a side into x and y, so that one loop serves four sides. In
        // a 16 by 16 block, step 3 at depth 0 of the top is (3, 15), and step 5 at depth 2 of the
        // right side is (13, 5).
        switch (edge) {
        case kBlockEdgeTop:
            x = along;
            y = h - 1 - depth;
            break;
        case kBlockEdgeBottom:
            x = along;
            y = depth;
            break;
        case kBlockEdgeLeft:
            x = depth;
            y = along;
            break;
        default:
            x = w - 1 - depth;
            y = along;
            break;
        }
    }
    int sideLength(int edge) const { return edge == kBlockEdgeTop || edge == kBlockEdgeBottom ? w : h; }
    // The opening in the middle of a side: four tiles wide.
    bool inGap(int edge, int along) const
    {
        // For a side of 16 the middle is 8 and the opening covers steps 6 to 9. Sides of equal
        // length have it at the same steps, so openings of neighbouring blocks meet.
        const int middle = sideLength(edge) / 2;
        return along >= middle - 2 && along < middle + 2;
    }

    // Every draw moves the state on, so an added or removed draw changes what the rest of the
    // block looks like.
    Noise noise;
    const int w;
    const int h;

private:
    // New names go to the end of the table, so indices already written into tiles stay valid.
    int shaderIndex(const char* name)
    {
        int index = area_.findShader(name);
        if (index < 0) {
            AreaShaderInfo info;
            info.name = name;
            area_.shaders.push_back(info);
            index = area_.shaders.count() - 1;
        }
        return index;
    }

    AreaResource& area_;
    AreaBlock& block_;
};

// What addBlock needs for one block. sides has no default and must be filled before use, and paint
// must be set, as calling an empty std::function throws.
struct BlockSpec {
    String name;
    Side sides[kBlockEdgeCount];
    float weight = 1.0f;
    int maxUse = 0;
    bool monsters = false;
    bool chest = false;
    std::function<void(Painter&)> paint;
};

// Names the sides that are not open: top closed, right a bottleneck and the others open gives
// "TopRightNeck".
String sidesName(const Side sides[kBlockEdgeCount])
{
    String name;
    for (int edge = 0; edge < kBlockEdgeCount; ++edge) {
        if (sides[edge] == Side::Open)
            continue;
        name += kSideNames[edge];
        if (sides[edge] == Side::Bottleneck)
            name += "Neck";
    }
    return name;
}

// Makes one block from its spec. types is indexed by Side, and its names must already be
// registered with the area, because the edges store what findConnectionType returns for them.
void addBlock(AreaResource& area, const BlockSpec& spec, const char* const types[3], uint32_t seed)
{
    AreaBlock* block = area.addBlock();
    block->setName(spec.name);
    block->weight = spec.weight;
    block->maxUse = spec.maxUse;
    block->alwaysHasMonsters = spec.monsters;
    block->alwaysHasChest = spec.chest;
    for (int edge = 0; edge < kBlockEdgeCount; ++edge)
        block->edges[static_cast<size_t>(edge)] = area.findConnectionType(types[static_cast<int>(spec.sides[edge])]);
    // A fresh painter for each block, so the draws in one block do not affect those in the next.
    Painter painter(area, *block, seed);
    spec.paint(painter);
}

// ---------------------------------------------------------------- ground

void paintMeadow(Painter& p, int lushChance, int dirtChance)
{
    // Patches of two by two tiles, so the blend groups show as areas rather than specks.
    for (int y = 0; y < p.h; y += 2)
        for (int x = 0; x < p.w; x += 2) {
            // One draw decides a whole patch. With chances of 10 and 15, rolls 0 to 9 give lush
            // grass, 10 to 24 dirt and the remaining 75 plain grass, so the two chances together
            // should stay below 100. In a block of odd size the last patch sticks out and set()
            // drops the surplus.
            const int roll = p.noise.next(100);
            const char* shader = roll < lushChance                ? "tiles/grassLush"
                                 : roll < lushChance + dirtChance ? "tiles/dirt"
                                                                  : "tiles/grass";
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    p.set(x + dx, y + dy, shader);
        }
}

// How far a side lies from the middle of the block.
int depthToMiddle(const Painter& p, int edge)
{
    return (edge == kBlockEdgeTop || edge == kBlockEdgeBottom ? p.h : p.w) / 2;
}

// Draws walls along the sides that are not open, over ground already painted. In a bottleneck of
// 16 tiles, steps 6 to 9 become cobbles in place of wall, and steps 7 and 8 carry a path inwards.
void paintGroundSides(Painter& p, const Side sides[kBlockEdgeCount])
{
    for (int edge = 0; edge < kBlockEdgeCount; ++edge) {
        if (sides[edge] == Side::Open)
            continue;
        const int middle = p.sideLength(edge) / 2;
        for (int along = 0; along < p.sideLength(edge); ++along) {
            int x, y;
            p.sideTile(edge, along, 0, x, y);
            const bool gap = sides[edge] == Side::Bottleneck && p.inGap(edge, along);
            p.set(x, y, gap ? "tiles/cobbles" : "tiles/wall");
            // A path from the opening to the middle of the block.
            if (gap && (along == middle - 1 || along == middle))
                for (int depth = 1; depth < depthToMiddle(p, edge); ++depth) {
                    // Depth 0 is the side itself, already painted above, so the path starts at 1
                    // and runs to depth 7 in a block of 16.
                    p.sideTile(edge, along, depth, x, y);
                    p.set(x, y, "tiles/cobbles");
                }
        }
    }
}

// Lush grass with a few boulders lying about, some of them turned.
void paintGrove(Painter& p)
{
    // Out of a hundred patches about 55 are lush, 5 dirt and 40 plain grass.
    paintMeadow(p, 55, 5);
    p.boulder(p.w / 4, p.h * 3 / 4, 0);
    p.boulder(p.w * 3 / 4 - 2, p.h / 4, 4);
    p.boulder(p.w / 2, p.h / 2 - 2, 2);
}

void paintPond(Painter& p)
{
    paintMeadow(p, 30, 5);
    const float cx = (p.w - 1) * 0.5f;
    const float cy = (p.h - 1) * 0.5f;
    // The width sets both radii; the vertical one is four fifths of the horizontal.
    const float r = p.w * 0.28f;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            // Distance from the centre in units of the radii, so 1 is the shore. In a 16 by 16
            // block r is 4.48: the tile (12, 7) is at about 1.01 and becomes dirt, while (14, 7)
            // is at about 1.46 and keeps its grass.
            const float d = std::hypot((x - cx) / r, (y - cy) / (r * 0.8f));
            if (d < 1.0f)
                p.set(x, y, "tiles/water");
            else if (d < 1.3f)
                p.set(x, y, "tiles/dirt");
        }
}

void paintCrossroads(Painter& p)
{
    paintMeadow(p, 10, 15);
    for (int i = 0; i < p.w; ++i)
        for (int j = p.h / 2 - 1; j <= p.h / 2; ++j) {
            // The second call swaps the coordinates, so one loop lays both roads: rows 7 and 8 and
            // columns 7 and 8 of a 16 by 16 block.
            p.set(i, j, "tiles/cobbles");
            p.set(j, i, "tiles/cobbles");
        }
}

void paintCamp(Painter& p)
{
    paintMeadow(p, 5, 10);
    for (int y = p.h / 4; y < p.h * 3 / 4; ++y)
        for (int x = p.w / 4; x < p.w * 3 / 4; ++x)
            p.set(x, y, "tiles/dirt");
    // In a block of 16 the dirt covers 4 to 11 both ways. The crates stand in three of its
    // corners, with a second one beside the first.
    p.crate(p.w / 4, p.h / 4, 0);
    p.crate(p.w / 4 + 1, p.h / 4, 2);
    p.crate(p.w * 3 / 4 - 1, p.h * 3 / 4 - 1, 4);
    p.crate(p.w * 3 / 4 - 1, p.h / 4, 6);
    // The camp's hoard with a goblet beside it, and a pit dug on the way in.
    p.object(kHoardChestModel, p.w / 2, p.h / 2, 5);
    p.object(kGobletModel, p.w / 2 + 1, p.h / 2, 0);
    // Three tiles left of the chest and two below it, still on the dirt.
    p.object(kSpikePitModel, p.w / 2 - 3, p.h / 2 - 2, 0);
    p.object(kTorchModel, p.w / 2 - 1, p.h / 2 + 1, 0);
    // A white torch by the way out, far enough from any ruin's stone not to spoil it.
    p.object(kWhiteTorchModel, p.w - 3, 2, 0);
}

void paintRuin(Painter& p)
{
    paintMeadow(p, 15, 25);
    // Broken walls of an old square, open on every side.
    const int lo = p.w / 4;
    const int hi = p.w * 3 / 4 - 1;
    for (int i = lo; i <= hi; ++i) {
        // The two middle steps stay open on each wall, and one step in four of the others is left
        // out. The same step is skipped on all four walls, so the breaks face each other. The
        // middle test comes first, so no number is drawn for those two steps.
        if (i == p.w / 2 || i == p.w / 2 - 1 || p.noise.next(4) == 0)
            continue;
        p.set(i, lo, "tiles/wall");
        p.set(i, hi, "tiles/wall");
        p.set(lo, i, "tiles/wall");
        p.set(hi, i, "tiles/wall");
    }
    // A door hangs in the gap of the lower wall; the plate before it opens it.
    p.object(kRuinDoorModel, p.w / 2 - 1, lo, 0);
    // Two tiles below the wall, outside the square, so it is reached before the door.
    p.object(kPlateModel, p.w / 2 - 1, lo - 2, 0);
    p.set(p.w / 2, p.h / 2, "tiles/cobbles");
    // With walls at 4 and 11 the crates stand at (5, 10) and (10, 5), just inside two opposite
    // corners.
    p.crate(lo + 1, hi - 1, 2);
    p.crate(hi - 1, lo + 1, 0);
    // The hollow stone in the middle of the square, between two red torches:
    // by night it opens the way to the treasure.
    p.object(kHollowStoneModel, p.w / 2, p.h / 2, 0);
    p.object(kRedTorchModel, p.w / 2 - 2, p.h / 2, 0);
    p.object(kRedTorchModel, p.w / 2 + 2, p.h / 2, 0);
}

// How often each inner block is drawn, and the patches of the border blocks.
struct GroundStyle {
    // Weights handed to the six inner blocks; they matter relative to one another.
    float meadow, grove, pond, crossroads, camp, ruin;
    // Chances out of a hundred for a patch. The plain meadow and the border blocks use them; the
    // other inner blocks have their own.
    int lushChance, dirtChance;
};

// The values follow the order of the fields: six weights, then the two chances. The moor takes the
// default.
GroundStyle groundStyle(SampleAreaKind kind)
{
    switch (kind) {
    case SampleAreaKind::Town: return {2.0f, 0.5f, 0.5f, 3.0f, 1.0f, 0.5f, 10, 15};
    case SampleAreaKind::Forest: return {2.0f, 4.0f, 0.5f, 0.5f, 1.0f, 1.0f, 45, 8};
    default: return {3.0f, 1.0f, 3.0f, 0.5f, 0.5f, 1.0f, 25, 20};
    }
}

// Makes the area with six inner blocks and 80 border blocks. The result is allocated with new and
// handed to the caller.
AreaResource* makeGround(const SampleAreaFile& file, int width, int height)
{
    AreaResource* area = new AreaResource(width, height);
    for (const char* name : {"open", "levelEdgeClosed", "levelBottleneck", "levelEdgeOpen"})
        area->addConnectionType(name);
    // In the order of Side: open, closed, bottleneck.
    const char* const types[3] = {"open", "levelEdgeClosed", "levelBottleneck"};
    uint32_t seed = file.seed;
    const GroundStyle style = groundStyle(file.kind);

    const Side open[kBlockEdgeCount] = {Side::Open, Side::Open, Side::Open, Side::Open};
    // Adds a block open on four sides. It takes the next seed, so a block put in between others
    // shifts the seeds, and with them the look, of the blocks after it.
    auto inner = [&](const char* name, float weight, int maxUse, bool monsters, bool chest,
                     std::function<void(Painter&)> paint) {
        BlockSpec spec;
        spec.name = name;
        std::copy(open, open + kBlockEdgeCount, spec.sides);
        spec.weight = weight;
        spec.maxUse = maxUse;
        spec.monsters = monsters;
        spec.chest = chest;
        spec.paint = std::move(paint);
        addBlock(*area, spec, types, seed++);
    };
    inner("Meadow", style.meadow, 0, false, false,
          [style](Painter& p) { paintMeadow(p, style.lushChance, style.dirtChance); });
    inner("Grove", style.grove, 0, false, false, paintGrove);
    inner("Pond", style.pond, 0, false, false, paintPond);
    inner("Crossroads", style.crossroads, 0, false, false, paintCrossroads);
    // The fourth argument is the use limit; the flags after it are monsters and chest. The camp
    // asks for a chest, the ruin for monsters.
    inner("Camp", style.camp, 1, false, true, paintCamp);
    inner("Ruin", style.ruin, 2, true, false, paintRuin);

    // Every mix of border sides, each closed or a bottleneck: so a level of any
    // used width and height has a block for every border position.
    for (int mask = 1; mask < 81; ++mask) {
        BlockSpec spec;
        // The mask is read as four base-three digits, one for each edge, lowest first. Mask 5 is 2
        // + 1 * 3: the top a bottleneck, the left closed and the rest open, named
        // "BorderTopNeckLeft". Mask 0 would be open all round, which the inner blocks cover, so
        // the loop starts at 1.
        int rest = mask;
        bool any = false;
        for (int edge = 0; edge < kBlockEdgeCount; ++edge) {
            spec.sides[edge] = static_cast<Side>(rest % 3);
            rest /= 3;
            any = any || spec.sides[edge] != Side::Open;
        }
        if (!any)
            continue;
        spec.name = "Border" + sidesName(spec.sides);
        // A local copy, which the lambda captures by value, so the paint function holds its own
        // sides and does not refer to the spec.
        const Side sides[kBlockEdgeCount] = {spec.sides[0], spec.sides[1], spec.sides[2], spec.sides[3]};
        spec.paint = [sides, style](Painter& p) {
            paintMeadow(p, style.lushChance, style.dirtChance);
            // After the meadow, which would otherwise paint over the walls.
            paintGroundSides(p, sides);
        };
        addBlock(*area, spec, types, seed++);
    }
    return area;
}

// ---------------------------------------------------------------- cave

void paintCave(Painter& p, const Side sides[kBlockEdgeCount])
{
    // Starts from solid rock and carves the room and passages out of it, so whatever is not carved
    // stays wall.
    p.fill("tiles/caveWall");
    bool anyOpen = false;
    for (int edge = 0; edge < kBlockEdgeCount; ++edge)
        anyOpen = anyOpen || sides[edge] != Side::Closed;
    // A block closed all round is solid rock: nothing can reach a room inside it.
    if (!anyOpen)
        return;
    // Half the room's size, with 0 or 1 added. In a block of 16 a value of 4 gives columns 4 to 11
    // and a value of 5 gives columns 3 to 12.
    const int rx = p.w / 4 + p.noise.next(2);
    const int ry = p.h / 4 + p.noise.next(2);
    const float cx = (p.w - 1) * 0.5f;
    const float cy = (p.h - 1) * 0.5f;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (std::fabs(x - cx) <= rx && std::fabs(y - cy) <= ry)
                p.set(x, y, "tiles/caveFloor");
    for (int edge = 0; edge < kBlockEdgeCount; ++edge) {
        // Open sides and bottlenecks are carved alike, as passages four tiles wide; they differ in
        // the connection type that addBlock sets.
        if (sides[edge] == Side::Closed)
            continue;
        for (int along = 0; along < p.sideLength(edge); ++along) {
            if (!p.inGap(edge, along))
                continue;
            // The passage runs from the border to the middle, depth 0 to 7 in a block of 16, so it
            // meets the room whatever size was drawn.
            for (int depth = 0; depth < depthToMiddle(p, edge); ++depth) {
                int x, y;
                p.sideTile(edge, along, depth, x, y);
                p.set(x, y, "tiles/caveFloor");
            }
        }
    }
    // Rubble comes last and on floor tiles alone, about 15 in a hundred; a number is drawn just
    // for those tiles.
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (p.is(x, y, "tiles/caveFloor") && p.noise.next(100) < 15)
                p.set(x, y, "tiles/caveRubble");
}

// Makes 81 blocks, one for each mix of four sides, then the storeroom and the lair, and the
// warden's hall where the file asks for it. The caller receives an area allocated with new.
AreaResource* makeCave(const SampleAreaFile& file, int width, int height)
{
    AreaResource* area = new AreaResource(width, height);
    for (const char* name : {"open", "levelEdgeClosed", "levelBottleneck", "levelEdgeOpen", "closed"})
        area->addConnectionType(name);
    // In the order of Side. Closed sides use the cave's own "closed" type and not the
    // "levelEdgeClosed" of the ground areas.
    const char* const types[3] = {"open", "closed", "levelBottleneck"};
    uint32_t seed = file.seed;
    // Cellars are store rooms more than lairs.
    const bool cellar = file.kind == SampleAreaKind::Cellar;

    // Every side open, closed or a bottleneck. Closed sides also meet the level's border.
    static const float kWeightByOpenSides[] = {0.2f, 0.6f, 1.0f, 1.2f, 1.0f};
    // Starts at 0, unlike the ground's loop, because here the block open on four sides is one of
    // the set.
    for (int mask = 0; mask < 81; ++mask) {
        BlockSpec spec;
        int rest = mask;
        int openSides = 0;
        for (int edge = 0; edge < kBlockEdgeCount; ++edge) {
            spec.sides[edge] = static_cast<Side>(rest % 3);
            rest /= 3;
            // Bottlenecks count as open, so the sum runs from 0 to 4 and fits the five weights
            // above.
            openSides += spec.sides[edge] != Side::Closed ? 1 : 0;
        }
        const Side sides[kBlockEdgeCount] = {spec.sides[0], spec.sides[1], spec.sides[2], spec.sides[3]};
        String open;
        for (int edge = 0; edge < kBlockEdgeCount; ++edge)
            if (sides[edge] == Side::Open)
                open += kSideNames[edge];
        String necks;
        for (int edge = 0; edge < kBlockEdgeCount; ++edge)
            if (sides[edge] == Side::Bottleneck)
                necks += kSideNames[edge];
        // Mask 5 gives "CaveRightBottomNeckTop" and mask 40, closed all round, "CaveSealed". A
        // block with bottlenecks but no open side also begins with Sealed: mask 41 is
        // "CaveSealedNeckTop".
        spec.name = "Cave" + (open.empty() ? String("Sealed") : open) + (necks.empty() ? String() : "Neck" + necks);
        spec.weight = kWeightByOpenSides[openSides];
        spec.paint = [sides](Painter& p) { paintCave(p, sides); };
        addBlock(*area, spec, types, seed++);
    }

    // A store room at the end of a passage from below, and a lair open on every side.
    BlockSpec store;
    store.name = "Storeroom";
    // In edge order top, left, right, bottom: just the bottom is open.
    const Side storeSides[kBlockEdgeCount] = {Side::Closed, Side::Closed, Side::Closed, Side::Open};
    std::copy(storeSides, storeSides + kBlockEdgeCount, store.sides);
    store.weight = cellar ? 1.0f : 0.5f;
    store.maxUse = 1;
    store.chest = true;
    store.paint = [storeSides](Painter& p) {
        paintCave(p, storeSides);
        // In a block of 16 the crates are at (6, 9), (9, 9) and (10, 7), inside the smallest room,
        // which covers 4 to 11, and clear of the ring's end at (8, 8).
        p.crate(p.w / 2 - 2, p.h / 2 + 1, 0);
        p.crate(p.w / 2 + 1, p.h / 2 + 1, 2);
        p.crate(p.w / 2 + 2, p.h / 2 - 1, 6);
        // Where the lair's ring of stones sends the traveller.
        p.object(kRingEndModel, p.w / 2, p.h / 2, 0);
    };
    addBlock(*area, store, types, seed++);

    BlockSpec lair;
    lair.name = "Lair";
    const Side lairSides[kBlockEdgeCount] = {Side::Open, Side::Open, Side::Open, Side::Open};
    std::copy(lairSides, lairSides + kBlockEdgeCount, lair.sides);
    lair.weight = cellar ? 0.4f : 0.8f;
    lair.maxUse = 2;
    lair.monsters = true;
    lair.paint = [lairSides](Painter& p) {
        paintCave(p, lairSides);
        // A solid patch of rubble, 6 to 9 both ways in a block of 16, under the ring's start at
        // (8, 8). It is laid after paintCave, whose floor would cover it.
        for (int y = p.h / 2 - 2; y <= p.h / 2 + 1; ++y)
            for (int x = p.w / 2 - 2; x <= p.w / 2 + 1; ++x)
                p.set(x, y, "tiles/caveRubble");
        p.crate(p.w / 2 - 3, p.h / 2 - 3, 4);
        p.object(kRingStartModel, p.w / 2, p.h / 2, 0);
    };
    addBlock(*area, lair, types, seed++);

    // The hall is added last, so a file with it keeps the same seeds for the blocks before it as a
    // file without.
    if (!file.wardensHall)
        return area;
    // A hall at the end of a passage from below, its warden before a wall
    // that closes off the alcove with a hoard; the seal in the wall's one gap
    // crumbles when the warden falls.
    BlockSpec hall;
    hall.name = "WardensHall";
    std::copy(storeSides, storeSides + kBlockEdgeCount, hall.sides);
    hall.weight = 1.0f;
    hall.maxUse = 1;
    hall.paint = [storeSides](Painter& p) {
        paintCave(p, storeSides);
        const int cx = p.w / 2;
        // One row above the middle. In a block of 16 the wall is row 9, the seal is at (8, 9), the
        // chest at (8, 11) and the warden at (8, 6) on the side of the entrance.
        const int wall = p.h / 2 + 1;
        for (int x = 0; x < p.w; ++x)
            if (!p.is(x, wall, "tiles/caveWall"))
                p.set(x, wall, "tiles/caveWall");
        // Must follow the loop over the row, which would close the gap again.
        p.set(cx, wall, "tiles/caveFloor");
        p.object(kWardenSealModel, cx, wall, 0);
        // Two rows of three tiles behind the gap are set to plain floor, clearing any rubble where
        // the chest and the goblet go.
        for (int y = wall + 1; y < wall + 3; ++y)
            for (int x = cx - 1; x <= cx + 1; ++x)
                p.set(x, y, "tiles/caveFloor");
        p.object(kHoardChestModel, cx, wall + 2, 5);
        p.object(kGobletModel, cx + 1, wall + 2, 0);
        p.object(kWardenModel, cx, wall - 3, 4);
    };
    addBlock(*area, hall, types, seed++);
    return area;
}

} // namespace

bool isUnderground(SampleAreaKind kind) { return kind == SampleAreaKind::Barrow || kind == SampleAreaKind::Cellar; }

// One file per area of the sample world.
const Array<SampleAreaFile>& sampleAreaFiles()
{
    // Path, kind and first seed; a new seed repaints that area's blocks. The true in the
    // barrowDepths entry is what asks makeCave for the warden's hall.
    static const Array<SampleAreaFile> files = {
        {"Levels/grimvale.ara", SampleAreaKind::Town, 11},
        {"Levels/thornwood.ara", SampleAreaKind::Forest, 23},
        {"Levels/woodcutterCamp.ara", SampleAreaKind::Forest, 37},
        {"Levels/fernmoor.ara", SampleAreaKind::Moor, 41},
        {"Levels/hiddenGlade.ara", SampleAreaKind::Forest, 53},
        {"Levels/barrow.ara", SampleAreaKind::Barrow, 67},
        {"Levels/barrowDepths.ara", SampleAreaKind::Barrow, 79, true},
        {"Levels/sunkenCellar.ara", SampleAreaKind::Cellar, 83},
        {"Levels/fennicksTreasure.ara", SampleAreaKind::Cellar, 97},
    };
    return files;
}

// The tile sizes apply to every block of the area. The caller takes over the returned object.
AreaResource* makeSampleArea(const SampleAreaFile& file, int blockTileWidth, int blockTileHeight)
{
    return isUnderground(file.kind) ? makeCave(file, blockTileWidth, blockTileHeight)
                                    : makeGround(file, blockTileWidth, blockTileHeight);
}
