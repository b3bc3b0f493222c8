// What the renderer asks of the built-in editors above it. The editors
// install their answer with GraphicsSystem::setEditors; until then, and for
// what an installed one does not answer, the neutral answers below hold.
#pragma once

class RenderEditors {
public:
    virtual ~RenderEditors() = default;

    // While the area editor is open the frame draws no world of its own.
    virtual bool isAreaEditorActive() const { return false; }
    // While the model editor is shown there are no shadows.
    virtual bool isModelEditorActive() const { return false; }
    // Every frame, after the world: each editor draws its view when active.
    virtual void drawAreaEditor() {}
    virtual void drawModelEditor() {}
    // The area editor re-applies the ground detail of the level it edits.
    virtual void applyAreaEditorGroundDetail() {}
};
