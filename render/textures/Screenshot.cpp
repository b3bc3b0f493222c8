// The graphics system's viewport, screenshots and TGA writer.
#include <GL/gl.h>

#include <cmath>

#include "engine/core/Report.h"
#include "engine/files/FileSystem.h"
#include "engine/input/KeyInput.h"
#include "engine/input/VirtualKeySystem.h"
#include "render/GraphicsSystem.h"
#include "render/textures/ImageWriters.h"
#include "render/textures/TextureBase.h"
#include "render/textures/TgaImage.h"

namespace {

// Halves go up, also below zero: 2.5 gives 3 and -0.5 gives 0, where a plain cast would cut toward
// zero.
int roundToInt(float value) { return static_cast<int>(std::floor(value + 0.5f)); }

} // namespace

// With remember false only the GL state changes. saveScreenshot reads the remembered rectangle, so
// such a temporary viewport does not move the area it captures.
void GraphicsSystem::setViewport(float x, float y, float viewWidth, float viewHeight, bool remember)
{
    glViewport(roundToInt(x), roundToInt(y), roundToInt(viewWidth), roundToInt(viewHeight));
    if (remember)
        viewport = Viewport{x, y, viewWidth, viewHeight};
}

bool GraphicsSystem::isScreenshotKeyPressed() const
{
    const KeyInput* input = KeyInput::current();
    // A negative screenshotKey means no key is bound.
    if (!input || !gVirtualKeySystem || screenshotKey < 0)
        return false;
    // The engine's key input knows keys only: a binding to a mouse button takes no screenshot.
    const VirtualKeyMapping* mapping = gVirtualKeySystem->getMapping(screenshotKey - VirtualKeySystem::kFirstCode);
    if (!mapping || mapping->mouse != 0 || mapping->keyCode < 0)
        return false;
    return input->isKeyDown(mapping->keyCode, true);
}

// The numbers must match the switch in writeScreenshot, or a file would get the wrong extension
// for its contents. Unknown types fall to TGA in both.
const char* GraphicsSystem::screenshotExtension(int type)
{
    switch (type) {
    case 0: return "jpg";
    case 1: return "png";
    default: return "tga";
    }
}

// Reads the remembered viewport area from the back buffer, so it has to run after drawing and
// before the buffers are swapped, when their contents become undefined.
void GraphicsSystem::saveScreenshot()
{
    const int x = roundToInt(viewport.x);
    const int y = roundToInt(viewport.y);
    int shotWidth = roundToInt(viewport.width);
    int shotHeight = roundToInt(viewport.height);
    // Fullscreen limits the shot to the screen size. In a window both sizes lose 2 while x and y
    // stay, so 800 x 600 gives 798 x 598, without the two rightmost columns and two top rows.
    if (fullscreen) {
        shotWidth = shotWidth < width ? shotWidth : width;
        shotHeight = shotHeight < height ? shotHeight : height;
    } else {
        shotWidth -= 2;
        shotHeight -= 2;
    }
    if (shotWidth <= 0 || shotHeight <= 0)
        return;
    std::vector<uint8_t> pixels(static_cast<size_t>(shotWidth) * static_cast<size_t>(shotHeight) * 3);
    acquireContext(false);
    GLint alignment = 4;
    // The old alignment is put back after the read. With an alignment of 4, a row of 798 pixels
    // would take 2396 bytes instead of 2394 and overrun the buffer.
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // Rows of width x 3 bytes, whatever the width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, shotWidth, shotHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    // The pixels are in memory now, so encoding and writing need no GL context.
    releaseContext();
    writeScreenshot(pixels.data(), shotWidth, shotHeight);
}

bool GraphicsSystem::writeScreenshot(const uint8_t* pixels, int shotWidth, int shotHeight)
{
    if (!pixels || shotWidth <= 0 || shotHeight <= 0 || !gFileSystem)
        return false;
    // An invalid setting counts as 0, JPEG.
    const int type = r_screenshotType.isValid() ? r_screenshotType.getInt() : 0;
    const char* extension = screenshotExtension(type);
    String name;
    // Numbers are counted per extension; with all ten thousand taken the last is written again.
    if (!gFileSystem->getFreeNumberedName("Screenshots/ss", extension, 4, kDirUser, name))
        name = String("Screenshots/ss9999.") + extension;
    switch (type) {
    case 0: return writeJpegImage(pixels, shotWidth, shotHeight, name);
    case 1: return writePngImage(pixels, shotWidth, shotHeight, name);
    default: return writeTga(pixels, shotWidth, shotHeight, 3, name, kDirUser);
    }
}

bool GraphicsSystem::writeTga(const uint8_t* pixels, int imageWidth, int imageHeight, int bytesPerPixel,
                              const String& fileName, int directoryKind)
{
    // The header holds 16-bit sizes.
    if (!pixels || imageWidth < 1 || imageHeight < 1 || imageWidth > 65535 || imageHeight > 65535 ||
        (bytesPerPixel != 3 && bytesPerPixel != 4) || !gFileSystem) {
        reportError("Couldn't write %s: no %d x %d image to write\n", fileName.c_str(), imageWidth, imageHeight);
        return false;
    }
    std::vector<uint8_t> bytes;
    encodeTga(pixels, imageWidth, imageHeight, bytesPerPixel, bytes);
    GenericFile* file = gFileSystem->openWrite(fileName, directoryKind);
    if (!file)
        return false;
    TextureBase::writeBytes(file, bytes.data(), bytes.size());
    // The result of close decides success, as writeBytes returns none.
    return gFileSystem->close(file);
}
