// What the renderer asks of the interface above it. The interface installs
// its answer with GraphicsSystem::setUi; until then, and for what an
// installed one does not answer, the neutral answers below hold.
#pragma once

class RenderUi {
public:
    virtual ~RenderUi() = default;

    // A shown menu has its "fullScreen" key: the world is not drawn.
    virtual bool hasFullScreenMenu() const { return false; }
    // A menu covers the whole screen: the text events wait under it.
    virtual bool isFullScreenMenuShowing() const { return false; }
    // The drawUI setting: off, the texts on screen are not drawn.
    virtual bool isDrawUI() const { return true; }
    // The flat pass, in its order: "HelpBottom", the menus, "HelpTop", then the
    // dragged widget and what remains of the interface layer.
    virtual void drawHelpBottom(float) {}
    virtual void updateAndDrawMenus(float) {}
    virtual void drawHelpTop(float) {}
    virtual void draw() {}
    // "vidRestart" shows the busy cursor first.
    virtual void setBusyCursor() {}
    // A shown menu draws effects: they move while the game is paused.
    virtual bool isShowingEffects() const { return false; }
};
