// A picker for art: one column of equal boxes showing every texture or every
// model of the asset folder that the linked user variable names; a left or
// right click writes the box's resource name into one of two variables, and
// hovering can publish it in a third.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"
#include "engine/uservars/UserVarSystem.h"
#include "ui/UIWidget.h"

class UIScrollBar;

struct TextureListElement {
    ResourceHandle image;
    String name;
};

class UITextureList : public UIWidget {
public:
    // Space between two boxes.
    static constexpr float kGap = 4.0f;

    UITextureList();
    UITextureList(const UITextureList&) = delete;
    UITextureList& operator=(const UITextureList&) = delete;
    ~UITextureList() override;

    void draw() override;
    void update(float seconds) override;
    void setVisible(bool value) override;
    void click(int button, bool down, int x, int y) override;
    void menuShown(bool firstShowing) override;
    void finishSetup() override;
    bool parseParm(const String& key, TokenParser& parser) override;

    void setModelDirection(int direction) { modelDirection = direction; }
    int getModelDirection() const { return modelDirection; }
    void fillElements();
    int getVisibleRows() const;
    void getVisibleRange(int& first, int& last) const;
    int elementAt(int x, int y) const;
    float getModelScale(const TextureListElement& element) const;

    const String& getDirectory() const { return directory; }
    const Array<TextureListElement>& getElements() const { return elements; }
    UIScrollBar* getScrollBar() const { return scrollBar; }

private:
    String currentFolderValue() const;
    String resourceName(int index) const;

    String directory;
    String folder;
    Array<TextureListElement> elements;
    Vector2 elementSize;
    UserVarRef textureUserVar;
    UserVarRef textureUserVarAlt;
    UserVarRef highlightUserVar;
    UIScrollBar* scrollBar = nullptr;
    bool useModels = false;
    int modelDirection = 4;
    ResourceHandle outlineImage;
    float autoScaleModelSize = 0.0f;
    String refusedFolder;
};
