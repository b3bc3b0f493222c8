/*
 * Runs the renderer's life cycle: option variables and lists, the display and its GL context, the
 * default GL state, and the fonts and shaders the engine itself needs. init() creates the context
 * lock and registers the variables that setup() reads to choose a size and create the display;
 * restart() tears that display down and runs setup() again. Threads share the GL context through a
 * counted lock, so each acquireContext() needs its releaseContext(). The built-in shader handles
 * are filled by name from the game definitions and handed out by index, id, colour or rarity.
 */
#include "render/GraphicsSystem.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <utility>

#include "engine/commands/CommandSystem.h"
#include "engine/core/Report.h"
#include "engine/files/FileSystem.h"
#include "engine/input/VirtualKeySystem.h"
#include "engine/platform/CriticalSection.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/GameDefinitions.h"
#include "render/LightingSystem.h"
#include "render/RenderSurface.h"
#include "render/shaders/Shader.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "render/text/FontResource.h"
#include "render/textures/TextureResource.h"
#include "render/textures/TextureTools.h"

// Owned through install() and destroy(), which delete the object it points to.
GraphicsSystem* gGraphicsSystem = nullptr;

GraphicsSystem::GraphicsSystem()
{
    gTextOrientationTable.setup("TextOrientation", kTextOrientationCount, kTextBottomLeft);
    gTextOrientationTable.set(kTextBottomLeft, "BottomLeft");
    gTextOrientationTable.set(kTextCenter, "Center");
    gTextOrientationTable.set(kTextCenterLeft, "CenterLeft");
    gTextOrientationTable.set(kTextCenterRight, "CenterRight");
    // The eye 1000 units from the target towards +x and -y, 45 degrees up; the overhead one nearly straight above.
    Vector2 h(-1.0f, 1.0f);
    // With h at (-0.707, 0.707), the direction (-0.707, 0.707, -1) normalizes to (-0.5, 0.5,
    // -0.707), so viewOffset becomes (500, -500, 707). The overhead offset comes out near (7, -7,
    // 1000).
    h.normalize();
    Vector3 direction(h.x, h.y, -1.0f);
    direction.normalize();
    viewOffset = direction * -1000.0f;
    Vector3 overhead(h.x, h.y, -100.0f);
    overhead.normalize();
    overheadViewOffset = overhead * -1000.0f;
    // Starts as the identity, so the camera has no rotation until one is set.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            cameraRotation.m[r][c] = r == c ? 1.0f : 0.0f;
}

GraphicsSystem::~GraphicsSystem()
{
    tilePool.deleteMembers();
    blendedTilePool.deleteMembers();
    particlePool.deleteMembers();
    beamPool.deleteMembers();
    swipePool.deleteMembers();
    modelPool.deleteMembers();
    // init() gave the resource system the address of resourceLock_, a member of this object, so it
    // has to be withdrawn before the object goes.
    if (gResourceSystem)
        gResourceSystem->setContextLock(nullptr);
    delete contextLock;
}

// Takes ownership of the new object and deletes the one before it. Installing the current object
// again deletes nothing, and null leaves no graphics system and no shader maker.
void GraphicsSystem::install(GraphicsSystem* graphics)
{
    if (gGraphicsSystem && gGraphicsSystem != graphics) {
        // The shader system lets go of the old object before it is deleted, as it was given a
        // pointer to it.
        ShaderSystem::setGraphicsSettings(nullptr);
        ShaderSystem::setShaderMaker(nullptr);
        delete gGraphicsSystem;
    }
    gGraphicsSystem = graphics;
    ShaderSystem::setGraphicsSettings(graphics);
    // Where the renderer runs, shaders are built with their stages.
    ShaderSystem::setShaderMaker(graphics ? &Shader::make : nullptr);
}

void GraphicsSystem::destroy()
{
    if (!gGraphicsSystem)
        return;
    // Runs while the global pointer and the shader system's links are still in place, so the
    // clean-up can use them. install() does not make this call when it replaces an object.
    gGraphicsSystem->onDestroy();
    ShaderSystem::setGraphicsSettings(nullptr);
    ShaderSystem::setShaderMaker(nullptr);
    delete gGraphicsSystem;
    gGraphicsSystem = nullptr;
}

// ---------------------------------------------------------------- life cycle

void GraphicsSystem::init()
{
    // Created once: a second init() must not replace a lock that a thread may be holding.
    if (!contextLock)
        contextLock = CriticalSection::create();
    // A thread waiting for the loader gives the context up, so uploads can go on.
    if (gResourceSystem)
        gResourceSystem->setContextLock(&resourceLock_);
    TextureResource::registerProcessors();
    FontResource::registerProcessor();
    if (gCommandSystem) {
        gCommandSystem->registerCommand("vidRestart", &vidRestartCommand, "", "", "Restarts the graphics system", false,
                                        0);
        TextureTools::registerCommands();
        gCommandSystem->registerCommand("nextTextEvent", &nextTextEventCommand, "", "", "Goes to the next text event",
                                        false, 0);
        gCommandSystem->registerCommand("resetTextEvent", &resetTextEventCommand, "", "", "Resets the text events",
                                        false, 0);
        gCommandSystem->registerCommand("prevTextEvent", &prevTextEventCommand, "", "", "Goes to the prev text event",
                                        false, 0);
    }
    registerUserVars();
    registerOptionLists();
    // Stays at -1 when there is no key system to ask.
    screenshotKey = gVirtualKeySystem ? gVirtualKeySystem->findVirtualKey("VirtualTakeScreenshot", true) : -1;
}

namespace {

void addOption(Array<Info>& out, const String& label, const String& value)
{
    Info info;
    info.label = label;
    info.value = value;
    out.push_back(info);
}

// A fixed list of shown texts whose values are their places in it.
template <size_t N>
void fixedOptions(Array<Info>& out, const char* const (&labels)[N])
{
    // With the labels jpg, png and tga the values become "0", "1" and "2". Reordering a list
    // therefore changes the meaning of values already stored.
    for (size_t i = 0; i < N; ++i)
        addOption(out, labels[i], String::format("%d", static_cast<int>(i)));
}

int readInt(const char* name) { return gUserVarSystem ? gUserVarSystem->getInt(name) : 0; }

// Modes below 24 bits per pixel are left out of both the size and the frequency lists.
bool isOfferedMode(const DisplayFormat& mode) { return mode.bitsPerPixel >= 24; }

void shadowTypes(Array<Info>& out)
{
    static const char* const kLabels[] = {"$$ShadowsNone$$", "$$ShadowsSimple$$", "$$ShadowsComplex$$"};
    fixedOptions(out, kLabels);
}

void filteringQualityTypes(Array<Info>& out)
{
    static const char* const kLabels[] = {"$$FilteringNone$$", "$$FilteringBilinear$$", "$$FilteringTrilinear$$"};
    fixedOptions(out, kLabels);
}

void textureQualityTypes(Array<Info>& out)
{
    static const char* const kLabels[] = {"High", "Medium", "Low"};
    fixedOptions(out, kLabels);
}

void screenshotTypes(Array<Info>& out)
{
    static const char* const kLabels[] = {"jpg", "png", "tga"};
    fixedOptions(out, kLabels);
}

void groundDetailTypes(Array<Info>& out)
{
    // r_groundDetail is registered with 2, the place of the last label here.
    static const char* const kLabels[] = {"$$GroundDetailLow$$", "$$GroundDetailNormal$$", "$$GroundDetailHigh$$"};
    fixedOptions(out, kLabels);
}

void availableDisplayModes(Array<Info>& out)
{
    // The present size comes first with the value 0, which setup() does not take as a mode, so it
    // falls back to r_width and r_height.
    addOption(out, String::format("%dx%d", readInt("r_width"), readInt("r_height")), "0");
    if (!gGraphicsSystem)
        return;
    const Array<DisplayFormat>& modes = gGraphicsSystem->getDisplayModes();
    Array<const DisplayFormat*> offered;
    for (int i = 0; i < modes.count(); ++i) {
        const DisplayFormat& mode = modes[static_cast<size_t>(i)];
        if (!isOfferedMode(mode) || mode.width < 800 || mode.height < 600)
            continue;
        // The same size is usually reported once per refresh rate or depth, and only its first
        // mode is offered.
        const bool seen = std::any_of(offered.begin(), offered.end(), [&](const DisplayFormat* o) {
            return o->width == mode.width && o->height == mode.height;
        });
        if (seen)
            continue;
        offered.push_back(&mode);
        // The value is the place in the full mode list plus one, not the place among the offered
        // ones. If modes 0 and 1 are both 1024x768 and mode 2 is 1280x1024, the values are "1" and
        // "3", and setup() subtracts the one again.
        addOption(out, String::format("%dx%d", mode.width, mode.height), String::format("%d", i + 1));
    }
}

void availableScreenFrequencies(Array<Info>& out)
{
    addOption(out, "$$FreqDefault$$", "0");
    if (!gGraphicsSystem)
        return;
    const Array<DisplayFormat>& modes = gGraphicsSystem->getDisplayModes();
    // A mode picked in the options but not yet applied decides the size, so the rates listed fit
    // the coming display. Without one, the present width and height are used.
    const int mode = readInt("r_mode");
    int width = readInt("r_width"), height = readInt("r_height");
    if (mode > 0 && mode <= modes.count()) {
        width = modes[static_cast<size_t>(mode - 1)].width;
        height = modes[static_cast<size_t>(mode - 1)].height;
    }
    for (const DisplayFormat& m : modes)
        if (isOfferedMode(m) && m.width == width && m.height == height && m.refreshRate > 0)
            addOption(out, String::format("%d $$FreqHz$$", m.refreshRate), String::format("%d", m.refreshRate));
}

void antiAliasingModes(Array<Info>& out)
{
    addOption(out, "$$AntiAliasingNone$$", "0");
    if (!gGraphicsSystem)
        return;
    // The first request for this list may start the probing of the sample counts, which setup()
    // skips when no samples are wanted.
    for (const AntiAliasingPixelFormat& format : gGraphicsSystem->getAntiAliasingFormats())
        addOption(out, String::format("%d $$AntiAliasingSamples$$", format.samples),
                  String::format("%d", format.samples));
}

} // namespace

// Registers functions rather than finished lists, so the display modes and sample counts need not
// be known yet.
void GraphicsSystem::registerOptionLists()
{
    if (!gCommandSystem)
        return;
    gCommandSystem->registerInfoProc("getShadowTypes", &shadowTypes);
    gCommandSystem->registerInfoProc("getFilteringQualityTypes", &filteringQualityTypes);
    gCommandSystem->registerInfoProc("getTextureQualityTypes", &textureQualityTypes);
    gCommandSystem->registerInfoProc("getAvailableDisplayModes", &availableDisplayModes);
    gCommandSystem->registerInfoProc("getAvailableScreenFrequencies", &availableScreenFrequencies);
    gCommandSystem->registerInfoProc("getScreenshotTypes", &screenshotTypes);
    gCommandSystem->registerInfoProc("getGroundDetailTypes", &groundDetailTypes);
    gCommandSystem->registerInfoProc("getAntiAliasingModes", &antiAliasingModes);
}

void GraphicsSystem::findAntiAliasingFormats()
{
    if (antiAliasingFound_)
        return;
    // Set before the probing, so it runs at most once for this object, even if the probing finds
    // nothing or asks for the formats itself. A restart keeps the earlier result.
    antiAliasingFound_ = true;
    enumerateAntiAliasingFormats();
}

const Array<AntiAliasingPixelFormat>& GraphicsSystem::getAntiAliasingFormats()
{
    findAntiAliasingFormats();
    return antiAliasingFormats;
}

bool GraphicsSystem::isMultisampleAvailable()
{
    findAntiAliasingFormats();
    return multisampleAvailable;
}

// A few readers repeat the value given here for a variable that is not valid: 16 for r_maxLights
// in setup() and 2 for r_groundDetail in getGroundDetail(). Change such pairs together.
void GraphicsSystem::registerUserVars()
{
    r_fullscreen.registerVar("r_fullscreen", "0");
    r_width.registerVar("r_width", "800");
    r_height.registerVar("r_height", "600");
    r_freq.registerVar("r_freq", "0");
    r_mode.registerVar("r_mode", "-1");
    fps.registerVar("fps", "0");
    maxFps.registerVar("maxFps", "0");
    smoothFps.registerVar("smoothFps", "0.0");
    showCollisionGrid.registerVar("showCollisionGrid", "0");
    showSightCollisionGrid.registerVar("showSightCollisionGrid", "0");
    showSightGrid.registerVar("showSightGrid", "0");
    monitorSync.registerVar("monitorSync", "1");
    r_shadows.registerVar("r_shadows", "1");
    showSkel.registerVar("showSkel", "0");
    showTags.registerVar("showTags", "0");
    showNormals.registerVar("showNormals", "0");
    showTris.registerVar("showTris", "0");
    drawModel.registerVar("drawModel", "1");
    zoomVar.registerVar("zoom", "1.0");
    zoomMin.registerVar("zoomMin", "0.6");
    zoomMax.registerVar("zoomMax", "1.4");
    blendedTiles.registerVar("blendedTiles", "1");
    autoBuildTextures.registerVar("autoBuildTextures", "1");
    compressedTextures.registerVar("compressedTextures", "1");
    filteringQuality.registerVar("filteringQuality", "1");
    r_maxLights.registerVar("r_maxLights", "16");
    r_textureUsage.registerVar("r_textureUsage", "0");
    r_trisRendered.registerVar("r_trisRendered", "0");
    r_CullModels.registerVar("r_CullModels", "1");
    r_CullTiles.registerVar("r_CullTiles", "1");
    r_anisotropic.registerVar("r_anisotropic", "0");
    r_anisotropicValue.registerVar("r_anisotropicValue", "0");
    r_groundDetail.registerVar("r_groundDetail", "2");
    r_screenshotType.registerVar("r_screenshotType", "0");
    fullUseSlots.registerVar("fullUseSlots", "0");
    r_antiAliasingSamples.registerVar("r_antiAliasingSamples", "0");
    r_betterLighting.registerVar("r_betterLighting", "0");
    r_overheadView.registerVar("r_overheadView", "0");
    r_bloom.registerVar("r_bloom", "0");
    r_bloomDarkenPasses.registerVar("r_bloomDarkenPasses", "1");
    r_bloomBlur.registerVar("r_bloomBlur", "2");
    r_bloomBlurDistance.registerVar("r_bloomBlurDistance", "1.0");
    r_bloomIntensity.registerVar("r_bloomIntensity", "1.4");
    r_bloomTextureSize.registerVar("r_bloomTextureSize", "256");
    r_detailModels.registerVar("r_detailModels", "1");
    r_topWindow.registerVar("r_topWindow", "1");
    r_higherResFonts.registerVar("r_higherResFonts", "1");
    r_gamma.registerVar("r_gamma", "1.0");
    ui_maxTextEventsSaved.registerVar("ui_maxTextEventsSaved", "100");
    ui_textEventsTime.registerVar("ui_textEventsTime", "30.0");
}

void GraphicsSystem::setup(int parameter)
{
    // Kept so that restart() can run the same setup again.
    setupParameter = parameter;
    enumerateDisplayModes();
    // Probing the sample counts costs most of a start: only when they are
    // wanted now, else when the options ask for them.
    if (r_antiAliasingSamples.isValid() && r_antiAliasingSamples.getInt() > 0)
        findAntiAliasingFormats();

    // r_mode counts from 1: a value of 3 means displayModes[2]. Zero, negative and too large
    // values all lead to the width and height variables.
    const int mode = r_mode.isValid() ? r_mode.getInt() : -1;
    if (mode > 0 && mode <= displayModes.count()) {
        // The chosen mode stays as a size.
        const DisplayFormat& chosen = displayModes[static_cast<size_t>(mode - 1)];
        width = chosen.width;
        height = chosen.height;
        // Left at its number, r_mode would win over r_width and r_height at every later setup, and
        // a new size given there would have no effect.
        r_mode.setString("-1");
        r_width.setString(String::format("%d", width));
        r_height.setString(String::format("%d", height));
    } else if (r_width.isValid() && r_height.isValid()) {
        width = r_width.getInt();
        height = r_height.getInt();
    }
    refreshRate = r_freq.isValid() ? r_freq.getInt() : 0;
    fullscreen = r_fullscreen.isValid() && r_fullscreen.getBool();

    if (!createDisplay()) {
        reportError("Couldn't create the %dx%d display%s\n", width, height, fullscreen ? " (full screen)" : "");
        // A failed creation may leave the context held, and restart() holds it as well. All holds
        // of this thread are given up before the display goes, so other threads are not left
        // waiting; displayStarted is not set.
        releaseContextFully();
        destroyDisplay();
        return;
    }
    displayCreated_ = true;
    // Reads and clears the request in one step, so the reload happens once. A failed display
    // returns earlier and leaves the request standing for the next setup.
    const bool reloadTextures = std::exchange(texturesWithoutDisplay_, false);

    // Reads the members directly, since isMultisampleAvailable() could start the costly probing.
    if (multisampleInUse)
        glEnable(GL_MULTISAMPLE);
    else if (multisampleAvailable)
        glDisable(GL_MULTISAMPLE);

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // Once for each buffer of a double-buffered display: the swap brings the other one to the
    // back, so neither shows leftover contents.
    for (int i = 0; i < 2; ++i) {
        glDrawBuffer(GL_BACK);
        glClear(GL_COLOR_BUFFER_BIT);
        swapBuffers();
    }
    glFlush();
    applySwapInterval();
    setDefaultGLState();
    saveGamma();
    releaseContext();
    if (reloadTextures)
        reloadTextureFiles();

    // The texture files that are missing or older than their sources, before any texture is asked for.
    if (autoBuildTextures.isValid() && autoBuildTextures.getBool()) {
        // Builds only the kind of file that this context will load. The choice depends on the
        // context's extensions, so it comes after the display has been created.
        if (useCompressedTextures())
            TextureTools::buildCtxs();
        else
            TextureTools::buildRtxs();
    }

    requestFonts();
    requestBuiltInShaders();
    if (gLightingSystem)
        gLightingSystem->setMaxLights(r_maxLights.isValid() ? r_maxLights.getInt() : 16);
    updateShadowMode();
    const float tile = gGameDefinitions ? gGameDefinitions->getTileSize() : 0.0f;
    // Half the tile's diagonal plus a tenth as margin. A tile size of 64 gives the length of (32,
    // 32), about 45.3, and a radius of about 49.8. Without game definitions the radius is 0.
    tileCullRadius = 1.1f * Vector2(tile / 2.0f, tile / 2.0f).length();
    loadCursors();
    // Set last, when the display, the state and the requests for fonts and shaders are all done.
    displayStarted = 1;
}

// The state every drawing pass starts from.
void GraphicsSystem::setDefaultGLState()
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glClearDepth(1.0);
    // Called directly because the setCull() below switches culling off, and in that case the cache
    // does not send the face. This way GL holds the same face the cache records.
    glCullFace(GL_FRONT);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    // Filters belong to a texture, so these two lines affect only the one bound at this moment.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glShadeModel(GL_SMOOTH);
    // GL and the cache agree from here on.
    stateCache.setDepthFunc(GL_LEQUAL, true);
    // Forced, like the other calls here, because a new context starts with GL's own defaults while
    // the cache still holds the values of the old one. If the cache said depth writing was on, an
    // unforced request would be skipped whatever GL had.
    stateCache.setDepthWrite(true, true);
    stateCache.setDepthTest(true, true);
    stateCache.setColorWrite(true, true);
    stateCache.setAlphaTest(false, GL_ALWAYS, 0.0f, true);
    stateCache.setCull(false, GL_FRONT, true);
    stateCache.setBlend(false, GL_ONE, GL_ZERO, true);
    stateCache.setStencil(false, GL_ALWAYS, 0, true);
    // Has to be forced for one more reason: the line above switched the stencil test off, and
    // unforced actions are skipped while it is off.
    stateCache.setStencilOp(GL_KEEP, GL_KEEP, GL_KEEP, true);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glStencilMask(~0u);
    glClearStencil(0);
    glDisable(GL_LIGHTING);
}

void GraphicsSystem::restart()
{
    getUi().setBusyCursor();
    acquireContext(false);
    // The loads run on the loader thread and wait for the lock, so they upload into the new context.
    reloadTextureFiles();
    shutdownDisplay();
    setup(setupParameter);
    // The new context holds none of the passes' textures: they are made again on next use.
    forgetPassTextures();
    // Does nothing if setup() failed, since that path has already given up every hold of this
    // thread.
    releaseContext();
    if (gShaderSystem)
        gShaderSystem->reloadShaders();
    if (restartHook_)
        restartHook_();
}

void GraphicsSystem::vidRestartCommand(const Array<String>&)
{
    if (gGraphicsSystem)
        gGraphicsSystem->restart();
}

void GraphicsSystem::reloadTextureFiles()
{
    if (!gResourceSystem)
        return;
    // All three kinds are reloaded, not just the one useCompressedTextures() picks now, because
    // textures of each kind may be loaded.
    gResourceSystem->reloadExtension("tga", false, -1);
    gResourceSystem->reloadExtension("rtx", false, -1);
    gResourceSystem->reloadExtension("ctx", false, -1);
}

void GraphicsSystem::shutdownDisplay()
{
    // Waits until any other thread using the context is done, so displayCreated_ does not change
    // in the middle of its work.
    acquireContext(false);
    displayCreated_ = false;
    releaseContext();
    displayStarted = 0;
    // Comes before destroyDisplay(), while there is still a display whose gamma can be put back to
    // what saveGamma() kept.
    restoreGamma();
    destroyDisplay();
}

// ---------------------------------------------------------------- context lock

void GraphicsSystem::acquireContext(bool force)
{
    // Before init() there is no lock, and both acquiring and releasing do nothing.
    if (!contextLock)
        return;
    contextLock->enter();
    // Only the outermost hold has to make the context current; a nested one finds it so already.
    // Force repeats the call inside a hold, for a context that changed in the meantime.
    if (contextDepth == 0 || force)
        makeContextCurrent();
    contextOwner.store(gPlatformSystem ? static_cast<int64_t>(gPlatformSystem->getCurrentThreadId()) : 0);
    // Read and changed only while the lock is held, so a plain counter is enough. The owner is
    // atomic because isContextOwner() reads it without the lock.
    ++contextDepth;
}

void GraphicsSystem::releaseContext()
{
    // Leaving a lock the thread does not hold would free it for someone else's hold.
    if (!contextLock || !isContextOwner())
        return;
    // For two nested holds the depth goes from 2 to 1 and the context stays current; the second
    // release brings it to 0 and lets it go.
    if (--contextDepth == 0) {
        // The owner is cleared and the context detached before the lock is left. Afterwards
        // another thread may already have entered, and its id would be overwritten; a GL context
        // can also be current in only one thread at a time.
        contextOwner.store(-1);
        clearContextCurrent();
    }
    contextLock->leave();
}

bool GraphicsSystem::isContextOwner() const
{
    const int64_t owner = contextOwner.load();
    // Without a platform system every thread counts as id 0, the same value acquireContext()
    // stores, so the two still match. The value -1 means that nobody holds the context.
    const int64_t self = gPlatformSystem ? static_cast<int64_t>(gPlatformSystem->getCurrentThreadId()) : 0;
    return owner != -1 && owner == self;
}

int GraphicsSystem::releaseContextFully()
{
    if (!isContextOwner())
        return 0;
    // Copied first, because each releaseContext() lowers contextDepth. The result is meant for
    // reacquireContext(), which restores the same nesting; 0 means there was nothing to give up.
    const int depth = contextDepth;
    for (int i = 0; i < depth; ++i)
        releaseContext();
    return depth;
}

void GraphicsSystem::reacquireContext(int depth)
{
    for (int i = 0; i < depth; ++i)
        acquireContext(false);
}

// ---------------------------------------------------------------- small members

unsigned GraphicsSystem::getFrameSleepTime(uint32_t elapsedMs)
{
    return frameLimiter_.delay(maxFps.isValid() ? maxFps.getInt() : 0, elapsedMs);
}

void GraphicsSystem::setCursor(int type, bool countFrame)
{
    // The busy cursor is held for a minimum number of counted frames to keep it from flickering.
    // With minBusyFrames_ at 2, the first two counted calls for another cursor are ignored and the
    // third goes through. Asking for the busy cursor again restarts the count, and uncounted calls
    // do not advance it.
    const int kBusy = 7;
    if (type == kBusy) {
        busyFrames = 0;
    } else if (cursorType == kBusy) {
        if (countFrame)
            ++busyFrames;
        if (busyFrames <= minBusyFrames_)
            return;
    }
    cursorType = type;
    setPlatformCursor(type);
}

void GraphicsSystem::setWindowPosition(int x, int y)
{
    windowX = x;
    windowY = y;
}

void GraphicsSystem::getWindowPosition(int& x, int& y) const
{
    // Full screen reports the corner of the screen, while the stored window position is kept for
    // the return to a window.
    x = fullscreen ? 0 : windowX;
    y = fullscreen ? 0 : windowY;
}

bool GraphicsSystem::hasExtension(const String& name, bool platform) const
{
    const String& all = platform ? platformExtensionString : extensionString;
    // The empty name is refused explicitly, since a search for an empty text succeeds at once.
    return !name.empty() && all.find(name) != String::npos;
}

void GraphicsSystem::updateShadowMode()
{
    const int value = r_shadows.isValid() ? r_shadows.getInt() : 0;
    // Clamped to the three entries of shadowTypes(): -3 becomes 0 and 7 becomes 2. The result is
    // kept, so a change of r_shadows shows only after this has run again.
    shadowMode = value < 0 ? 0 : (value > 2 ? 2 : value);
}

bool GraphicsSystem::useCompressedTextures() const
{
    // The compressed files hold DXT blocks, which only an S3TC context can take.
    return compressedTextures.isValid() && compressedTextures.getBool() && compressedTexImage2D &&
           hasExtension("GL_EXT_texture_compression_s3tc", false);
}

int GraphicsSystem::getGroundDetail() const { return r_groundDetail.isValid() ? r_groundDetail.getInt() : 2; }

bool GraphicsSystem::isBetterLightingOn() const { return r_betterLighting.isValid() && r_betterLighting.getBool(); }

float GraphicsSystem::getWidescreenScale() const
{
    if (height <= 0)
        return 1.0f;
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    // Screens up to a ratio of 1.4 count as normal, so 1024x768 and 1280x1024 give 1. At 1920x1080
    // the ratio 1.78 divided by 1.33 gives about 1.33.
    return ratio > 1.4f ? ratio / (4.0f / 3.0f) : 1.0f;
}

// GL applies the write masks to clears too: with depth or colour writing switched off in the state
// cache, that buffer keeps its contents.
void GraphicsSystem::clearBuffers() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT); }

// ---------------------------------------------------------------- built-in shaders

namespace {

struct BuiltInShaderRow {
    // A key into the game definitions' texts, not the shader's own name; requestBuiltInShaders()
    // looks the name up.
    const char* key;
    int kind;
};

// In the order of GraphicsSystem::BuiltInShader.
const BuiltInShaderRow kBuiltInShaders[] = {
    {"TextureNameUIBlack", kShaderKindInterface},
    {"TextureNameWhite", kShaderKindInterface},
    {"TextureNameCircle", kShaderKindInterface},
    {"TextureNameX", kShaderKindInterface},
    {"TextureNamePlus", kShaderKindInterface},
    {"TextureNameMinus", kShaderKindInterface},
    {"TextureNameMissingTile", kShaderKindInterface},
    {"TextureNameEmptyTile", kShaderKindVertexLit},
    {"TextureNameGradiantWhite", kShaderKindInterface},
    {"TextureNameShadow", kShaderKindTransparentEffect},
    {"TextureNameProjectedShadow", kShaderKindTransparentEffect},
    {"TextureNameOutlineCyan", kShaderKindTransparentEffect},
    {"TextureNameOutlineGreen", kShaderKindTransparentEffect},
    {"TextureNameOutlineWhite", kShaderKindTransparentEffect},
    {"TextureNameOutlineOrange", kShaderKindTransparentEffect},
    {"TextureNameOutlineBlue", kShaderKindTransparentEffect},
    {"TextureNameOutlineRed", kShaderKindTransparentEffect},
    {"TextureNameEffectGlowSet", kShaderKindTransparentEffect},
    {"TextureNameEffectGlowUnique", kShaderKindTransparentEffect},
    {"TextureNameEffectGlowArtifact", kShaderKindTransparentEffect},
};
// Checks the number of rows only. A row in the wrong place still compiles and gives an index
// another shader's name and kind.
static_assert(sizeof(kBuiltInShaders) / sizeof(kBuiltInShaders[0]) == GraphicsSystem::kBuiltInShaderCount);

} // namespace

const char* GraphicsSystem::getBuiltInShaderKey(int index)
{
    return index >= 0 && index < kBuiltInShaderCount ? kBuiltInShaders[index].key : "";
}

int GraphicsSystem::getBuiltInShaderKind(int index)
{
    return index >= 0 && index < kBuiltInShaderCount ? kBuiltInShaders[index].kind : kShaderKindPlain;
}

void GraphicsSystem::requestFonts()
{
    // Without both systems the four handles stay as they are.
    if (!gResourceSystem || !gGameDefinitions)
        return;
    gResourceSystem->request(gGameDefinitions->getFontName(kFontTypeSmallDefault), fontSmallDefault);
    gResourceSystem->request(gGameDefinitions->getFontName(kFontTypeDefault), fontDefault);
    gResourceSystem->request(gGameDefinitions->getFontName(kFontTypeLargeDefault), fontLargeDefault);
    gResourceSystem->request(gGameDefinitions->getFontName(kFontTypeVeryLargeDefault), fontVeryLargeDefault);
}

void GraphicsSystem::requestBuiltInShaders()
{
    if (!gShaderSystem || !gGameDefinitions)
        return;
    // Each row's key becomes a shader name through the game's texts, and the handle at the same
    // index is requested with that row's kind.
    for (int i = 0; i < kBuiltInShaderCount; ++i)
        gShaderSystem->requestShader(gGameDefinitions->getGameSystemText(kBuiltInShaders[i].key), builtInShaders[i],
                                     kBuiltInShaders[i].kind);
}

ResourceHandle* GraphicsSystem::getBuiltInShader(int index)
{
    // An index outside the table gives the white shader instead of null. The pointer leads to a
    // member of this object, so callers must not delete it or keep it past the object's life.
    return index >= 0 && index < kBuiltInShaderCount ? &builtInShaders[index] : &builtInShaders[kShaderWhite];
}

ResourceHandle* GraphicsSystem::getStandardResource(int id)
{
    // These ids are a numbering of their own, unrelated to the built-in indices: 4 is the circle,
    // which is at index 2 in the table. Ids 2 and 3 give fonts, so the handle does not always lead
    // to a shader.
    switch (id) {
    case 1: return &builtInShaders[kShaderUIBlack];
    case 2: return &fontSmallDefault;
    case 3: return &fontDefault;
    case 4: return &builtInShaders[kShaderCircle];
    case 5: return &builtInShaders[kShaderShadow];
    case 6: return &builtInShaders[kShaderX];
    case 7: return &builtInShaders[kShaderPlus];
    case 8: return &builtInShaders[kShaderMinus];
    case 9: return &builtInShaders[kShaderMissingTile];
    case 10: return &builtInShaders[kShaderEmptyTile];
    case 11: return &builtInShaders[kShaderGradiantWhite];
    default: return &builtInShaders[kShaderWhite];
    }
}

ResourceHandle* GraphicsSystem::getOutlineShader(int colorIndex)
{
    // Only these colour numbers have an outline of their own; the gaps, such as 4, 5 and 7, and
    // unknown numbers get the white one.
    switch (colorIndex) {
    case 1: return &builtInShaders[kShaderOutlineRed];
    case 2: return &builtInShaders[kShaderOutlineGreen];
    case 3: return &builtInShaders[kShaderOutlineBlue];
    case 6: return &builtInShaders[kShaderOutlineOrange];
    case 8: return &builtInShaders[kShaderOutlineCyan];
    default: return &builtInShaders[kShaderOutlineWhite];
    }
}

ResourceHandle* GraphicsSystem::getGlowShader(int rarity)
{
    // Rarities without a glow of their own get the white outline shader, so the result is not
    // null.
    switch (rarity) {
    case 5: return &builtInShaders[kShaderEffectGlowSet];
    case 6: return &builtInShaders[kShaderEffectGlowUnique];
    case 7: return &builtInShaders[kShaderEffectGlowArtifact];
    default: return &builtInShaders[kShaderOutlineWhite];
    }
}

Shader* GraphicsSystem::getShader(const ResourceHandle& handle)
{
    if (!handle.isValid() || !gResourceSystem)
        return nullptr;
    // The cast gives null for a resource of another type, such as a font handle from
    // getStandardResource(), so callers have to check the result.
    return dynamic_cast<Shader*>(gResourceSystem->get(handle));
}

// Goes through the cache, so a repeated value costs no GL call. Setting the depth test directly in
// GL would leave the cache out of step.
void GraphicsSystem::setDepthTest(bool enabled) { stateCache.setDepthTest(enabled, false); }
