/*
 * Forwards the renderer's questions and draw calls to the two global editors, answering false or
 * doing nothing while an editor does not exist, through one shared instance built on the first
 * call to instance().
 */
#include "editors/EditorsRender.h"

#include "editors/AreaEditor.h"
#include "editors/ModelEditor.h"

bool EditorsRender::isAreaEditorActive() const { return gAreaEditor && gAreaEditor->isActive(); }

void EditorsRender::drawAreaEditor()
{
    if (gAreaEditor)
        gAreaEditor->draw();
}

bool EditorsRender::isModelEditorActive() const { return gModelEditor && gModelEditor->isActive(); }

void EditorsRender::drawModelEditor()
{
    if (gModelEditor)
        gModelEditor->draw();
}

void EditorsRender::applyAreaEditorGroundDetail()
{
    if (gAreaEditor)
        gAreaEditor->applyGroundDetail();
}

EditorsRender& EditorsRender::instance()
{
    static EditorsRender answer;
    return answer;
}
