/*
 * Both controls read the linked user variable afresh whenever they draw, so neither keeps a copy
 * of its value. A click writes the variable as text and the next draw shows the result. The slider
 * drags by capturing the mouse: a press on the notch takes hold, update turns the pointer's x into
 * a value while the hold lasts, and a release ends it.
 */
#include "ui/UIValueControls.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/ColorSystem.h"
#include "engine/core/ColorType.h"
#include "game/defs/GameDefinitions.h"
#include "render/GraphicsSystem.h"
#include "render/shaders/defs/ShaderDefinition.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "ui/UISystem.h"

namespace {

Color white()
{
    if (gColorSystem)
        return gColorSystem->getColor(kColorWhite);
    return Color(1.0f, 1.0f, 1.0f);
}

void requestImage(const char* name, ResourceHandle& handle)
{
    if (gShaderSystem)
        gShaderSystem->requestShader(name, handle, kShaderKindInterface);
}

void drawStretched(const ResourceHandle& image, float x0, float y0, float x1, float y1)
{
    gGraphicsSystem->drawImage(image, x0, y0, x1, y1, white(), 1.0f, false, false, false, false);
}

} // namespace

// ---------------------------------------------------------------- check box

UICheckBox::UICheckBox()
{
    // The images are asked for once here; draw works from the handles.
    requestImage("Textures/UI/checkbox_uncheck.tga", untickedImage);
    requestImage("Textures/UI/checkbox.tga", tickedImage);
    canClick = true;
    if (gUISystem)
        setHoverColor(gUISystem->getDefaultHoverColor());
    if (gGameDefinitions) {
        const String sound = gGameDefinitions->getGameSystemText("SoundNameUISelect");
        if (!sound.empty())
            setClickSound(sound);
    }
}

UICheckBox::~UICheckBox() = default;

void UICheckBox::draw()
{
    if (!isVisible() || !gGraphicsSystem)
        return;
    const Vector2 p = getScreenPosition();
    drawStretched(untickedImage, p.x, p.y, p.x + 16.0f, p.y + 16.0f);
    // The tick goes on top of the empty box, which is drawn either way. Any nonzero number shows
    // it, not just the "1" that click writes.
    if (userVar.isValid() && userVar.getInt() != 0)
        drawStretched(tickedImage, p.x, p.y, p.x + 16.0f, p.y + 16.0f);
    drawLabel(Vector2(p.x + 20.0f, p.y));
}

void UICheckBox::click(int button, bool down, int, int)
{
    if (!isVisible() || button != 0 || !down)
        return;
    // Without a variable the reference reports and changes nothing.
    userVar.setString(userVar.isValid() && userVar.getBool() ? "0" : "1");
}

// ---------------------------------------------------------------- slider

UISlider::UISlider()
{
    requestImage("Textures/UI/slider_bar.tga", barImage);
    requestImage("Textures/UI/slider_notch.tga", notchImage);
    canClick = true;
}

UISlider::~UISlider()
{
    // The UI system keeps a pointer to the widget holding the mouse, so it has to be dropped
    // before the slider is gone.
    if (gUISystem)
        gUISystem->clearMouseWidget(this);
}

bool UISlider::parseParm(const String& key, TokenParser& parser)
{
    if (key.compareNoCase("minValue") == 0)
        minValue = parser.getFloat(false);
    else if (key.compareNoCase("maxValue") == 0)
        maxValue = parser.getFloat(false);
    else
        return UIWidget::parseParm(key, parser);
    // False tells readBlock to go on; the base returns true at the closing brace.
    return false;
}

void UISlider::setFromMouseX(int x)
{
    // A bar of no width has no fraction to read: it stands at its start.
    float t = 0.0f;
    if (size.x > 0.0f)
        t = std::clamp((static_cast<float>(x) - getScreenPosition().x) / size.x, 0.0f, 1.0f);
    if (!userVar.isValid())
        return;
    char text[64];
    // With ends 0 and 10 and a bar 200 wide starting at 100, x = 150 gives t = 0.25 and the text
    // "2.500000". The longest float needs 39 digits before the point, so the buffer holds it.
    std::snprintf(text, sizeof text, "%f", static_cast<double>(minValue + (maxValue - minValue) * t));
    userVar.setString(text);
}

Vector2 UISlider::getNotchPosition() const
{
    // The middle stands in when there is no variable or when equal ends would mean dividing by
    // zero.
    float t = 0.5f;
    if (userVar.isValid() && maxValue != minValue)
        t = (userVar.getFloat() - minValue) / (maxValue - minValue);
    const Vector2 p = getScreenPosition();
    // Half the notch is taken off so that its centre marks the value: t = 0.25 on that same bar
    // puts the left edge at 146.
    return Vector2(p.x + t * size.x - notchWidth / 2.0f, p.y + size.y / 2.0f - notchHeight / 2.0f);
}

void UISlider::click(int button, bool down, int x, int)
{
    if (!isVisible() || button != 0)
        return;
    if (!down) {
        releaseMouse();
        return;
    }
    const float left = getNotchPosition().x;
    const float fx = static_cast<float>(x);
    // Pressing the notch changes no value yet; a press elsewhere jumps there once without starting
    // a drag.
    if (fx >= left && fx < left + notchWidth)
        captureMouse();
    else
        setFromMouseX(x);
}

// Skips the base's box test, so a release away from the bar still reaches click and ends the drag.
bool UISlider::repeatClick(int button, bool down) { return clickAtMouse(button, down); }

void UISlider::update(float)
{
    if (holdsMouse()) {
        int x = 0;
        int y = 0;
        getMousePosition(x, y);
        setFromMouseX(x);
    }
}

void UISlider::draw()
{
    if (!isVisible() || !gGraphicsSystem)
        return;
    const Vector2 p = getScreenPosition();
    drawStretched(barImage, p.x, p.y + size.y / 2.0f - 5.0f, p.x + size.x, p.y + size.y - 5.0f);
    const Vector2 n = getNotchPosition();
    drawStretched(notchImage, n.x, n.y, n.x + notchWidth, n.y + notchHeight);
}
