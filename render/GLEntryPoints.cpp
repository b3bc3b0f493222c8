/*
 * Builds the one table that maps each entry-point slot to the linked OpenGL function, created on
 * the first call and shared by every caller afterwards.
 */
#include "render/GLEntryPoints.h"

const GLEntryPoints& GLEntryPoints::system()
{
    // Filled by position, so the order must match the struct's fields. Swapping &glEnable and
    // &glDisable would still compile.
    static const GLEntryPoints table = {
        &glEnable,
        &glDisable,
        &glCullFace,
        &glDepthMask,
        &glColorMask,
        &glDepthFunc,
        &glBlendFunc,
        &glAlphaFunc,
        &glStencilFunc,
        &glStencilOp,
        &glTexParameteri,
        &glEnableClientState,
        &glDisableClientState,
        &glVertexPointer,
        &glTexCoordPointer,
        &glColorPointer,
        &glColor3f,
        &glColor4f,
        &glDrawElements,
        &glBindTexture,
        &glPolygonMode,
        &glBegin,
        &glEnd,
        &glVertex3f,
        &glTexCoord2f,
        &glLineStipple,
        &glLineWidth,
        &glVertex2f,
    };
    return table;
}
