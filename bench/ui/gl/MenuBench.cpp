// The interface on the real context, in the same run (the figure is the counter "ratio"):
//   BM_LoadSampleMenus: reloading the staged sample UI folder (every file read,
//   its menu made, its keys and widgets read and its tabs collected, the old
//   menus deleted) against reading the same files and tokenising them with the
//   bare token parser (goal: at most 3x).
//   BM_DrawMenuOfTexts: a menu of 200 text widgets drawn against 200 direct
//   drawText calls of their texts at their places (goal: at most 1.5x).
//   BM_FrameSampleMenus: the UI system's update and frame over the sample main
//   menu and a sample-image menu, 40 visible widgets, against drawing the same
//   images and texts straight through the renderer (goal: at most 1.5x); the
//   counter "collect_allocations" counts what collecting the input order
//   allocates once its list has grown (goal: 0).
//   BM_WrapText: a text widget wrapping a 10 KB text in a 300-unit box against
//   measuring each of its words once with getTextSize (goal: at most 3x).
//   BM_ListOfInfoRowsEachFrame: a list of 500 info-procedure rows refilled
//   every frame (refreshEachFrame), updated and drawn, against filling the
//   same Info array alone (goal: at most 3x).
// Each drawing side ends with glFinish, so what the driver does is counted.
#include <GL/gl.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "bench/render/gl/BenchFont.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/TokenParser.h"
#include "render/text/FontResource.h"
#include "ui/UIList.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"
#include "ui/UIText.h"
#include "ui/UIWidget.h"

// The counting allocator below frees what it took with malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Allocations counted while the flag is up.
std::atomic<bool> gCountAllocations{false};
std::atomic<long> gAllocations{0};

namespace {

using Clock = std::chrono::steady_clock;

struct MenuSetup {
    MenuSetup()
    {
        if (!setup.ready())
            return;
        namespace fs = std::filesystem;
        fs::create_directories(setup.root.path() / "app/Assets");
        fs::copy(fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets/UI", setup.root.path() / "app/Assets/UI",
                 fs::copy_options::recursive);
        writeBenchFont(setup);
        gShaderSystem->init();
        UISystem::create();
    }
    ~MenuSetup() { UISystem::destroy(); }

    ShaderService shaders;
    GLBenchSetup setup;
};

// Every token of the file, as a reader that keeps nothing takes them.
int tokenise(const std::vector<char>& text)
{
    TokenParser parser;
    parser.setText(text.data(), static_cast<int>(text.size()), false);
    String token;
    int count = 0;
    while (parser.getToken(token, true))
        ++count;
    return count;
}

void BM_LoadSampleMenus(benchmark::State& state)
{
    MenuSetup menus;
    if (!menus.setup.ready()) {
        state.SkipWithError("no display");
        return;
    }
    gUISystem->loadMenus(false);
    if (!gUISystem->findMenu("Main")) {
        state.SkipWithError("the sample menus did not load");
        return;
    }
    Clock::duration subject{}, baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        gUISystem->reloadMenus();
        const auto t1 = Clock::now();
        Array<String> files;
        gFileSystem->listFiles("UI", "mnu", files, kDirAssets, false, false, true);
        int tokens = 0;
        for (const String& file : files) {
            std::vector<char> text;
            if (gFileSystem->readFile("UI/" + file, text))
                tokens += tokenise(text);
        }
        benchmark::DoNotOptimize(tokens);
        const auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
    }
    setRatio(state, subject, baseline);
}
BENCHMARK(BM_LoadSampleMenus)->Unit(benchmark::kMicrosecond);

void BM_DrawMenuOfTexts(benchmark::State& state)
{
    MenuSetup menus;
    if (!menus.setup.ready()) {
        state.SkipWithError("no display");
        return;
    }
    constexpr int kTexts = 200;
    std::string file = "visible 1\n";
    for (int i = 0; i < kTexts; ++i)
        file += "Widget\n{\n\ttext \"Line " + std::to_string(i) + " of the menu\"\n\tposition " +
                std::to_string(i % 4 * 160) + " " + std::to_string(i / 4 * 9) + "\n\tfont bench\n}\n";
    UIMenu menu;
    TokenParser parser;
    parser.setText(file.data(), static_cast<int>(file.size()), false);
    menu.load(parser);
    ResourceHandle font;
    gResourceSystem->request("Fonts/bench.fnt", font);
    gResourceSystem->waitForAllLoads();
    if (!dynamic_cast<FontResource*>(gResourceSystem->get(font)) || menu.getWidgets().size() != kTexts) {
        state.SkipWithError("no font or no menu");
        return;
    }
    struct Line {
        String text;
        int x;
        int y;
    };
    std::vector<Line> lines;
    for (const UIWidget* widget : menu.getWidgets())
        lines.push_back(
            {widget->getText(), static_cast<int>(widget->getPosition().x), static_cast<int>(widget->getPosition().y)});
    GraphicsSystem& graphics = *menus.setup.graphics;
    graphics.acquireContext(false);
    graphics.begin2D();
    graphics.set2DRenderState();
    const Color white(1, 1, 1);
    Clock::duration subject{}, baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        menu.draw();
        glFinish();
        const auto t1 = Clock::now();
        for (const Line& line : lines)
            graphics.drawText(font, line.text, line.x, line.y, white, false, 1.0f);
        glFinish();
        const auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
    }
    graphics.releaseContext();
    setRatio(state, subject, baseline);
}
BENCHMARK(BM_DrawMenuOfTexts)->Unit(benchmark::kMicrosecond);

void BM_FrameSampleMenus(benchmark::State& state)
{
    MenuSetup menus;
    if (!menus.setup.ready()) {
        state.SkipWithError("no display");
        return;
    }
    gUISystem->loadMenus(false);
    gUISystem->showMainMenu();
    // The main menu's 11 widgets and 29 more of the sample's images and texts.
    std::string file = "name Extra\nvisible 1\nalwaysOnTop 1\n";
    for (int i = 0; i < 29; ++i) {
        const std::string place = std::to_string(i % 6 * 100) + " " + std::to_string(380 + i / 6 * 18);
        if (i % 2)
            file += "Widget\n{\n\ttext \"Item " + std::to_string(i) + "\"\n\tposition " + place + "\n\tfont bench\n}\n";
        else
            file += "Widget\n{\n\ttexture Textures/UI/button.tga\n\tposition " + place + "\n\tsize 90 16\n}\n";
    }
    UIMenu* extra = new UIMenu;
    TokenParser parser;
    parser.setText(file.data(), static_cast<int>(file.size()), false);
    extra->load(parser);
    gUISystem->addMenu(extra);
    gResourceSystem->waitForAllLoads();
    Array<UIMenu*> order;
    gUISystem->collectMenusInInputOrder(true, false, order);
    size_t visible = 0;
    for (const UIMenu* menu : order)
        for (const UIWidget* widget : menu->getWidgets())
            visible += widget->isVisible() ? 1 : 0;
    if (visible != 40) {
        state.SkipWithError("not 40 visible widgets");
        return;
    }
    // What the baseline draws: each widget's text, else its image, from the last menu to the first.
    struct Item {
        ResourceHandle handle;
        String text;
        Vector2 position;
        Vector2 size;
        Color color;
        bool tiled;
        bool tiledToFit;
    };
    std::vector<Item> items;
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        for (const UIWidget* widget : (*it)->getWidgets())
            items.push_back({widget->getText().empty() ? widget->getTexture() : widget->getFont(), widget->getText(),
                             widget->getScreenPosition(), widget->getSize(), widget->getColor(), widget->isTiled(),
                             widget->isTiledToFit()});
    GraphicsSystem& graphics = *menus.setup.graphics;
    graphics.acquireContext(false);
    graphics.begin2D();
    graphics.set2DRenderState();
    Clock::duration subject{}, baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        gUISystem->frame(0.016f);
        glFinish();
        const auto t1 = Clock::now();
        for (const Item& item : items) {
            if (!item.text.empty())
                graphics.drawText(item.handle, item.text, static_cast<int>(item.position.x),
                                  static_cast<int>(item.position.y), item.color, false, 1.0f);
            else
                graphics.drawImage(item.handle, item.position.x, item.position.y, item.position.x + item.size.x,
                                   item.position.y + item.size.y, item.color, 1.0f, false, false, item.tiled,
                                   item.tiledToFit);
        }
        glFinish();
        const auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
    }
    graphics.releaseContext();
    setRatio(state, subject, baseline);

    gAllocations = 0;
    gCountAllocations = true;
    for (int i = 0; i < 100; ++i)
        gUISystem->collectMenusInInputOrder(true, false, order);
    gCountAllocations = false;
    state.counters["collect_allocations"] = static_cast<double>(gAllocations.load());
}
BENCHMARK(BM_FrameSampleMenus)->Unit(benchmark::kMicrosecond);

void BM_WrapText(benchmark::State& state)
{
    MenuSetup menus;
    if (!menus.setup.ready()) {
        state.SkipWithError("no display");
        return;
    }
    UIText text;
    text.setFont("Fonts/bench.fnt");
    text.setSize(Vector2(300.0f, 400.0f));
    gResourceSystem->waitForAllLoads();
    if (!dynamic_cast<FontResource*>(gResourceSystem->get(text.getFont()))) {
        state.SkipWithError("no font");
        return;
    }
    static const char* const kWords[] = {"the", "vale",  "keeps", "its",        "old",  "roads", "under", "grass",
                                         "and", "stone", "where", "travellers", "rest", "by",    "night"};
    std::string body;
    std::vector<UCString> words;
    for (size_t i = 0; body.size() < 10240; ++i) {
        const char* word = kWords[i % (sizeof kWords / sizeof kWords[0])];
        body += word;
        body += i % 23 == 22 ? "\n" : " ";
        UCString wide;
        wide.fromCText(word);
        words.push_back(wide);
    }
    GraphicsSystem& graphics = *menus.setup.graphics;
    float sink = 0.0f;
    Clock::duration subject{}, baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        text.setText(body.data(), static_cast<int>(body.size()), false, false);
        const auto t1 = Clock::now();
        for (const UCString& word : words)
            sink += graphics.getTextSize(text.getFont(), word).x;
        const auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["lines"] = static_cast<double>(text.getLines().count());
    setRatio(state, subject, baseline);
}
BENCHMARK(BM_WrapText)->Unit(benchmark::kMicrosecond);

// The rows a game list would give: a name, a value and two tooltip texts each.
void benchRows(Array<Info>& out)
{
    for (int i = 0; i < 500; ++i) {
        Info info;
        info.label = String::format("Row %d of the list", i);
        info.value = String::format("%d", i);
        info.text2 = "A tooltip";
        info.text3 = String::format("Second line %d", i);
        info.flag = i % 7 != 0;
        out.push_back(info);
    }
}

void BM_ListOfInfoRowsEachFrame(benchmark::State& state)
{
    MenuSetup menus;
    if (!menus.setup.ready()) {
        state.SkipWithError("no display");
        return;
    }
    gCommandSystem->registerInfoProc("benchRows", &benchRows);
    const std::string file = "visible 1\nList\n{\n\tposition 20 20\n\tsize 300 400\n\titemHeight 10\n"
                             "\tinfoProc benchRows\n\trefreshEachFrame 1\n\tfont bench\n}\n";
    UIMenu menu;
    TokenParser parser;
    parser.setText(file.data(), static_cast<int>(file.size()), false);
    menu.load(parser);
    const UIList* list = nullptr;
    for (const UIWidget* widget : menu.getWidgets())
        list = list ? list : dynamic_cast<const UIList*>(widget);
    gResourceSystem->waitForAllLoads();
    if (!list || !dynamic_cast<FontResource*>(gResourceSystem->get(list->getFont()))) {
        state.SkipWithError("no font or no list");
        return;
    }
    GraphicsSystem& graphics = *menus.setup.graphics;
    graphics.acquireContext(false);
    graphics.begin2D();
    graphics.set2DRenderState();
    Array<Info> rows;
    Clock::duration subject{}, baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        menu.update(0.0f);
        menu.draw();
        glFinish();
        const auto t1 = Clock::now();
        rows.clear();
        gCommandSystem->callInfoProc("benchRows", rows);
        benchmark::DoNotOptimize(rows.data());
        const auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
    }
    graphics.releaseContext();
    state.counters["rows"] = static_cast<double>(list->getItems().count());
    setRatio(state, subject, baseline);
}
BENCHMARK(BM_ListOfInfoRowsEachFrame)->Unit(benchmark::kMicrosecond);

} // namespace

void* operator new(std::size_t size)
{
    if (gCountAllocations)
        ++gAllocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
