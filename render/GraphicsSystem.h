// The renderer's singleton: owns the OpenGL context lock, the display
// settings and the frame's pacing, and leaves everything that touches the
// window system to its platform subclass through 20 operations.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/Containers.h"
#include "engine/core/FrameLimiter.h"
#include "engine/core/String.h"
#include "engine/core/Time.h"
#include "engine/resources/Resource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "render/DrawTrace.h"
#include "render/GLStateCache.h"
#include "render/RenderClient.h"
#include "render/RenderEditors.h"
#include "render/RenderUi.h"
#include "render/VertexBatch.h"
#include "render/model/ModelPose.h"
#include "render/shaders/defs/ShaderDefinition.h"
#include "render/shaders/defs/ShaderGraphicsSettings.h"
#include "render/text/TextMessage.h"

class CriticalSection;
class FontResource;
class PackedData;
class BeamRenderSurface;
class BlendedTileRenderSurface;
class EntityBase;
class ModelRenderSurface;
class ModelResource;
class ParticleRenderSurface;
class RenderSurface;
class Skin;
class SwipeRenderSurface;
struct Line3d;
class Shader;
class TileRenderSurface;
struct LevelObjectCache;
struct Tile;
struct ShaderStage;
class TextureResource;

struct DisplayFormat {
    int bitsPerPixel = 0;
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

struct AntiAliasingPixelFormat {
    int renderer = 0;
    int samples = 0;
};

// The installed one answers the shaders for the graphics settings.
class GraphicsSystem : public ShaderGraphicsSettings {
public:
    GraphicsSystem();
    virtual ~GraphicsSystem();
    GraphicsSystem(const GraphicsSystem&) = delete;
    GraphicsSystem& operator=(const GraphicsSystem&) = delete;

    // Deletes a previous instance and makes this one global.
    static void install(GraphicsSystem* graphics);
    // onDestroy, then deletes the instance.
    static void destroy();

    // ---- the platform's operations
    virtual int getPlatformValue() = 0;
    // Leaves the context lock held (forced) when it succeeds.
    virtual bool createDisplay() = 0;
    virtual void destroyDisplay() = 0;
    virtual void* getWindowHandle() = 0;
    virtual void makeContextCurrent() = 0;
    virtual void clearContextCurrent() = 0;
    virtual void onApplicationActivated() = 0;
    virtual void setPlatformCursor(int type) = 0;
    virtual bool usesHardwareCursor(int type) = 0;
    virtual ResourceHandle getCursorTexture(int type) = 0;
    virtual void onStartupComplete() = 0;
    virtual void swapBuffers() = 0;
    virtual void applySwapInterval() = 0;
    virtual void enumerateDisplayModes() = 0;
    virtual void enumerateAntiAliasingFormats() = 0;
    virtual void saveGamma() = 0;
    virtual void setGamma(float gamma) = 0;
    virtual void restoreGamma() = 0;
    virtual void loadCursors() = 0;
    virtual void onDestroy() = 0;

    // ---- life cycle
    // The context lock, "vidRestart" and the user variables.
    void init();
    // Opens the display and prepares GL; again from restart.
    void setup(int parameter);
    // "vidRestart": the display made anew, textures reloaded into the new context.
    void restart();
    void shutdownDisplay();
    // Run last by restart: what depends on the context rebuilds (the input layer).
    using RestartHook = void (*)();
    void setRestartHook(RestartHook hook) { restartHook_ = hook; }

    // ---- the context lock, recursive per thread
    // The context is made current at the outermost hold, or when forced.
    void acquireContext(bool force);
    // Cleared from the thread at the outermost release.
    void releaseContext();
    bool isContextOwner() const;
    // Gives up every level the calling thread holds and tells how many; none
    // when it holds none. reacquireContext takes them back.
    int releaseContextFully();
    void reacquireContext(int depth);

    // ---- the built-in shaders, requested at setup by the "GameSystem" keys
    enum BuiltInShader {
        kShaderUIBlack,
        kShaderWhite,
        kShaderCircle,
        kShaderX,
        kShaderPlus,
        kShaderMinus,
        kShaderMissingTile,
        kShaderEmptyTile,
        kShaderGradiantWhite,
        kShaderShadow,
        kShaderProjectedShadow,
        kShaderOutlineCyan,
        kShaderOutlineGreen,
        kShaderOutlineWhite,
        kShaderOutlineOrange,
        kShaderOutlineBlue,
        kShaderOutlineRed,
        kShaderEffectGlowSet,
        kShaderEffectGlowUnique,
        kShaderEffectGlowArtifact,
        kBuiltInShaderCount
    };
    // The key of the "GameSystem" entry that names it, and the kind it is requested with.
    static const char* getBuiltInShaderKey(int index);
    static int getBuiltInShaderKind(int index);
    ResourceHandle* getBuiltInShader(int index);
    // 1 UIBlack, 2 and 3 the small and default fonts, 4 Circle, 5 Shadow, 6 X,
    // 7 Plus, 8 Minus, 9 MissingTile, 10 EmptyTile, 11 GradiantWhite, any other White.
    ResourceHandle* getStandardResource(int id);
    // By the colour table's index: 1 Red, 2 Green, 3 Blue, 6 Orange, 8 Cyan, any other White.
    ResourceHandle* getOutlineShader(int colorIndex);
    // By item rarity: 5 Set, 6 Unique, 7 Artifact, any other the white outline.
    ResourceHandle* getGlowShader(int rarity);
    // The built shader of a handle, waiting for the loader; null for an empty handle.
    Shader* getShader(const ResourceHandle& handle);

    // ---- GL state, through the state cache
    GLStateCache& getStateCache() { return stateCache; }
    // The GL the cache and the drawing call; null puts the system's back (tests record with their own).
    void setGLEntryPoints(const GLEntryPoints* table) { stateCache.setEntryPoints(table); }
    const GLEntryPoints& getGL() const { return stateCache.getEntryPoints(); }
    void setDepthTest(bool enabled);

    // ---- textures
    // A GL texture of the levels that follow each other in pixels (level i of
    // max(width >> i, 1) x max(height >> i, 1)): GL_RGB, GL_RGBA or an S3TC
    // format; under the context lock. Returns its GL name.
    int uploadTexture(const uint8_t* pixels, int textureWidth, int textureHeight, GLenum format, int levels);
    // Our own GL names, from 1024 up, the last released first; under the context lock.
    int allocTextureId();
    void releaseTextureId(int name);
    // The handle's texture (waiting for the loader); a handle without one binds
    // a name that holds no image. Stamps the frame while r_textureUsage is on.
    void bindTexture(const ResourceHandle& handle);
    // Called by the display's creation: whether the context filters anisotropically, and how far.
    void setupAnisotropy();
    // A changed r_anisotropic or r_anisotropicValue, onto every loaded texture.
    void applyAnisotropy();
    // 1 + value x (most - 1), within 1 ... most.
    static float anisotropyFor(float maxAnisotropy, float value);
    // After each frame: the texture memory with r_textureUsage, the triangles with r_trisRendered.
    void reportUsage();
    bool canUploadCompressed() const { return compressedTexImage2D != nullptr; }
    bool isAnisotropySupported() const { return anisotropySupported; }
    float getMaxAnisotropy() const { return maxAnisotropy; }
    float getAnisotropy() const { return anisotropy; }

    // ---- small members
    // Milliseconds to sleep after a frame that lasted elapsedMs (the frame's elapsed time).
    unsigned getFrameSleepTime(uint32_t elapsedMs);
    void setCursor(int type, bool countFrame);
    // The interface's number of frames the busy cursor stays.
    void setMinBusyFrames(int frames) { minBusyFrames_ = frames; }
    int getCursorType() const { return cursorType; }
    void setWindowPosition(int x, int y);
    void getWindowPosition(int& x, int& y) const;
    bool hasExtension(const String& name, bool platform) const;
    void updateShadowMode();
    // None while the model editor is shown.
    int getShadowMode() const { return getEditors().isModelEditorActive() ? 0 : shadowMode; }
    bool useCompressedTextures() const override;
    // r_groundDetail: 0 low, 1 normal, 2 high.
    int getGroundDetail() const;
    // False until the user variables are registered.
    bool isBetterLightingOn() const override;
    float getWidescreenScale() const;
    void clearBuffers();

    // ---- the frame
    // One whole frame of the client's elapsed seconds under the context lock:
    // the settings changed since the last, the camera, the world (or the
    // world map, or a cleared screen under a full-screen menu or the area
    // editor), the editors, the flat pass and the swap; nothing while the
    // full-screen display is given back to the desktop.
    void drawFrame(float seconds);
    // The frame counter, the triangle counters zeroed, the changed settings in
    // their order (monitorSync, r_maxLights, r_shadows, zoom, anisotropy,
    // r_groundDetail, r_gamma), then the texts' ageing.
    void beginFrame();
    // The ground of the visible part of the client's level: the tile window
    // around the camera target, a blended tile or a plain tile each.
    void addLevelTiles(float seconds);

    // A level object without an ObjectType: its alpha moved toward its goal
    // (InWayMinFade while it hides the player, else 1), queued and lit.
    void addLevelObject(const ResourceHandle& model, LevelObjectCache& cache, const Position3& centre, float seconds,
                        const Position3& playerAt, const Bounds2& playerBounds);
    // By the step toward the goal, never past it.
    static float fadeToward(float alpha, float goal, float step);
    // The tiles the world pass visits: columns xMin .. xEnd - 1, rows yMin .. yEnd - 1.
    struct TileWindow {
        int xMin = 0;
        int xEnd = 0;
        int yMin = 0;
        int yEnd = 0;
        // Cut to kMostTilesASide around its middle.
        bool held = false;
    };
    static constexpr int kMostTilesASide = 256;
    // The window of DrawDistance (widened by the widescreen scale, times the
    // zoom) around the target; false, with no window, for a tile size not
    // above 0 or values that are not finite.
    static bool getTileWindow(const Vector2& target, float cameraZoom, float widescreen, const Vector2& drawDistance,
                              float tileSize, TileWindow& out);

    // ---- settings applied by the frame
    // zoomMin into 0.1 .. 1.0 and zoomMax into 1.0 .. 3.0, written back with
    // "%f", then zoom = the value held to them ("%f"); a non-number gives 1.
    void setZoom(float value);
    void zoomIn();
    void zoomOut();
    // The world takes r_groundDetail, every level re-applies its ground
    // detail, then the area editor refreshes its level.
    void applyGroundDetail();
    bool isShowCollisionGridOn() const;
    bool isShowSightCollisionGridOn() const;
    bool isShowTagsOn() const;
    bool isBlendedTilesOn() const;

    // ---- the camera and the view (render space: the target's level frame, z up)
    // Target, eye in the target's frame, rotation, heightFactor, the camera
    // matrix loaded, the projection, the frustum planes, depth writes on.
    void setCamera(const Position3& target, const Position3& eye, float cameraZoom);
    // On the local player (level -1 without one) from the view offset, or the
    // overhead one with r_overheadView; clear clears every buffer after.
    void setGameCamera(float cameraZoom, bool clear);
    // Orthographic: x within +-320 x zoom x widescreen, y within +-240 x zoom, depth 2 .. 2048.
    void setWorldProjection(float cameraZoom);
    // modelView from the rotation and the eye, through the axis matrix.
    void buildCameraMatrix();
    // The four side planes, normals outward; nothing when not enabled.
    void buildFrustumPlanes(bool enabled, float cameraZoom);
    // Into the camera level's frame.
    Vector3 toRenderSpace(const Position3& position) const;
    // Outside some plane by more than the radius.
    bool isSphereCulled(const Vector3& centre, float radius) const;
    // With r_CullTiles: the corners' midpoint with tileCullRadius.
    bool shouldCullTile(const Vector3& lower, const Vector3& upper) const;
    // The object's matrix: its rotation (transposed) at its render-space
    // position, times the camera's.
    void buildObjectMatrix(const Vector3& position, const Matrix3x3& rotation, float out[16]) const;
    // Flattens onto the plane from the light.
    static void buildShadowMatrix(const Vector3& light, const Plane& plane, float out[16]);
    // The object flattened onto the ground lifted by 0.1, seen from the light.
    void buildShadowProjection(const Vector3& position, const Matrix3x3& rotation, const Vector3& light,
                               float out[16]) const;
    // With r_CullModels: the animation's sphere at the frame outside the view;
    // a model without the animation is culled, one with Cull 0 never.
    bool shouldCullModel(const ModelResource* model, const Position3& position, int animation, float time,
                         float scale) const;
    // The animation box's eight corners on the screen; out is unchanged when
    // the model or its animation is missing.
    void getModelScreenBounds(const ResourceHandle& model, const Position3& position, int animation, float time,
                              float scale, Bounds2& out);
    // Whether the object hides the player, by the model's InWayAlphaType.
    bool isInWay(const ResourceHandle& model, const Position3& objectPosition, Direction direction, float scale,
                 const Position3& playerPosition, const Bounds2& playerBounds);
    // A flat square of the side centred one unit above the position, as a tile.
    void queueGroundQuad(const ResourceHandle& shader, const Position3& position, float size, const Color& color,
                         float quadAlpha);
    void getCameraRotation(Matrix3x3& out) const { out = cameraRotation; }
    // The remembered viewport moved so that its centre shows the point of the 640 x 480 screen.
    void centerViewportOn(const Vector2& point);
    // The window's pixels in full screen, else the remembered viewport's, rounded.
    int getViewWidth() const;
    int getViewHeight() const;
    // ((x - 320) / 320, (240 - y) / 240).
    static void toNormalizedScreen(const Vector2& point, Vector2& out);
    float getZoom() const { return zoom; }
    // |target - eye| / the eye's height above the target.
    float getHeightFactor() const { return heightFactor; }
    const Position& getCameraTarget() const { return cameraTarget; }
    int getCameraLevel() const { return cameraLevel; }
    const Position3& getEye() const { return eye; }
    // The game camera's offset (overhead with r_overheadView) and the normal view's.
    const Vector3& getCameraOffset() const;
    const Vector3& getViewOffset() const { return viewOffset; }
    const Vector3& getOverheadViewOffset() const { return overheadViewOffset; }
    // As handed to GL (column by column).
    const float* getModelView() const { return modelView; }
    const float* getProjection() const { return projection; }
    const Array<Plane>& getFrustumPlanes() const { return frustumPlanes; }
    float getTileCullRadius() const { return tileCullRadius; }

    // ---- the render-surface queue
    // Frame start: every pool's used count 0 and the draw list emptied; the surfaces stay pooled.
    void clearRenderSurfaces();
    // Nothing when the shader is not loaded.
    void addTile(const Vector3& lower, const Vector3& upper, const ResourceHandle& shader, bool tileUnlit,
                 bool useColor, const Color& color, float tileAlpha);
    // With the record's blended shader; nothing without a record, a loaded
    // shader, or when the tile is culled.
    void addBlendedTile(const Vector3& lower, const Vector3& upper, const Tile* tile, bool tileUnlit);
    // Effects: nothing when the shader is not loaded; keyed as tiles.
    void addParticle(const Position3& position, float rotation, float size, const Color& color, float particleAlpha,
                     const ResourceHandle& shader, float time);
    // The same with the shader resolved once by the caller for a run of particles.
    void addParticle(const Position3& position, float rotation, float size, const Color& color, float particleAlpha,
                     Shader* shader, float time);
    void addBeam(const Position3& start, const Position3& end, int segments, float width, float jitterMinimum,
                 float jitterMaximum, float startWidth, float endWidth, const ResourceHandle& shader,
                 const Color& color, float beamAlpha, uint32_t seed);
    // The list is the swipe's; it must stand until the queue is drawn.
    void addSwipe(const ResourceHandle& shader, const LinkedList<Line3d*>& swipe, const Color& color);
    // One surface per mesh surface (two, depth then blended, when translucent
    // without shadow) of a new instance; nothing for alpha not above 0, a
    // model or mesh not loaded, or a detail model while r_detailModels is off.
    // A surface mask shorter than the mesh masks only what it covers.
    void addModel(EntityBase* entity, const ResourceHandle& model, Skin* skin, int animation, float frame,
                  const Position3& position, const Matrix3x3& rotation, Direction direction, float scale,
                  bool modelUnlit, float modelAlpha, bool useModelOffset, bool shadow, const Position3& lightPosition,
                  const ResourceHandle& shaderOverride, const Array<bool>* surfaceMask);
    // Poses the instance once a frame into the bone caches and skins one mesh
    // surface into the batch (or copies the model's cached geometry).
    void addSkinnedSurface(EntityBase* entity, ModelResource* model, int animation, float frame, float scale,
                           int surfaceIndex, int instance, bool keep);
    // No entity, scale exactly 1, drawModel on and a filled cache.
    bool hasCachedModelGeometry(const EntityBase* entity, const ModelResource* model, float scale) const;
    // No entity, scale exactly 1 and fewer than two mesh surfaces.
    bool canCacheModelGeometry(const EntityBase* entity, const ModelResource* model, float scale) const;
    void addCachedModelGeometry(ModelResource* model, bool keep);
    // What was just appended from the first index and the base vertex into the model's cache.
    void saveModelGeometryCache(int firstIndex, int base, int indexCount, int vertexCount, ModelResource* model);
    // This frame's bone caches and, per instance, the first one (-1 until posed).
    const Array<BoneCache>& getBoneCaches() const { return boneCaches; }
    const Array<int>& getInstanceList() const { return instanceList; }
    int getModelPoolSize() const { return modelPool.count(); }
    // One sort by key, then batches of equal key and shader (while the shader
    // is batchable), each bound, started, drawn and flushed.
    void drawRenderSurfaces();
    // The draw list in key order (unstable: equal keys in any order).
    void sortRenderSurfaces();
    // Onto the draw list with its key (each add operation's last step).
    void queueSurface(RenderSurface* surface);
    // A surface of alpha 1 and pass 0 with the shader, keyed by its sort type
    // and id and order -1, onto the draw list: tiles, particles, beams, swipes.
    void queueWhole(RenderSurface* surface, Shader* shader, bool surfaceUnlit);
    const Array<RenderSurface*>& getDrawList() const { return drawList; }
    int getTilePoolSize() const { return tilePool.count(); }
    int getBlendedTilePoolSize() const { return blendedTilePool.count(); }
    int getParticlePoolSize() const { return particlePool.count(); }
    int getBeamPoolSize() const { return beamPool.count(); }
    int getSwipePoolSize() const { return swipePool.count(); }
    // A camera-facing quad of the size turned by rotation about the view; the
    // batch's shader time becomes the time.
    void addParticleQuad(const Position3& position, float rotation, float size, const Color& color, float quadAlpha,
                         float time);
    // n quads sharing their corners, joints jittered by stream 3 reseeded with the seed.
    void addBeamStrip(const Position3& start, const Position3& end, int segments, float width, float jitterMinimum,
                      float jitterMaximum, float startWidth, float endWidth, const Color& color, float stripAlpha,
                      uint32_t seed);
    // A quad between each two consecutive records, u from 1 at the newest towards 0.
    void addSwipeStrip(const LinkedList<Line3d*>& swipe, const Color& color);
    // The tile quad: q0 (l.x, h.y), q1 (h.x, h.y), q2 (h.x, l.y), q3 (l.x, l.y);
    // normals with keep, code colours with useColor.
    void addTileQuad(const Vector3& lower, const Vector3& upper, bool keep, bool useColor, const Color& color,
                     float quadAlpha);
    // The tile quad without colours, and each stage's alpha at the corners from the record.
    void addBlendedTileQuad(const Vector3& lower, const Vector3& upper, const Tile& tile, bool keep);

    // ---- the client above the renderer (not owned; null puts the neutral answers back)
    void setClient(RenderClient* client) { client_ = client; }
    RenderClient& getClient() const { return client_ ? *client_ : neutralClient_; }

    // ---- the vertex batch and its flush
    VertexBatch& getBatch() { return batch; }
    const VertexBatch& getBatch() const { return batch; }
    // Draws the batch through every stage of the bound shader. The surface is
    // the batch's last (its alpha, pass and unlit flag; its end runs after),
    // none for flat drawing; unlit lights everything white.
    void flushBatch(RenderSurface* surface, bool unlit);
    // The stage's colours into the batch (a constant or the colour array).
    void generateStageColors(StageColorMode mode, ColorGen colorGen, const ColorGenData& data,
                             const RenderSurface* surface, bool unlit, bool saveColors);
    // The stage's alphas, for the modes with alpha; stage index k picks its stage-alpha array.
    void generateStageAlphas(StageColorMode mode, AlphaGen alphaGen, float alphaConstant, const WaveForm& alphaWave,
                             const RenderSurface* surface, int stageIndex);
    // The bound shader's vertex deformations onto the batch positions.
    void deformVertices();
    // The batch's coordinates through a stage's modifiers into the modified coordinates.
    void applyUVModifiers(const Array<UVModData>& modifiers);
    // The colour array of a model batch from its entity's light cube, optionally tinted.
    void computeModelLighting(bool fullBright, bool tint, const Color& tintColor);
    // The mode a stage draws with in this batch: recomputed with alpha under a
    // translucent surface, and for the sphere generators (r_betterLighting).
    StageColorMode getBatchStageColorMode(const ShaderStage& stage) const;
    // Set by the model drawing: where a model batch stands, for its lit points.
    void setBatchModelTransform(const Vector3& position, const Matrix3x3& rotation, bool useRotation);
    void setBatchEntity(EntityBase* entity) { batch.entity = entity; }
    void setBatchShaderTime(float time) { batch.shaderTime = time; }
    int getTrianglesDrawn() const { return trianglesDrawn; }
    int getTrianglePasses() const { return trianglePasses; }

    // ---- geometry: appended after what the batch holds
    // Into arrays the caller has sized: b, c, d, a at (0, 1), (1, 1), (1, 0),
    // (0, 0) from the base, six indices from the first index, the colour packed with alpha.
    void generateQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, const Color& color,
                      float alpha, int base, int firstIndex);
    // Six indices more, and positions, coordinates and code colours up to four
    // past the vertex count; returns the base, the first new index in firstIndex.
    int growBatchByQuad(int& firstIndex);
    // Grows the arrays by one quad of b, c, d, a, each with its coordinates and colour.
    void generateQuad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d);
    // Points on the 640 x 480 screen; indices first, third, second.
    void addScreenTriangle(const Vertex& a, const Vertex& b, const Vertex& c);
    // From the top-left to the bottom-right point of the screen, over the whole texture.
    void addScreenQuad(const Vector2& topLeft, const Vector2& bottomRight, const Color& color, float alpha);
    // The same with (ua, va) at the bottom-left and (ub, vb) at the top-right corner.
    void addScreenQuadUV(const Vector2& topLeft, const Vector2& bottomRight, const Color& color, float alpha, float ua,
                         float va, float ub, float vb);

    // ---- flat drawing on the 640 x 480 screen
    // Identity projection with an orthographic box of -1 .. 1, arrays off, no depth.
    void begin2D();
    // No depth test or writes, culling, alpha test or stencil; colour writes on.
    void set2DRenderState();
    // After direct drawing in the world: depth tests and writes back on.
    void restore3DState();
    // ((x - 320) / 320, (240 - y) / 240).
    static Vector2 screenToDevice(float x, float y);
    void loadMatrix(GLenum matrixMode, const float matrix[16]);
    // The camera's model-view matrix into the model-view mode.
    void loadCameraMatrix();
    void loadIdentity(GLenum matrixMode);
    void setClearColor(float red, float green, float blue, float alpha);
    void clearDepth();
    void bindGLTexture(int glTexture);
    // Current for batching: the batch emptied (the stage alphas of its stages),
    // model position, entity and shader time reset; the rotation stays.
    void bindShader(Shader* shader);
    // A shader-textured rectangle, stretched, or tiled by computeTiling; one
    // flush, unlit when flushUnlit. Nothing for a handle without a shader.
    void drawImage(const ResourceHandle& shader, float x0, float y0, float x1, float y1, const Color& color,
                   float alpha, bool premultiply, bool flushUnlit, bool tiled, bool tiledToFit);
    // Stretched rectangles of one shader, each in its own colour, in one flush;
    // each is traced as drawImage would trace it.
    struct ImageRect {
        float x0, y0, x1, y1;
        Color color;
    };
    void drawImageRects(const ResourceHandle& shader, const Array<ImageRect>& rects, float alpha, bool premultiply);
    // Texture repeats over a rectangle of the size; with toFit whole ones, at least 1.
    Vector2 computeTiling(const Vector2& size, const ResourceHandle& shader, bool toFit);
    // An immediate-mode rectangle in the current projection, blended with the factors.
    void drawTextureQuad(int glTexture, float x0, float y0, float x1, float y1, const Color& color, float alpha,
                         GLenum wrapMode, float uMin, float vMin, float uMax, float vMax, GLenum sourceBlend,
                         GLenum destinationBlend);
    // Two triangles (p1, p2, p4), (p2, p3, p4) after one colour; between the caller's glBegin and glEnd.
    void emitTexturedQuad(const Vector3& p1, const Vector3& p2, const Vector3& p3, const Vector3& p4,
                          const Color& color, float alpha, const TexCoords& t1, const TexCoords& t2,
                          const TexCoords& t3, const TexCoords& t4);
    // Six vertices of the rectangle from a to b, a colour before each (with alpha only below 1).
    void emitColoredQuad(const Vector3& a, const Vector3& b, const Color& c1, const Color& c2, const Color& c3,
                         const Color& c4, float alpha, float uMin, float vMin, float uMax, float vMax);
    // The current texture of the shader's first stage, null without.
    TextureResource* getShaderTexture(const ResourceHandle& shader);
    // Its size, (0, 0) without a texture.
    Vector2 getShaderTextureSize(const ResourceHandle& shader);
    // Its GL name, -1 without a texture.
    int getShaderTextureId(const ResourceHandle& shader);
    // The showTris wireframe of the batch (2: over everything).
    void drawTriangleOverlay();

    // ---- fonts and text on the 640 x 480 screen
    // The next larger built-in font: small gives default, default large, large
    // very large; any other handle is returned as it is.
    const ResourceHandle& getHigherResFont(const ResourceHandle& font) const;
    // The text with its markup codes, the top-left corner of its first line at
    // (x, y); with shadow each glyph has a black copy one unit right and down
    // first. Never wrapped: only newlines (and backslash-n) start a line, at x.
    void drawText(const ResourceHandle& font, const UCString& text, int x, int y, const Color& color, bool shadow,
                  float alpha);
    // Each byte one character.
    void drawText(const ResourceHandle& font, const String& text, int x, int y, const Color& color, bool shadow,
                  float alpha);
    // Width and height by the same rules, the line spacing after every line;
    // (0, 0) for an empty text or a font without resource or shader.
    Vector2 getTextSize(const ResourceHandle& font, const UCString& text);
    Vector2 getTextSize(const ResourceHandle& font, const String& text);
    // The glyph record of a character of the current language's code page, -1 for none.
    static int getCharIndex(const FontResource& font, int character);
    // The glyph font's width of the record scaled to the measuring font's height.
    static float getCharWidth(const FontResource& font, const FontResource& glyphFont, int index);
    // The interface's positions and spacing for the texts.
    void setTextLayout(const TextLayout& layout) { textLayout = layout; }
    const TextLayout& getTextLayout() const { return textLayout; }
    // The current frame's elapsed seconds, written by the client every frame.
    void setFrameSeconds(float seconds) { frameSeconds = seconds; }
    float getFrameSeconds() const { return frameSeconds; }

    // ---- text messages
    // Replaces the first message of the type, unless the type is 0 or
    // keepPrevious is set; Center places it by its size in the default font.
    TextMessage* addTextMessage(const String& text, float x, float y, float seconds, int type, int orientation,
                                bool keepPrevious);
    // Frame start: faded messages go, faded text events stay in the history
    // until ui_maxTextEventsSaved pushes them out.
    void updateTextMessages();
    // Before (true) and after (false) the interface's menus: the text events
    // in one of the two by EventTextOnTopOfUI, every other message in the second.
    void drawTextMessages(bool eventPass);
    // One message as a pass draws it.
    struct TextMessageDraw {
        const TextMessage* message = nullptr;
        int x = 0;
        int y = 0;
        float alpha = 1.0f;
    };
    struct TextMessagePass {
        // The box behind the text events, when one is drawn.
        bool box = false;
        Vector2 boxTopLeft;
        Vector2 boxBottomRight;
        Array<TextMessageDraw> draws;
    };
    // What the pass draws, in order, with the messages' times moved as drawing moves them.
    void planTextMessages(bool eventPass, TextMessagePass& pass);
    // The first of a type; null for type 0 or none.
    TextMessage* findTextMessage(int type);
    void clearTextMessages();
    // The count of the text events, then each one's text.
    void writeTextEvents(PackedData& data) const;
    // Replaces every message by the saved text events (save versions above
    // 16); a damaged stream leaves none and is marked bad.
    void readTextEvents(int version, PackedData& data);
    bool isBrowsingTextEvents() const { return textEventOffset > 0; }
    void prevTextEvent();
    void nextTextEvent();
    void resetTextEvent() { textEventOffset = 0; }
    const LinkedList<std::unique_ptr<TextMessage>>& getTextMessages() const { return textMessages; }
    int getTextEventCount() const { return textEventCount; }
    int getActiveTextEvents() const { return activeTextEvents; }
    int getTextEventOffset() const { return textEventOffset; }

    // ---- frame extras and drawing services
    // "%.1f fps" at (10, 10) while fps is on, smoothed over smoothFps seconds.
    void drawFps();
    const String& getFpsText() const { return fpsText; }
    // The twelve edges of the cube around the centre, solid.
    void drawDebugCube(const Position3& centre, float halfSize, const Color& color);
    // showNormals: a short line along each normal of the batch.
    void drawBatchNormals();
    // A loaded model that is not sprite-animated, queued alone and drawn at
    // once: no entity, alpha 1, no offset, shadow, override or mask.
    void drawModelNow(const ResourceHandle& model, Skin* skin, int animation, float frame, const Position3& position,
                      const Matrix3x3& rotation, Direction direction, float scale, bool modelUnlit);
    // The model in an interface rectangle: its own camera at level -1 centred
    // on the rectangle, depth cleared, unlit at frame 0; flat drawing after.
    void drawUIModel(const ResourceHandle& model, const Vector2& topLeft, const Vector2& size, Direction direction,
                     float scale);
    // A line in render space in the white texture; a stipple other than -1 is dashed.
    void drawLine3D(const Vector3& a, const Vector3& b, float lineWidth, const Color& color, int stipple);
    // A line on the 640 x 480 screen in the white texture; a stipple below 65535 is dashed.
    void drawLine2D(const Vector2& a, const Vector2& b, float lineWidth, const Color& color, int stipple);
    void drawRect2D(const Vector2& a, const Vector2& b, float lineWidth, const Color& color, int stipple);
    // The clockwise sector from (1 - fraction) x 360 degrees to 360 (from 12
    // o'clock) of the rectangle, up to five triangles from its centre, one flush.
    void drawClockWipe(const ResourceHandle& shader, float x, float y, float w, float h, const Color& color,
                       float alpha, float fraction);
    // After the world: applyBloom, then drawLineOfSightOverlay.
    void drawTexturePasses();
    // With r_bloom: the screen darkened, blurred and added back over itself.
    void applyBloom();
    // r_bloomTextureSize held to 1 .. the most GL takes, as the smallest power
    // of two not below it, written back when it changed.
    int holdBloomTextureSize(int mostTexture);
    // The blur's 2n + 1 tap weights, I / (2n + 1) x (1 - i^2 / n^2) for i
    // from -n; false, with none, for n not above 0 or a centre below 0.01.
    static bool getBloomTaps(int taps, float intensity, Array<float>& weights);
    // While the client's line of sight is on: the 64 x 64 cells around the
    // player multiplied over the ground, hidden ones dark.
    void drawLineOfSightOverlay();
    // A cell's grey: the visibility, lifted halfway to 255 where more than
    // 0.75 of it is explored.
    static int getSightLevel(float visibility, float explored);
    static constexpr int kSightTextureSize = 64;
    static constexpr int kMostBloomDarkenPasses = 256;
    // The cells around the camera target: blocked (true) or solid (false) ones red.
    void drawCollisionGrid(bool collision);
    // The cells the player cannot see red.
    void drawSightGrid();
    // A sprite-animated model's frame as a card at the position, lit at its
    // ground point unless unlit.
    void drawSprite(const ResourceHandle& model, int animation, float time, const Position3& position,
                    Direction direction, float scale, bool spriteUnlit);
    // Unlit, on the client's current level.
    void drawSpriteAt(const ResourceHandle& model, int animation, float time, const Vector2& ground, float scale,
                      Direction direction);
    // The debug console while it is open: its black half screen, the input row and the lines above it.
    void drawConsole();

    // ---- the trace of the flat drawing (not owned; null ends it). While no
    // display exists a traced call is only recorded.
    void setDrawTrace(DrawTrace* trace) { trace_ = trace; }
    DrawTrace* getDrawTrace() const { return trace_; }

    // ---- the interface above the renderer (not owned; null puts the neutral answers back)
    void setUi(RenderUi* ui) { ui_ = ui; }
    RenderUi& getUi() const { return ui_ ? *ui_ : neutralUi_; }

    // ---- the editors above the renderer (not owned; null puts the neutral answers back)
    void setEditors(RenderEditors* editors) { editors_ = editors; }
    RenderEditors& getEditors() const { return editors_ ? *editors_ : neutralEditors_; }

    // ---- viewport and screenshots
    struct Viewport {
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
    };
    // glViewport with each value rounded (floor(v + 0.5)); remembered when asked.
    void setViewport(float x, float y, float viewWidth, float viewHeight, bool remember);
    const Viewport& getViewport() const { return viewport; }
    // The key bound to "VirtualTakeScreenshot" went down this frame.
    bool isScreenshotKeyPressed() const;
    // Reads the back buffer of the remembered viewport (in a window 2 pixels
    // narrower and lower) under the context lock and writes the next free
    // "Screenshots/ss" + four digits in the format of r_screenshotType.
    void saveScreenshot();
    // The file part: pixels R, G, B, rows bottom-up. Nothing for a size not
    // above 0; false, with one line reported, when nothing was written.
    bool writeScreenshot(const uint8_t* pixels, int shotWidth, int shotHeight);
    // r_screenshotType 0 "jpg", 1 "png", any other value "tga".
    static const char* screenshotExtension(int type);
    // An uncompressed TGA of R, G, B (3 bytes per pixel) or R, G, B, A pixels,
    // rows as given (the file declares the lower-left origin), replacing the
    // file whole in the folder of directoryKind when it is closed.
    static bool writeTga(const uint8_t* pixels, int imageWidth, int imageHeight, int bytesPerPixel,
                         const String& fileName, int directoryKind);

    bool isFullscreen() const { return fullscreen; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getFrameNumber() const { return frameNumber; }
    const Array<DisplayFormat>& getDisplayModes() const { return displayModes; }
    // Found on first use: probing makes a window and a context for each sample count.
    const Array<AntiAliasingPixelFormat>& getAntiAliasingFormats();
    bool isMultisampleAvailable();
    bool isMultisampleInUse() const { return multisampleInUse; }
    bool isDisplayStarted() const { return displayStarted != 0; }
    bool isFullscreenSuspended() const { return fullscreenSuspended; }
    int getContextDepth() const { return contextDepth; }

protected:
    using GLFunction = void (*)();

    GLStateCache stateCache;

    // Extension entry points, null when missing.
    GLFunction lockArrays = nullptr;
    GLFunction unlockArrays = nullptr;
    GLFunction compressedTexImage2D = nullptr;
    int displayStarted = 0;
    int frameNumber = 0;
    String extensionString;
    String platformExtensionString;
    bool fullscreen = false;
    bool fullscreenSuspended = false;
    int width = 800;
    int height = 600;
    int windowX = 0;
    int windowY = 0;
    int refreshRate = 0;
    Array<DisplayFormat> displayModes;

    UserVarRef r_fullscreen, r_width, r_height, r_freq, r_mode, fps, maxFps, smoothFps, showCollisionGrid,
        showSightCollisionGrid, showSightGrid, monitorSync, r_shadows, showSkel, showTags, showNormals, showTris,
        drawModel, zoomVar, zoomMin, zoomMax, blendedTiles, autoBuildTextures, compressedTextures, filteringQuality,
        r_maxLights, r_textureUsage, r_trisRendered, r_CullModels, r_CullTiles, r_anisotropic, r_anisotropicValue,
        r_groundDetail, r_screenshotType, fullUseSlots, r_antiAliasingSamples, r_betterLighting, r_overheadView,
        r_bloom, r_bloomDarkenPasses, r_bloomBlur, r_bloomBlurDistance, r_bloomIntensity, r_bloomTextureSize,
        r_detailModels, r_topWindow, r_higherResFonts, r_gamma, ui_maxTextEventsSaved, ui_textEventsTime;

    int setupParameter = -1;
    int shadowMode = 0;
    float zoom = 1.0f;
    bool multisampleAvailable = false;
    bool multisampleInUse = false;
    Array<AntiAliasingPixelFormat> antiAliasingFormats;
    bool gammaSaved = false;
    bool gammaChanged = false;
    int busyFrames = 0;
    int cursorType = 0;
    int screenshotKey = -1;
    Viewport viewport;
    int nextTextureId = 1024;
    LinkedList<int> freeTextureIds;
    bool anisotropySupported = false;
    float maxAnisotropy = 0.0f;
    float anisotropy = 0.0f;
    int trianglesDrawn = 0;
    int trianglePasses = 0;
    VertexBatch batch;
    // The camera: its target on the ground, the eye in the target's frame.
    Position cameraTarget;
    int cameraLevel = -1;
    Position3 eye;
    Matrix3x3 cameraRotation;
    // The camera's and the world projection, column by column as GL loads them.
    float modelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Array<Plane> frustumPlanes;
    float heightFactor = 1.0f;
    // Fixed at construction: 1000 units from the target, 45 degrees up, and nearly straight above.
    Vector3 viewOffset;
    Vector3 overheadViewOffset;
    float tileCullRadius = 0.0f;
    // The queue: the pools own their surfaces and only grow; the draw list points into them.
    Array<TileRenderSurface*> tilePool;
    int tilePoolUsed = 0;
    Array<BlendedTileRenderSurface*> blendedTilePool;
    int blendedTilePoolUsed = 0;
    Array<ParticleRenderSurface*> particlePool;
    int particlePoolUsed = 0;
    Array<BeamRenderSurface*> beamPool;
    int beamPoolUsed = 0;
    Array<SwipeRenderSurface*> swipePool;
    int swipePoolUsed = 0;
    Array<ModelRenderSurface*> modelPool;
    int modelPoolUsed = 0;
    Array<int> instanceList;
    Array<BoneCache> boneCaches;
    Array<RenderSurface*> drawList;
    // The keys of the draw list's surfaces, in its order until sorted.
    Array<uint32_t> drawKeys;
    // The sort's keys beside their surfaces, twice the list (kept between frames).
    struct SortEntry {
        uint32_t key;
        RenderSurface* surface;
    };
    Array<SortEntry> sortScratch;
    ResourceHandle fontSmallDefault;
    ResourceHandle fontDefault;
    ResourceHandle fontLargeDefault;
    ResourceHandle fontVeryLargeDefault;
    ResourceHandle builtInShaders[kBuiltInShaderCount];
    float frameSeconds = 0.0f;
    TextLayout textLayout;
    Stack<Color> textColorStack;
    // Oldest first; type-4 messages make up the history.
    LinkedList<std::unique_ptr<TextMessage>> textMessages;
    int textEventCount = 0;
    int activeTextEvents = 0;
    int textEventOffset = 0;
    Time textEventBrowseUntil;
    // The frame rate's sample.
    int fpsFrames = 0;
    Time fpsSampleTime;
    float fpsRate = 0.0f;
    String fpsText;

private:
    // How the resource system's waiting get sees the lock.
    class ResourceLock : public ResourceContextLock {
    public:
        explicit ResourceLock(GraphicsSystem& graphics) : graphics_(graphics) {}
        bool ownsContext() override { return graphics_.isContextOwner(); }
        int releaseContext() override { return graphics_.releaseContextFully(); }
        void acquireContext(int depth) override { graphics_.reacquireContext(depth); }

    private:
        GraphicsSystem& graphics_;
    };

    void registerUserVars();
    void registerOptionLists();
    void findAntiAliasingFormats();
    void setDefaultGLState();
    void requestBuiltInShaders();
    void requestFonts();
    static void prevTextEventCommand(const Array<String>& args);
    static void nextTextEventCommand(const Array<String>& args);
    static void resetTextEventCommand(const Array<String>& args);
    // Every loaded texture file again: the loads wait for the context lock,
    // so they upload into the context that holds it next.
    void reloadTextureFiles();
    static void vidRestartCommand(const Array<String>& args);

    FrameLimiter frameLimiter_;
    CriticalSection* contextLock = nullptr;
    std::atomic<int64_t> contextOwner{-1};
    int contextDepth = 0;
    int minBusyFrames_ = 0;
    bool antiAliasingFound_ = false;
    RestartHook restartHook_ = nullptr;
    // Between setup's display and shutdownDisplay; changed and read under the context lock.
    bool displayCreated_ = false;
    // A texture came before the display (the definitions' models ask early):
    // it holds no image until it is loaded again into the display's context.
    bool texturesWithoutDisplay_ = false;
    ResourceLock resourceLock_{*this};
    RenderClient* client_ = nullptr;
    mutable RenderClient neutralClient_;
    RenderUi* ui_ = nullptr;
    mutable RenderUi neutralUi_;
    RenderEditors* editors_ = nullptr;
    mutable RenderEditors neutralEditors_;
    // The passes' textures, -1 until made (a restart forgets them).
    int sightTexture = -1;
    std::vector<uint8_t> sightPixels;
    int screenCopyTexture = -1;
    int screenCopyWidth = 0;
    int screenCopyHeight = 0;
    int bloomTexture = -1;
    int bloomTextureSize = 0;
    void forgetPassTextures();
    void deleteGLTexture(int& name);
    // One level of zeroed RGBA.
    int makeBlankTexture(int textureWidth, int textureHeight);
    template <class Blocked>
    void drawGrid(int reach, Blocked blocked);
    // A skeleton and animation of unequal bone counts, said once each.
    std::unordered_set<std::string> reportedBoneMismatches_;
    // The line's shared part: white texture, line polygons, the stipple when dashed.
    template <class Emit>
    void drawLines(float lineWidth, const Color& color, bool dashed, int pattern, Emit emit);
    // The world pass said once that it has no tile size, and that its window was held.
    bool reportedNoTileSize_ = false;
    bool reportedWideWindow_ = false;
    DrawTrace* trace_ = nullptr;

    // Records the call when a trace is set; false when it must not reach GL.
    bool traced(DrawCall::Operation operation, const ResourceHandle& handle, float x0, float y0, float x1, float y1,
                const Color& color, float alpha, int flags, const String& text = String(), float lineWidth = 0.0f);
    // Records a call queued into the world when a trace is set; it is queued all the same.
    void traceQueued(DrawCall::Operation operation, const ResourceHandle& handle, const ResourceHandle* shader,
                     const Position3& position, float size, const Color& color, float alpha, int flags);
    void drawTextUntraced(const ResourceHandle& font, const UCString& text, int x, int y, const Color& color,
                          bool shadow, float alpha);
};

extern GraphicsSystem* gGraphicsSystem;
