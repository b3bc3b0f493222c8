// Shader definitions: how a surface is drawn, as the named blocks of the "sdr"
// files under "Shaders" give it, with the enumerations and value words the
// files name. Data only: the server game reads them without a drawing context.
#pragma once

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/String.h"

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

// The files' value words. Their numbers are OpenGL's, so the drawing hands
// them on as they are (render/shaders/ShaderGL.h checks each against GL).
enum ShaderBlendFactor : uint32_t {
    kBlendZero = 0x0000,
    kBlendOne = 0x0001,
    kBlendSrcColor = 0x0300,
    kBlendOneMinusSrcColor = 0x0301,
    kBlendSrcAlpha = 0x0302,
    kBlendOneMinusSrcAlpha = 0x0303,
    kBlendDstAlpha = 0x0304,
    kBlendOneMinusDstAlpha = 0x0305,
    kBlendDstColor = 0x0306,
    kBlendOneMinusDstColor = 0x0307,
    kBlendSrcAlphaSaturate = 0x0308,
};

// 0 is no comparison: the alpha test function before "alphaTest" sets one.
enum ShaderComparison : uint32_t {
    kCompareNone = 0x0000,
    kCompareNever = 0x0200,
    kCompareLess = 0x0201,
    kCompareEqual = 0x0202,
    kCompareLEqual = 0x0203,
    kCompareGreater = 0x0204,
    kCompareNotEqual = 0x0205,
    kCompareGEqual = 0x0206,
    kCompareAlways = 0x0207,
};

enum ShaderStencilAction : uint32_t {
    kStencilZero = 0x0000,
    kStencilInvert = 0x150A,
    kStencilKeep = 0x1E00,
    kStencilReplace = 0x1E01,
    kStencilIncr = 0x1E02,
    kStencilDecr = 0x1E03,
};

enum ShaderClampMode : uint32_t {
    kClampClamp = 0x2900,
    kClampRepeat = 0x2901,
    kClampToEdge = 0x812F,
};

enum ShaderCullFace : uint32_t {
    kCullFront = 0x0404,
    kCullBack = 0x0405,
};

struct WaveForm {
    float base = 0.0f;
    float amplitude = 1.0f;
    float frequency = 1.0f;
    float phase = 0.0f;

    // base + amplitude x sin(2 pi ((s / 60) x frequency + offset + phase)), s
    // the seconds field of the timer's clock (0 without a timer): the
    // frequency counts cycles a minute, and the phase jumps when the minute turns.
    float evaluate(float offset) const;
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

// How a stage draws, as its block gives it and a built stage keeps it.
struct ShaderStageSettings {
    bool blendEnabled = false; // "blendFunc"
    ShaderBlendFactor sourceBlend = kBlendOne;
    ShaderBlendFactor destBlend = kBlendZero;
    ShaderClampMode clampU = kClampClamp;  // "clamp", "clampU"
    ShaderClampMode clampV = kClampClamp;  // "clamp", "clampV"
    ColorGen colorGen = kColorGenIdentity; // "colorGen"
    ColorGenData colorGenData;
    AlphaGen alphaGen = kAlphaGenIdentity; // "alphaGen"
    float alphaConstant = 0.0f;
    WaveForm alphaWave;
    Array<UVModData> uvMods;                           // "uvMod", applied in file order
    StageColorMode colorMode = kStageColorConstantRGB; // from the generations when the block ends
    bool alphaTestEnabled = false;                     // "alphaTest"
    ShaderComparison alphaTestFunc = kCompareNone;
    float alphaTestRef = 0.0f;
};

// One stage block as the file gives it.
struct ShaderDefinitionStage : ShaderStageSettings {
    String textureName;            // "texture"
    Array<String> animationFrames; // "anim"
    float animationRate = 0.0f;
    bool sphere = false; // colorGen Sphere or SphereAndConstant
};

// The settings of a whole shader, as a definition gives them and a built
// shader keeps them.
struct ShaderSettings {
    bool cullEnabled = true; // "cull"
    ShaderCullFace cullFace = kCullBack;
    bool testDepth = true;                       // "testDepth"
    bool writeDepth = true;                      // "writeDepth"
    ShaderComparison depthFunc = kCompareLEqual; // "depthFunc"
    bool writeColor = true;                      // "writeColor"
    bool hasVertexDeformation = false;           // "deformVerts"
    bool needsNormals = false;                   // a stage with the sphere flag
    SortType sortType = kSortOpaque;             // "sort"
    int id = 0;                                  // a definition's position in parse order over all files
    String blendGroup;                           // "blendGroup"; the name + ".sdr" for a block with stages
    uint32_t blendGroupHash = 0;
    bool canBlend = true; // cleared by "dontBlend"
    Array<DeformVertsData> deformations;
    bool stencilEnabled = false; // "stencilFunc"
    ShaderComparison stencilFunc = kCompareAlways;
    int stencilRef = 0;
    ShaderStencilAction stencilFail = kStencilKeep; // "stencilOp"
    ShaderStencilAction stencilDepthFail = kStencilKeep;
    ShaderStencilAction stencilPass = kStencilKeep;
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
