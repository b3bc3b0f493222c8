// The editors' answer to the renderer: whether the area editor's view takes
// the place of the world, its drawing and its ground detail, and whether the
// model editor is shown (no shadows then) and its drawing.
#pragma once

#include "render/RenderEditors.h"

class EditorsRender : public RenderEditors {
public:
    bool isAreaEditorActive() const override;
    bool isModelEditorActive() const override;
    void drawAreaEditor() override;
    void drawModelEditor() override;
    void applyAreaEditorGroundDetail() override;

    // The one the application installs with GraphicsSystem::setEditors.
    static EditorsRender& instance();
};
