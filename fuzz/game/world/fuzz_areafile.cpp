// Area files from a damaged or hostile file: read, pruned and written, read
// again, which must give the same lists and blocks, and written again, which
// must give the same text. The first byte picks the block size (low four bits
// the width less one, high four bits the height less one); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/commands/CommandSystem.h"
#include "engine/core/Report.h"
#include "engine/core/TokenParser.h"
#include "fuzz/FuzzCheck.h"
#include "game/world/AreaResource.h"

namespace {

void read(AreaResource& area, const String& text)
{
    TokenParser parser;
    parser.setText(text.data(), text.length(), false);
    area.load(parser);
}

// Names as the writer can put them: a quoted name cannot end in a backslash.
bool sameName(const String& a, const String& b)
{
    return CommandSystem::quoteArgument(a) == CommandSystem::quoteArgument(b);
}

template <class List, class NameOf>
void checkNames(const List& a, const List& b, NameOf nameOf)
{
    fuzzCheck(a.count() == b.count());
    for (int i = 0; i < a.count(); ++i)
        fuzzCheck(sameName(nameOf(a[static_cast<size_t>(i)]), nameOf(b[static_cast<size_t>(i)])));
}

void checkSameBlocks(const AreaResource& a, const AreaResource& b)
{
    checkNames(a.shaders, b.shaders, [](const AreaShaderInfo& e) { return e.name; });
    checkNames(a.objects, b.objects, [](const AreaObjectInfo& e) { return e.name; });
    checkNames(a.connectionTypes, b.connectionTypes, [](const String& e) { return e; });
    fuzzCheck(a.getNumBlocks() == b.getNumBlocks());
    for (int i = 0; i < a.getNumBlocks(); ++i) {
        const AreaBlock* x = a.getBlock(i);
        const AreaBlock* y = b.getBlock(i);
        fuzzCheck(sameName(x->name, y->name));
        fuzzCheck(x->tiles == y->tiles);
        fuzzCheck(x->edges == y->edges);
        fuzzCheck(x->objects.count() == y->objects.count());
        for (int t = 0; t < x->objects.count(); ++t) {
            const AreaBlockObject& p = x->objects[static_cast<size_t>(t)];
            const AreaBlockObject& q = y->objects[static_cast<size_t>(t)];
            fuzzCheck(p.objectIndex == q.objectIndex);
            fuzzCheck(p.objectIndex == -1 || p.facing == q.facing);
        }
        fuzzCheck(String::format("%f", static_cast<double>(x->weight)) ==
                  String::format("%f", static_cast<double>(y->weight)));
        fuzzCheck(x->openEdges == y->openEdges && x->maxUse == y->maxUse);
        fuzzCheck(x->alwaysHasMonsters == y->alwaysHasMonsters && x->alwaysHasChest == y->alwaysHasChest);
    }
}

// The queries the level makes, on every block.
void query(const AreaResource& area)
{
    Array<int> uses;
    for (int i = 0; i < area.getNumBlocks(); ++i) {
        int required[kBlockEdgeCount];
        for (int edge = 0; edge < kBlockEdgeCount; ++edge)
            required[edge] = area.getBlockConnection(i, edge);
        area.chooseBlock(required, uses);
        for (int y = 0; y < area.getBlockTileHeight(); ++y)
            for (int x = 0; x < area.getBlockTileWidth(); ++x) {
                ResourceHandle model;
                Direction facing = 0;
                area.getTileObject(i, x, y, model, facing);
                area.getTileShader(i, x, y);
            }
    }
    const int any[kBlockEdgeCount] = {kRequireAnyInner, kRequireLevelEdgeClosed, kRequireLevelBottleneck,
                                      kRequireLevelEdgeOpen};
    area.chooseBlock(any, uses);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (setReportSink([](int, const String&) {}), true);
    (void)quiet;
    if (size < 1)
        return 0;
    const int width = (data[0] & 15) + 1;
    const int height = (data[0] >> 4) + 1;
    const String text(reinterpret_cast<const char*>(data + 1), size - 1);

    AreaResource first(width, height);
    read(first, text);
    query(first);
    first.prune();
    const String written = first.writeText();

    AreaResource second(width, height);
    read(second, written);
    fuzzCheck(second.getNumBadValues() == 0);
    checkSameBlocks(first, second);
    fuzzCheck(second.writeText() == written);
    return 0;
}
