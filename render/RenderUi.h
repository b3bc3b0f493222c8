// What the renderer asks of the interface above it. The interface installs
// its answer with GraphicsSystem::setUi; until then, and for what an
// installed one does not answer, the neutral answers below hold.
#pragma once

class RenderUi {
public:
    virtual ~RenderUi() = default;

    // The drawUI setting: off, the texts on screen are not drawn.
    virtual bool isDrawUI() const { return true; }
    // A menu covers the whole screen: the text events wait under it.
    virtual bool isFullScreenMenuShowing() const { return false; }
};
