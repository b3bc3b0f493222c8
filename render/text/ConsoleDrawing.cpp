// The debug console drawn over the top half of the 640 x 480 screen: the
// engine keeps its lines and input, the renderer shows them.
#include <cmath>

#include "engine/console/ConsoleBar.h"
#include "engine/console/DebugSystem.h"
#include "engine/core/Markup.h"
#include "engine/core/TimerSystem.h"
#include "render/GraphicsSystem.h"

namespace {

constexpr int kTextX = 5;
constexpr int kInputY = 219;
constexpr int kFirstLineY = 202;
constexpr int kLineStep = 17;

// On for the first half of every second of game time.
bool caretShown()
{
    const double seconds = gTimerSystem ? gTimerSystem->getTime().toSeconds() : 0.0;
    return static_cast<long long>(std::floor(seconds / 0.5)) % 2 == 0;
}

} // namespace

void GraphicsSystem::drawConsole()
{
    if (!gDebugSystem || !gDebugSystem->isConsoleOpen())
        return;
    const Color white(1.0f, 1.0f, 1.0f);
    drawImage(*getStandardResource(1), 0.0f, 0.0f, 639.0f, 239.0f, white, 1.0f, false, false, false, false);

    const ResourceHandle& font = *getStandardResource(3);
    const String& input = gDebugSystem->getInputLine();
    const String& completion = gDebugSystem->getCompletion();
    String row = input;
    if (!completion.empty()) {
        row += makeMarkupCode('c', 1);
        if (completion.size() > input.size())
            row.append(completion, input.size(), String::npos);
    }
    if (caretShown())
        row += "_";
    drawText(font, row, kTextX, kInputY, white, false, 1.0f);

    Array<String> lines;
    gDebugSystem->getShownLines(DebugSystem::kVisibleLines, lines);
    int y = kFirstLineY;
    for (const String& line : lines) {
        if (y < 0)
            break;
        drawText(font, line, kTextX, y, white, false, 1.0f);
        y -= kLineStep;
    }
    if (ConsoleBar* bar = gDebugSystem->getConsoleBar())
        bar->draw();
}
