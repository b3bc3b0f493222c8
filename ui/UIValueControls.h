// Two small controls that edit the widget's linked user variable: a check box
// that toggles it between "0" and "1", and a slider that sets it to a number
// between two ends by dragging a notch along a bar.
#pragma once

#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"
#include "ui/UIWidget.h"

class UICheckBox : public UIWidget {
public:
    UICheckBox();
    ~UICheckBox() override;

    void draw() override;
    void click(int button, bool down, int x, int y) override;

private:
    ResourceHandle untickedImage;
    ResourceHandle tickedImage;
};

class UISlider : public UIWidget {
public:
    UISlider();
    ~UISlider() override;

    void draw() override;
    void update(float seconds) override;
    bool repeatClick(int button, bool down) override;
    void click(int button, bool down, int x, int y) override;
    bool parseParm(const String& key, TokenParser& parser) override;

    void setFromMouseX(int x);
    // The notch's top-left corner; not clamped to the bar.
    Vector2 getNotchPosition() const;
    float getMinValue() const { return minValue; }
    float getMaxValue() const { return maxValue; }

private:
    ResourceHandle barImage;
    ResourceHandle notchImage;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float notchWidth = 8.0f;
    float notchHeight = 20.0f;
};
