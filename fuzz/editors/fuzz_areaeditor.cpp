// The area editor driven by a menu or a console user gone wild: a sequence of
// its commands and of texts for its variables (names with blanks and quotes,
// block indices, edge and open-edge texts, brush sizes, file names), presses
// and drags over its view, object turns and block rotations. Then the area is
// saved and read back: the file must give the same lists and blocks, and no
// block may have grown or shrunk its arrays or point outside the lists.
//
// The input is read as steps: one byte picks the step, the next bytes its
// arguments; a text is a length byte and that many bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editors/AreaEditor.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/Report.h"
#include "engine/core/TokenParser.h"
#include "engine/files/FileSystem.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/game/FuzzDatabase.h"
#include "game/world/AreaResource.h"
#include "net/ClientSystem.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestPlatformSystem.h"

namespace {

// Blocks of 8 x 8 in a level of 4 x 3 of them: small enough for many runs.
const char* const kDefinitions = "GameSystem\n{\n TileSize 32\n GridSize 16\n GridOffset 8\n LevelTileWidth 32\n"
                                 " LevelTileHeight 24\n BlockTileWidth 8\n BlockTileHeight 8\n}\n";

const char* const kCommands[] = {
    "EditorNew 0",
    "EditorNewBlock",
    "EditorDuplicateBlock",
    "EditorRotateBlock",
    "EditorChangeBlock",
    "EditorDeleteBlock",
    "EditorPrevBlock",
    "EditorNextBlock",
    "EditorTextureMode",
    "EditorObjectMode",
    "EditorObjectsRotateCW",
    "EditorObjectsRotateCCW",
    "EditorFill",
    "EditorCreateNewConnection",
    "EditorDeleteConnection",
    "EditorSave",
};

const char* const kVariables[] = {
    "EditorBlockName",           "EditorBlockIndex",       "EditorBlockWeight",
    "EditorBlockMaxUse",         "EditorBlockOpenEdges",   "EditorBlockAlwaysHasMonsters",
    "EditorBlockAlwaysHasChest", "EditorTopConnection",    "EditorLeftConnection",
    "EditorRightConnection",     "EditorBottomConnection", "EditorConnectionName",
    "EditorConnectionToDelete",  "EditorFullLevel",        "EditorRandomRotation",
};

const char* const kTextures[] = {"", "tiles/grass", "tiles/dirt", "Textures/Tiles/cobbles.sdr"};
const char* const kObjects[] = {"", "Models/Objects/crate.mdl", "Models/Objects/gate.mdl"};
const char* const kFileNames[] = {"", "fuzz.ara", "sub/fuzz.ara", "../fuzz.ara", "/fuzz.ara", "C:fuzz.ara"};

struct Services {
    Services()
    {
        setReportSink([](int, const String&) {});
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-areaeditor-XXXXXX").string();
        root = mkdtemp(pattern.data());
        std::filesystem::create_directories(root + "/app/Assets");
        std::filesystem::create_directories(root + "/data/Zornhold/Assets");
        PlatformSystem::install(new TestPlatformSystem);
        FileSystem::install(new TestFileSystem(root), "Assets");
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
        // Requests queue and nothing loads: the editor keeps handles and names.
        ResourceSystem::create();
        ShaderSystem::create();
        createFuzzDefinitions(kDefinitions, std::char_traits<char>::length(kDefinitions), -1);
        ClientSystem::create();
        AreaEditor::create();
        AreaEditor::registerCommands();
        gAreaEditor->activate();
    }
    // The saved files go with the run.
    ~Services() { std::filesystem::remove_all(root); }
    std::string root;
};

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    std::string text()
    {
        const size_t length = byte() % 24;
        std::string out;
        while (out.size() < length && more())
            out += static_cast<char>(byte());
        return out;
    }
};

void run(const std::string& line) { gCommandSystem->execute(line.c_str(), true, CommandSource::Menu); }

// Names as the writer can put them, compared as the file holds them.
bool sameName(const String& a, const String& b)
{
    return CommandSystem::quoteArgument(a) == CommandSystem::quoteArgument(b);
}

void checkBlocksWhole(const AreaResource& area)
{
    const size_t tiles = static_cast<size_t>(area.getBlockTileWidth() * area.getBlockTileHeight());
    for (const AreaBlock* block : area.blocks) {
        fuzzCheck(block->tiles.size() == tiles && block->objects.size() == tiles && block->edges.size() == 4);
        for (int tile : block->tiles)
            fuzzCheck(tile >= -1 && tile < area.shaders.count());
        for (const AreaBlockObject& object : block->objects)
            fuzzCheck(object.objectIndex >= -1 && object.objectIndex < area.objects.count());
        for (int edge : block->edges)
            fuzzCheck(edge >= 0 && edge < area.connectionTypes.count());
        fuzzCheck(!block->name.empty());
    }
}

void checkSame(const AreaResource& a, const AreaResource& b)
{
    fuzzCheck(a.shaders.count() == b.shaders.count() && a.objects.count() == b.objects.count());
    fuzzCheck(a.connectionTypes.count() == b.connectionTypes.count());
    for (int i = 0; i < a.connectionTypes.count(); ++i)
        fuzzCheck(sameName(a.connectionTypes[static_cast<size_t>(i)], b.connectionTypes[static_cast<size_t>(i)]));
    fuzzCheck(a.getNumBlocks() == b.getNumBlocks());
    for (int i = 0; i < a.getNumBlocks(); ++i) {
        const AreaBlock* x = a.getBlock(i);
        const AreaBlock* y = b.getBlock(i);
        // A name the editor took reads back exactly.
        fuzzCheck(x->name == y->name);
        fuzzCheck(x->tiles == y->tiles && x->edges == y->edges);
        for (size_t t = 0; t < x->objects.size(); ++t) {
            fuzzCheck(x->objects[t].objectIndex == y->objects[t].objectIndex);
            fuzzCheck(x->objects[t].objectIndex == -1 || x->objects[t].facing == y->objects[t].facing);
        }
        fuzzCheck(x->openEdges == y->openEdges && x->maxUse == y->maxUse);
        fuzzCheck(x->alwaysHasMonsters == y->alwaysHasMonsters && x->alwaysHasChest == y->alwaysHasChest);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Services services;
    AreaEditor& editor = *gAreaEditor;
    gUserVarSystem->setString("EditorAreaFileName", "");
    gUserVarSystem->setString("EditorFullLevel", "0");
    run("EditorNew 0");
    Reader in{data, size};
    for (int step = 0; step < 200 && in.more(); ++step) {
        const uint8_t op = in.byte();
        switch (op % 8) {
        case 0: run(kCommands[in.byte() % (sizeof(kCommands) / sizeof(kCommands[0]))]); break;
        case 1: {
            const char* name = kVariables[in.byte() % (sizeof(kVariables) / sizeof(kVariables[0]))];
            gUserVarSystem->setString(name, in.text().c_str());
            break;
        }
        case 2:
            gUserVarSystem->setString("EditorTexture", kTextures[in.byte() % 4]);
            gUserVarSystem->setString("EditorTextureAlt", kTextures[in.byte() % 4]);
            gUserVarSystem->setString("EditorObject", kObjects[in.byte() % 3]);
            break;
        case 3: {
            // Brush sizes from the far negative to the far positive.
            const int32_t size = static_cast<int32_t>(in.byte() << 24 | in.byte() << 16 | in.byte() << 8 | in.byte());
            run("EditorBrushSize " + std::to_string(size));
            break;
        }
        case 4: {
            const int button = in.byte() % 3;
            const int x = in.byte() * 3 - 64;
            const int y = in.byte() * 2 - 16;
            editor.mouseButton(button, true, x, y);
            if (in.byte() % 2)
                editor.mouseButton(button, true, x + in.byte() - 128, y + in.byte() - 128);
            editor.mouseButton(button, false, x, y);
            break;
        }
        case 5: editor.update(); break;
        case 6: gUserVarSystem->setString("EditorAreaFileName", kFileNames[in.byte() % 6]); break;
        default: editor.keyPressed(199 + in.byte() % 10, true); break;
        }
    }
    editor.update();
    AreaResource* area = editor.getArea();
    if (!area)
        return 0;
    checkBlocksWhole(*area);
    gUserVarSystem->setString("EditorAreaFileName", "fuzz.ara");
    run("EditorSave");
    fuzzCheck(editor.isSaved());
    checkBlocksWhole(*area);
    std::vector<char> text;
    fuzzCheck(gFileSystem->readFile("Levels/fuzz.ara", text, kDirUserOverride));
    AreaResource read(area->getBlockTileWidth(), area->getBlockTileHeight());
    TokenParser parser;
    parser.setText(text.data(), static_cast<int>(text.size()), false);
    read.load(parser);
    fuzzCheck(read.getDamage().empty() && read.getNumBadValues() == 0);
    checkSame(*area, read);
    return 0;
}
