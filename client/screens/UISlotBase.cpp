#include "client/screens/UISlotBase.h"

#include "client/GameClient.h"
#include "ui/UISystem.h"

UISlotBase::UISlotBase()
{
    canClick = true;
    clickButton = 6;
}

void UISlotBase::dropOnWorld()
{
    useOn(gGameClient ? gGameClient->getEntityUnderMouse() : nullptr);
    if (gUISystem)
        gUISystem->clearDragWidget(nullptr);
}
