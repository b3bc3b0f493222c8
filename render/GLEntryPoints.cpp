#include "render/GLEntryPoints.h"

const GLEntryPoints& GLEntryPoints::system()
{
    static const GLEntryPoints table = {
        &glEnable,    &glDisable,   &glCullFace,    &glDepthMask, &glColorMask,     &glDepthFunc,
        &glBlendFunc, &glAlphaFunc, &glStencilFunc, &glStencilOp, &glTexParameteri,
    };
    return table;
}
