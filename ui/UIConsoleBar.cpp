#include "ui/UIConsoleBar.h"

#include "engine/console/DebugSystem.h"

UIConsoleBar::UIConsoleBar()
{
    bar_.placeAlongside(Vector2(0.0f, 0.0f), Vector2(640.0f, static_cast<float>(DebugSystem::kConsoleHeight)));
    bar_.setDrawOrder(kDrawOrder);
    bar_.finishSetup();
}

void UIConsoleBar::update(float seconds)
{
    if (!gDebugSystem)
        return;
    const int count = gDebugSystem->getLineCount();
    // A new range scrolls a bar back to its start; the console's view stays.
    const bool changed = count != bar_.getItemCount();
    bar_.setRange(count, DebugSystem::kVisibleLines);
    if (changed)
        bar_.setPosition(lastPosition_);
    bar_.update(seconds);
    if (bar_.getPosition() != lastPosition_)
        gDebugSystem->scrollBy(bar_.getPosition() - gDebugSystem->getScrollPosition());
    // The keys and new lines move the view too: the bar follows it.
    bar_.setPosition(gDebugSystem->getScrollPosition());
    bar_.update(0.0f);
    lastPosition_ = bar_.getPosition();
}

bool UIConsoleBar::click(int button, bool down, int x, int y)
{
    if (!down || !bar_.isVisibleAndInside(x, y))
        return false;
    bar_.click(button, down, x, y);
    return true;
}

void UIConsoleBar::draw() { bar_.draw(); }
