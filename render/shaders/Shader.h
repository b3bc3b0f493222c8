// Shaders: how a surface is drawn, read from named blocks of the "sdr" files
// under "Shaders" (ShaderDefinition) and built into Shader resources when the
// resource system asks for a name. The level code reads a built shader's
// collision, sight and blend-group facts; the drawing reads the rest.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/resources/Resource.h"

// How a stage's vertex colours are produced.
enum ColorGen : int32_t {
    kColorGenIdentity,
    kColorGenVertex,
    kColorGenVertexAndConstant,
    kColorGenConstant,
    kColorGenOrigin,
    kColorGenOriginAndConstant,
    kColorGenWave,
    kColorGenCodeGenerated,
    kColorGenSameAsPreviousStage,
    kColorGenEntityLight,
    kColorGenSaved,
    kColorGenSavedAndConstant,
    kColorGenSphere,
    kColorGenSphereAndConstant,
    kColorGenCount
};

enum AlphaGen : int32_t {
    kAlphaGenIdentity,
    kAlphaGenConstant,
    kAlphaGenWave,
    kAlphaGenCodeGenerated,
    kAlphaGenStageGenerated,
    kAlphaGenCount
};

enum UVMod : int32_t { kUVModNone, kUVModScroll, kUVModScale, kUVModOffset, kUVModCount };

enum DeformVertsType : int32_t {
    kDeformVertsNone,
    kDeformVertsOffset,
    kDeformVertsWave,
    kDeformVertsMinZ,
    kDeformVertsTypeCount
};

// The order of the frame's sort classes, not of the names.
enum SortType : int32_t {
    kSortOpaque,
    kSortShadow,
    kSortTransparent,
    kSortAdvancedTransparent,
    kSortAdditive,
    kSortTypeCount
};

enum StageColorMode : int32_t {
    kStageColorVertexRGB,
    kStageColorVertexRGBA,
    kStageColorConstantRGB,
    kStageColorConstantRGBA,
};

// Passed with every shader request; it shapes only a shader that no file defines.
enum ShaderKind : int32_t {
    kShaderKindPlain,
    kShaderKindVertexLit,
    kShaderKindBlendedTiles,
    kShaderKindSphereMapped,
    kShaderKindAdditiveEffect,
    kShaderKindTransparentEffect,
    kShaderKindInterface,
    kShaderKindInterfaceTiled,
    kShaderKindInterfaceTga,
};

struct WaveForm {
    float base = 0.0f;
    float amplitude = 1.0f;
    float frequency = 1.0f;
    float phase = 0.0f;
};

struct ColorGenData {
    Color constant;
    WaveForm wave;
};

// Only the fields of its type are set when it is read.
struct UVModData {
    UVMod type = kUVModNone;
    float scrollU = 0.0f;
    float scrollV = 0.0f;
    float scale = 0.0f;
    float offsetU = 0.0f;
    float offsetV = 0.0f;
};

// Only the fields of its type are set when it is read.
struct DeformVertsData {
    DeformVertsType type = kDeformVertsNone;
    float offset = 0.0f;
    float spread = 0.0f;
    WaveForm wave;
    float minZ = 0.0f;
};

// One stage block as the file gives it.
struct ShaderDefinitionStage {
    String textureName;            // "texture"
    Array<String> animationFrames; // "anim"
    float animationRate = 0.0f;
    bool blendEnabled = false; // "blendFunc"
    GLenum sourceBlend = GL_ONE;
    GLenum destBlend = GL_ZERO;
    GLenum clampU = GL_CLAMP;              // "clamp", "clampU"
    GLenum clampV = GL_CLAMP;              // "clamp", "clampV"
    ColorGen colorGen = kColorGenIdentity; // "colorGen"
    ColorGenData colorGenData;
    AlphaGen alphaGen = kAlphaGenIdentity; // "alphaGen"
    float alphaConstant = 0.0f;
    WaveForm alphaWave;
    Array<UVModData> uvMods;                           // "uvMod", applied in file order
    StageColorMode colorMode = kStageColorConstantRGB; // from the generations when the block ends
    bool alphaTestEnabled = false;                     // "alphaTest"
    GLenum alphaTestFunc = 0;
    float alphaTestRef = 0.0f;
    bool sphere = false; // colorGen Sphere or SphereAndConstant
};

// The settings of a whole shader, as a definition gives them and a built
// shader keeps them.
struct ShaderSettings {
    bool cullEnabled = true; // "cull"
    GLenum cullFace = GL_BACK;
    bool testDepth = true;             // "testDepth"
    bool writeDepth = true;            // "writeDepth"
    GLenum depthFunc = GL_LEQUAL;      // "depthFunc"
    bool writeColor = true;            // "writeColor"
    bool hasVertexDeformation = false; // "deformVerts"
    bool needsNormals = false;         // a stage with the sphere flag
    SortType sortType = kSortOpaque;   // "sort"
    int id = 0;                        // a definition's position in parse order over all files
    String blendGroup;                 // "blendGroup"; the name + ".sdr" for a block with stages
    uint32_t blendGroupHash = 0;
    bool canBlend = true; // cleared by "dontBlend"
    Array<DeformVertsData> deformations;
    bool stencilEnabled = false; // "stencilFunc"
    GLenum stencilFunc = GL_ALWAYS;
    int stencilRef = 0;
    GLenum stencilFail = GL_KEEP; // "stencilOp"
    GLenum stencilDepthFail = GL_KEEP;
    GLenum stencilPass = GL_KEEP;
    bool useMipMaps = true;         // "useMipMaps"
    bool useFiltering = true;       // "useFiltering"
    bool blocksCollision = false;   // "BlocksCollision"
    bool blocksSight = false;       // "BlocksSight"
    bool useShaderTime = false;     // "useShaderTime"
    bool highlightsSurface = false; // "highlightsSurface"
};

// One named shader block as the file gives it.
struct ShaderDefinition : ShaderSettings {
    ShaderDefinition() = default;
    ~ShaderDefinition();
    ShaderDefinition(const ShaderDefinition&) = delete;
    ShaderDefinition& operator=(const ShaderDefinition&) = delete;

    String name;
    uint32_t nameHash = 0; // of the name, to narrow lookups
    Array<ShaderDefinitionStage*> stages;
};

// A built shader. Its stages, with their textures, come with the renderer's
// drawing; until then a shader carries what the levels and the sort read.
class Shader : public Resource, public ShaderSettings {
public:
    // 1 for a blended-tile shader, 0 for the others: reloading selects by it.
    int getSubType() const override { return blended ? 1 : 0; }

    // From the definition of the name (extension ignored), or from the name
    // and the kind when no definition has it; true when a definition served
    // (the shader then keeps the definition's id). Reads the definitions: the
    // caller holds the shader service's lock.
    bool build(const String& name, int kind);

    bool blended = false;
};
