// The interface on the real context, in the same run (the figure is the counter "ratio"):
//   BM_LoadSampleMenus: reloading the staged sample UI folder (every file read,
//   its menu made, its keys and widgets read and its tabs collected, the old
//   menus deleted) against reading the same files and tokenising them with the
//   bare token parser (goal: at most 3x).
//   BM_DrawMenuOfTexts: a menu of 200 text widgets drawn against 200 direct
//   drawText calls of their texts at their places (goal: at most 1.5x).
// Each drawing side ends with glFinish, so what the driver does is counted.
#include <GL/gl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/render/gl/BenchFont.h"
#include "engine/core/TokenParser.h"
#include "render/text/FontResource.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"
#include "ui/UIWidget.h"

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

} // namespace
