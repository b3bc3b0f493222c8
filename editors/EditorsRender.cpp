#include "editors/EditorsRender.h"

#include "editors/AreaEditor.h"

bool EditorsRender::isAreaEditorActive() const { return gAreaEditor && gAreaEditor->isActive(); }

void EditorsRender::drawAreaEditor()
{
    if (gAreaEditor)
        gAreaEditor->draw();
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
