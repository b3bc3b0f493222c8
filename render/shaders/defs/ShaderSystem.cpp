/*
 * Turns the shader text files into definitions and requested names into built shaders. Start-up
 * creates the service and then initialises it, which hooks it to the resource, command and model
 * services and parses the files. A request becomes a name ending in "sdr", whose kind travels as
 * the load argument to the create function, where the shader builds itself from its definition or
 * its name. Definitions and the id counter are shared under one lock, while the graphics settings
 * and the shader maker are atomics installed from outside. A reload parses first, then rebuilds
 * plain shaders before blended ones.
 */
#include "render/shaders/defs/ShaderSystem.h"

#include <atomic>
#include <initializer_list>
#include <vector>

#include "engine/commands/CommandSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/Report.h"
#include "engine/core/TokenParser.h"
#include "engine/diag/MemorySystem.h"
#include "engine/files/FileSystem.h"
#include "engine/platform/CriticalSection.h"
#include "engine/resources/ResourceSystem.h"
#include "render/model/ModelSystem.h"
#include "render/shaders/defs/ShaderGraphicsSettings.h"

// Null before create and after destroy; the static callbacks test it because they can be called
// without a service.
ShaderSystem* gShaderSystem = nullptr;

namespace {

// Read on the loader thread while a shader is built.
std::atomic<const ShaderGraphicsSettings*> installedGraphics{nullptr};
// Null means that createShader builds bare ShaderFacts. Atomic because the loader thread reads it.
std::atomic<ShaderSystem::ShaderMaker> installedMaker{nullptr};

// The model files ask for their shaders through the model service, which lies below.
void requestModelShader(const String& name, ResourceHandle& handle, ModelShaderUse use)
{
    // Without the service the handle stays as it was. Any use other than Map gets the
    // sphere-mapped kind.
    if (gShaderSystem)
        gShaderSystem->requestShader(name, handle,
                                     use == ModelShaderUse::Map ? kShaderKindVertexLit : kShaderKindSphereMapped);
}

// The value words of the files.
template <class T>
struct Word {
    const char* name;
    T value;
};

// Source and destination have separate tables because they accept different words: DstColor and
// SrcAlphaSaturate stand only here, SrcColor only among the destinations. "blendFunc SrcColor
// Zero" therefore reports SrcColor and uses One as the source.
const Word<ShaderBlendFactor> kSourceBlends[] = {
    {"Zero", kBlendZero},
    {"One", kBlendOne},
    {"SrcAlpha", kBlendSrcAlpha},
    {"OneMinusSrcAlpha", kBlendOneMinusSrcAlpha},
    {"DstAlpha", kBlendDstAlpha},
    {"OneMinusDstAlpha", kBlendOneMinusDstAlpha},
    {"DstColor", kBlendDstColor},
    {"OneMinusDstColor", kBlendOneMinusDstColor},
    {"SrcAlphaSaturate", kBlendSrcAlphaSaturate},
};

const Word<ShaderBlendFactor> kDestBlends[] = {
    {"Zero", kBlendZero},         {"One", kBlendOne},
    {"SrcColor", kBlendSrcColor}, {"OneMinusSrcColor", kBlendOneMinusSrcColor},
    {"SrcAlpha", kBlendSrcAlpha}, {"OneMinusSrcAlpha", kBlendOneMinusSrcAlpha},
    {"DstAlpha", kBlendDstAlpha}, {"OneMinusDstAlpha", kBlendOneMinusDstAlpha},
};

const Word<ShaderComparison> kComparisons[] = {
    {"Never", kCompareNever},   {"Less", kCompareLess},       {"Equal", kCompareEqual},
    {"LEqual", kCompareLEqual}, {"Greater", kCompareGreater}, {"NotEqual", kCompareNotEqual},
    {"GEqual", kCompareGEqual}, {"Always", kCompareAlways},
};

const Word<ShaderStencilAction> kStencilActions[] = {
    {"Keep", kStencilKeep}, {"Zero", kStencilZero}, {"Replace", kStencilReplace},
    {"Incr", kStencilIncr}, {"Decr", kStencilDecr}, {"Invert", kStencilInvert},
};

const Word<ShaderClampMode> kClampModes[] = {
    {"Clamp", kClampClamp},
    {"Repeat", kClampRepeat},
    {"ClampToEdge", kClampToEdge},
};

// An unknown word is a slip in a data file, not a failure: the fallback serves.
template <class T, size_t N>
T lookupWord(const String& word, const Word<T> (&table)[N], T fallback, const char* message)
{
    // Case is ignored, so "srcalpha" finds SrcAlpha.
    for (const Word<T>& entry : table)
        if (word.compareNoCase(entry.name) == 0)
            return entry.value;
    // The message is a format string and must hold exactly one %s, for the word.
    reportDeveloper(message, word.c_str());
    return fallback;
}

ShaderBlendFactor readSourceBlend(TokenParser& parser)
{
    return lookupWord(parser.getString(false), kSourceBlends, kBlendOne, "Unknown source blend %s\n");
}

ShaderBlendFactor readDestBlend(TokenParser& parser)
{
    return lookupWord(parser.getString(false), kDestBlends, kBlendOne, "Unknown dest blend %s\n");
}

// Serves depthFunc, stencilFunc and alphaTest alike, so all three fall back to LEqual on an
// unknown word.
ShaderComparison readComparison(TokenParser& parser)
{
    return lookupWord(parser.getString(false), kComparisons, kCompareLEqual, "Unknown comparison func %s\n");
}

ShaderStencilAction readStencilAction(TokenParser& parser)
{
    return lookupWord(parser.getString(false), kStencilActions, kStencilKeep, "Unknown stencil action %s\n");
}

ShaderClampMode readClampMode(TokenParser& parser)
{
    return lookupWord(parser.getString(false), kClampModes, kClampClamp, "Unknown Clamp Mode %s\n");
}

// Three values and an optional phase, all on the keyword's line.
void readWaveForm(TokenParser& parser, WaveForm& wave)
{
    // The order of the reads is the file format: "Wave 0.5 0.25 2" gives base 0.5, amplitude 0.25
    // and frequency 2.
    wave.base = parser.getFloat(false);
    wave.amplitude = parser.getFloat(false);
    wave.frequency = parser.getFloat(false);
    wave.phase = parser.getFloat(false);
}

// The colour is one string looked up by name, not three numbers read in turn.
void readColor(TokenParser& parser, Color& color) { ColorSystem::getColorByName(parser.getString(false), color); }

// Keywords match in any case; the braces are compared directly with == instead.
bool is(const String& token, const char* keyword) { return token.compareNoCase(keyword) == 0; }

template <class T>
void fillTable(EnumNames<T>& table, const char* name, T defaultValue, std::initializer_list<const char*> names)
{
    // Names take the values 0, 1, 2 and so on by their place in the list, so a list must follow
    // its enum's order without gaps. In the UVMod list "Offset" stands fourth and becomes 3.
    table.setup(name, static_cast<int>(names.size()), defaultValue);
    int value = 0;
    for (const char* text : names)
        table.set(static_cast<T>(value++), text);
}

} // namespace

// Answers two questions: do colour or alpha differ per vertex, and is alpha sent at all. Identity
// for both gives ConstantRGB, a Wave alpha with Identity colour gives ConstantRGBA, and a Vertex
// colour with Identity alpha gives VertexRGB.
StageColorMode getStageColorMode(ColorGen colorGen, AlphaGen alphaGen, bool forceAlpha)
{
    bool perVertex = colorGen == kColorGenVertex || colorGen == kColorGenVertexAndConstant ||
                     colorGen == kColorGenCodeGenerated || colorGen == kColorGenSaved ||
                     colorGen == kColorGenSavedAndConstant;
    // Sphere colours depend on a setting read at the time of the call. With no settings installed
    // they count as constant.
    if (colorGen == kColorGenSphere || colorGen == kColorGenSphereAndConstant) {
        const ShaderGraphicsSettings* graphics = installedGraphics.load();
        if (graphics && graphics->isBetterLightingOn())
            perVertex = true;
    }
    const bool alpha = alphaGen != kAlphaGenIdentity;
    // Both of these generators also differ from Identity, so they lead to VertexRGBA whatever the
    // colour generator is.
    if (alphaGen == kAlphaGenCodeGenerated || alphaGen == kAlphaGenStageGenerated)
        perVertex = true;
    // forceAlpha adds the alpha channel but does not make a constant colour per vertex.
    if (forceAlpha || alpha)
        return perVertex ? kStageColorVertexRGBA : kStageColorConstantRGBA;
    return perVertex ? kStageColorVertexRGB : kStageColorConstantRGB;
}

// ---------------------------------------------------------------- life cycle

ShaderSystem::ShaderSystem()
{
    // These tables give the parser its words, so adding an enum value means adding its name at the
    // same place in the list here.
    fillTable(colorGenNames_, "ColorGen", kColorGenIdentity,
              {"Identity", "Vertex", "VertexAndConstant", "Constant", "Origin", "OriginAndConstant", "Wave",
               "CodeGenerated", "SameAsPreviousStage", "EntityLight", "Saved", "SavedAndConstant", "Sphere",
               "SphereAndConstant"});
    fillTable(alphaGenNames_, "AlphaGen", kAlphaGenIdentity,
              {"Identity", "Constant", "Wave", "CodeGenerated", "StageGenerated"});
    fillTable(uvModNames_, "UVMod", kUVModNone, {"None", "Scroll", "Scale", "Offset"});
    fillTable(deformVertsNames_, "DeformVertsType", kDeformVertsNone, {"None", "Offset", "Wave", "MinZ"});
    fillTable(sortTypeNames_, "SortType", kSortOpaque,
              {"Opaque", "Shadow", "Transparent", "AdvancedTransparent", "Additive"});
}

ShaderSystem::~ShaderSystem()
{
    // The list holds raw pointers that it owns, so the definitions have to be deleted explicitly.
    definitions_.deleteMembers();
    delete lock_;
}

// A second call keeps the existing service. The lock, the registrations and the definitions come
// later, with init.
void ShaderSystem::create()
{
    if (!gShaderSystem)
        gShaderSystem = new ShaderSystem;
}

void ShaderSystem::destroy()
{
    // The model service is unhooked before the service goes. With no service there is nothing to
    // take back, and the requester is left alone.
    if (gShaderSystem)
        ModelSystem::setShaderRequester(nullptr);
    delete gShaderSystem;
    gShaderSystem = nullptr;
}

void ShaderSystem::init()
{
    // The lock must exist before the processor is registered, because createShader takes it on the
    // loader thread. A repeated init keeps the same lock.
    if (!lock_)
        lock_ = CriticalSection::create();
    // The shader is built from its name alone, so no file is read for it.
    if (gResourceSystem)
        gResourceSystem->registerFileProcessor("sdr", &createShader, nullptr, kMemoryGraphics, false, String(), false,
                                               &getBlendedDependency);
    if (gCommandSystem)
        gCommandSystem->registerCommand("reloadShaders", &reloadShadersCommand, "", "", "Reloads the shader files",
                                        false, 0);
    ModelSystem::setShaderRequester(&requestModelShader);
    parseShaderFiles();
}

// ---------------------------------------------------------------- parsing

void ShaderSystem::parseShaderFiles()
{
    // Held over the whole parse, so a shader being built on the loader thread sees either the old
    // set of definitions or the complete new one.
    CriticalSectionScope scope(lock_);
    // Every pointer handed out by findDefinition or getDefinition is dead from here on.
    definitions_.deleteMembers();
    // Definitions are numbered first and shaders without one continue the count: with five
    // definitions parsed they have 0 to 4, and the next undefined name gets 5.
    nextShaderId_ = 0;
    if (!gFileSystem)
        return;
    Array<String> files;
    // The listing order matters twice: it decides the ids, and which of two definitions with the
    // same name is found.
    gFileSystem->listFiles("Shaders", "sdr", files, kDirAssets, false, false, true);
    for (const String& file : files) {
        std::vector<char> text;
        // A file that cannot be read is passed over and the remaining files are still parsed.
        if (!gFileSystem->readFile("Shaders/" + file, text))
            continue;
        parseShaderText(text.data(), static_cast<int>(text.size()));
    }
}

void ShaderSystem::parseShaderText(const void* data, int size)
{
    // parseShaderFiles already holds this lock when it calls here, so the lock has to be one that
    // the same thread can enter again.
    CriticalSectionScope scope(lock_);
    TokenParser parser;
    parser.setText(data, size, false);
    String name;
    while (parser.getToken(name, true)) {
        ShaderDefinition* definition = new ShaderDefinition;
        definition->id = nextShaderId_++;
        definition->name = name;
        // Kept so that findDefinition can reject most names by comparing a number.
        definition->nameHash = name.getHash();
        // The list owns the definition before its block is read, so a block cut off by the end of
        // the text still leaves an entry. Duplicate names are stored too, though findDefinition
        // returns the earlier one.
        definitions_.push_back(definition);
        parseShader(parser, *definition);
    }
}

void ShaderSystem::parseShader(TokenParser& parser, ShaderDefinition& definition)
{
    String token;
    // Taken as the block's "{" whatever it says.
    parser.getToken(token, true);
    while (parser.getToken(token, true)) {
        // parseStage consumes the closing brace of each stage, so one seen here ends the shader.
        if (token == "}")
            break;
        // Each inner block is one stage, and the order of the blocks is the order of the stages.
        if (token == "{") {
            ShaderDefinitionStage* stage = new ShaderDefinitionStage;
            definition.stages.push_back(stage);
            parseStage(parser, *stage);
            // One sphere-mapped stage is enough to make the whole definition ask for normals.
            if (stage->sphere)
                definition.needsNormals = true;
        } else if (is(token, "cull")) {
            // None switches culling off; Back and Front choose the face and leave cullEnabled as
            // it stands.
            const String type = parser.getString(false);
            if (is(type, "None"))
                definition.cullEnabled = false;
            else if (is(type, "Back"))
                definition.cullFace = kCullBack;
            else if (is(type, "Front"))
                definition.cullFace = kCullFront;
            else
                reportDeveloper("Unknown cull type %s\n", type.c_str());
        } else if (is(token, "deformVerts")) {
            DeformVertsData deform;
            deform.type = deformVertsNames_.nameToNum(parser.getString(false));
            // The type decides how many values follow: "deformVerts Wave 8 0 2 0.5" reads spread
            // 8, then base 0, amplitude 2 and frequency 0.5. Several deformVerts lines add up in
            // file order.
            switch (deform.type) {
            case kDeformVertsOffset: deform.offset = parser.getFloat(false); break;
            case kDeformVertsWave:
                deform.spread = parser.getFloat(false);
                readWaveForm(parser, deform.wave);
                break;
            case kDeformVertsMinZ: deform.minZ = parser.getFloat(false); break;
            default: break;
            }
            definition.deformations.push_back(deform);
            definition.hasVertexDeformation = true;
        } else if (is(token, "sort")) {
            definition.sortType = sortTypeNames_.nameToNum(parser.getString(false));
        } else if (is(token, "testDepth")) {
            definition.testDepth = parser.getBool(false);
        } else if (is(token, "writeDepth")) {
            definition.writeDepth = parser.getBool(false);
        } else if (is(token, "depthFunc")) {
            definition.depthFunc = readComparison(parser);
        } else if (is(token, "writeColor")) {
            definition.writeColor = parser.getBool(false);
        } else if (is(token, "blendGroup")) {
            definition.blendGroup = parser.getString(false);
        } else if (is(token, "dontBlend")) {
            definition.canBlend = false;
        } else if (is(token, "stencilFunc")) {
            // stencilFunc is what enables the stencil test; stencilOp sets the actions without
            // enabling it.
            definition.stencilEnabled = true;
            definition.stencilFunc = readComparison(parser);
            definition.stencilRef = parser.getInt(false);
        } else if (is(token, "stencilOp")) {
            // The three words come in a fixed order: stencil test failed, depth test failed, both
            // passed.
            definition.stencilFail = readStencilAction(parser);
            definition.stencilDepthFail = readStencilAction(parser);
            definition.stencilPass = readStencilAction(parser);
        } else if (is(token, "useMipMaps")) {
            definition.useMipMaps = parser.getBool(false);
        } else if (is(token, "useFiltering")) {
            definition.useFiltering = parser.getBool(false);
        } else if (is(token, "BlocksCollision")) {
            // The word alone sets the flag and takes no value. In "BlocksCollision false" the flag
            // is still set, and "false" is then skipped as an unknown word. BlocksSight and
            // dontBlend work the same way.
            definition.blocksCollision = true;
        } else if (is(token, "BlocksSight")) {
            definition.blocksSight = true;
        } else if (is(token, "useShaderTime")) {
            definition.useShaderTime = parser.getBool(false);
        } else if (is(token, "highlightsSurface")) {
            definition.highlightsSurface = parser.getBool(false);
        }
        // Any other word is skipped: files may carry keys of other versions.
    }
    // A drawn shader blends only with itself unless it names a group.
    if (definition.blendGroup.empty() && !definition.stages.empty())
        definition.blendGroup = definition.name + ".sdr";
    // This hash keeps case, unlike the lookup of names: groups "Glass" and "glass" are different.
    // It is taken after the default group is filled in, so it covers that one as well.
    definition.blendGroupHash = definition.blendGroup.getCaseSensitiveHash();
}

void ShaderSystem::parseStage(TokenParser& parser, ShaderDefinitionStage& stage)
{
    String token;
    // The opening brace was already consumed by parseShader; the loop runs to the stage's own
    // closing brace or the end of the text.
    while (parser.getToken(token, true)) {
        if (token == "}")
            break;
        if (is(token, "texture")) {
            stage.textureName = parser.getString(false);
        } else if (is(token, "anim")) {
            // The rate comes first, then every remaining word of the line is a frame: "anim 4 a b
            // c" gives rate 4 and three frames. The frame loop stops at the line's end, so the
            // next keyword is not taken for a frame.
            stage.animationRate = parser.getFloat(false);
            String frame;
            while (parser.getToken(frame, false))
                stage.animationFrames.push_back(frame);
        } else if (is(token, "clamp")) {
            // Sets both directions; a later clampU or clampV replaces just its own.
            stage.clampU = stage.clampV = readClampMode(parser);
        } else if (is(token, "clampU")) {
            stage.clampU = readClampMode(parser);
        } else if (is(token, "clampV")) {
            stage.clampV = readClampMode(parser);
        } else if (is(token, "blendFunc")) {
            // Naming the factors also turns blending on, and both are read from the same line,
            // source first.
            stage.blendEnabled = true;
            stage.sourceBlend = readSourceBlend(parser);
            stage.destBlend = readDestBlend(parser);
        } else if (is(token, "colorGen")) {
            stage.colorGen = colorGenNames_.nameToNum(parser.getString(false));
            // A generator's extra values stand on the same line, and only the generators that use
            // a constant or a wave read them. The two sphere generators also mark the stage, from
            // which parseShader derives needsNormals.
            switch (stage.colorGen) {
            case kColorGenVertexAndConstant:
            case kColorGenConstant:
            case kColorGenOriginAndConstant:
            case kColorGenSavedAndConstant: readColor(parser, stage.colorGenData.constant); break;
            case kColorGenSphereAndConstant:
                readColor(parser, stage.colorGenData.constant);
                stage.sphere = true;
                break;
            case kColorGenSphere: stage.sphere = true; break;
            case kColorGenWave: readWaveForm(parser, stage.colorGenData.wave); break;
            default: break;
            }
        } else if (is(token, "alphaGen")) {
            stage.alphaGen = alphaGenNames_.nameToNum(parser.getString(false));
            if (stage.alphaGen == kAlphaGenConstant)
                stage.alphaConstant = parser.getFloat(false);
            else if (stage.alphaGen == kAlphaGenWave)
                readWaveForm(parser, stage.alphaWave);
        } else if (is(token, "uvMod")) {
            // Modifiers are appended, not replaced, so the list keeps the order of the lines.
            UVModData mod;
            mod.type = uvModNames_.nameToNum(parser.getString(false));
            switch (mod.type) {
            case kUVModScroll:
                mod.scrollU = parser.getFloat(false);
                mod.scrollV = parser.getFloat(false);
                break;
            case kUVModScale: mod.scale = parser.getFloat(false); break;
            case kUVModOffset:
                mod.offsetU = parser.getFloat(false);
                mod.offsetV = parser.getFloat(false);
                break;
            default: break;
            }
            stage.uvMods.push_back(mod);
        } else if (is(token, "alphaTest")) {
            stage.alphaTestEnabled = true;
            stage.alphaTestFunc = readComparison(parser);
            stage.alphaTestRef = parser.getFloat(false);
        }
    }
    // Worked out after the loop because colorGen and alphaGen may come in either order. The result
    // is stored, so for sphere colours it reflects the better-lighting setting at the time of
    // parsing.
    stage.colorMode = getStageColorMode(stage.colorGen, stage.alphaGen, false);
}

// Takes no lock itself: the caller must hold it while searching and while using the result, since
// a reload deletes the definitions.
const ShaderDefinition* ShaderSystem::findDefinition(const String& name) const
{
    // The hash is a quick filter and the name comparison settles collisions. Finding names in any
    // case relies on getHash giving the same value for both spellings.
    const uint32_t hash = name.getHash();
    for (const ShaderDefinition* definition : definitions_)
        if (definition->nameHash == hash && definition->name.compareNoCase(name) == 0)
            return definition;
    return nullptr;
}

void ShaderSystem::addDefinitionNamesInDirectory(const String& directory, Array<String>& names) const
{
    // A copy is brought to the form of the definition names: "Textures\Walls\" becomes
    // "Textures/Walls", and a definition "textures/walls/brick" then adds "brick.tga". One in
    // "textures/walls/old" is not added, because the whole directory part must match.
    String wanted = directory;
    FileSystem::normalizeSlashes(wanted);
    FileSystem::removeTrailingSlash(wanted);
    CriticalSectionScope scope(lock_);
    for (const ShaderDefinition* definition : definitions_)
        if (FileSystem::getDirectoryPart(definition->name).compareNoCase(wanted) == 0)
            names.push_back(FileSystem::stripDirectories(definition->name) + ".tga");
}

const ShaderDefinition* ShaderSystem::getDefinition(int index) const
{
    // The index is a place in the list; one out of range gives null. No lock is taken here either.
    return definitions_.validIndex(index) ? definitions_[static_cast<size_t>(index)] : nullptr;
}

// ---------------------------------------------------------------- requests

void ShaderSystem::requestShader(const String& name, ResourceHandle& handle, int kind)
{
    if (name.empty() || !gResourceSystem)
        return;
    // Works on a copy because the extension is replaced: "walls/brick.tga" and "walls/brick" both
    // ask for "walls/brick.sdr".
    String file = name;
    FileSystem::setExtension("sdr", file);
    gResourceSystem->request(file, handle, kind);
}

void ShaderSystem::requestBlendedShader(const Array<ResourceHandle>& shaders, ResourceHandle& handle)
{
    // Just the slot numbers are passed on, so the blended shader's name holds no reference to its
    // constituents.
    Array<int> slots;
    for (const ResourceHandle& shader : shaders)
        slots.push_back(shader.getIndex());
    requestBlendedShader(slots.data(), slots.count(), handle);
}

void ShaderSystem::requestBlendedShader(const int* slots, int count, ResourceHandle& handle)
{
    if (!gResourceSystem)
        return;
    // The name is the whole description of the blend: slots 12 and 7 give "BT 12 7.sdr". Order
    // counts, since 7 and 12 give another name. getBlendedDependency reads this format back, so
    // the two must change together.
    String name = "BT";
    for (int i = 0; i < count; ++i)
        name.appendFormat(" %d", slots[i]);
    FileSystem::appendExtension("sdr", name);
    gResourceSystem->request(name, handle, kShaderKindBlendedTiles);
}

ShaderFacts* ShaderSystem::getShader(const ResourceHandle& handle)
{
    if (!handle.isValid() || !gResourceSystem)
        return nullptr;
    // The cast turns a resource of another type into null.
    return dynamic_cast<ShaderFacts*>(gResourceSystem->get(handle));
}

Resource* ShaderSystem::createShader(const String& name, void*, uint32_t, int loadArgument)
{
    // Loaded once, so the test and the call use the same pointer even if another maker is
    // installed meanwhile.
    const ShaderMaker maker = installedMaker.load();
    ShaderFacts* shader = maker ? maker() : new ShaderFacts;
    // With no service there is neither a lock nor a counter, and the id stays as build leaves it.
    if (!gShaderSystem) {
        shader->build(name, loadArgument);
        return shader;
    }
    // Held through build, which reads the definitions, and through the id assignment, which
    // changes the shared counter.
    CriticalSectionScope scope(gShaderSystem->lock_);
    if (!shader->build(name, loadArgument))
        shader->id = gShaderSystem->nextShaderId_++;
    return shader;
}

int ShaderSystem::getBlendedDependency(const String& name, int loadArgument)
{
    // The answer -1 means there is nothing to wait for, as for every kind but blended tiles.
    if (loadArgument != kShaderKindBlendedTiles || !gResourceSystem)
        return -1;
    String words = name;
    // Without this the last word of "BT 12 7.sdr" would be "7.sdr" and not a plain number.
    FileSystem::removeExtension(words);
    TokenParser parser;
    parser.setText(words.data(), words.length(), false);
    String word;
    parser.getToken(word, true); // "BT"
    while (parser.getToken(word, true)) {
        const int slot = word.toInt();
        // The first unloaded slot ends the search: with 12 loaded and 7 not, "BT 12 7.sdr" answers
        // 7. Further ones show up only when the function is called again.
        ResourceData data;
        // A slot that does not exist cannot be waited for: it gives no stage.
        if (gResourceSystem->getSlotData(slot, data) && !data.loaded)
            return slot;
    }
    return -1;
}

String ShaderSystem::getTextureExtension(int kind)
{
    // This kind is decided before the settings are looked at, so compressed textures never affect
    // it.
    if (kind == kShaderKindInterfaceTga)
        return "tga";
    const ShaderGraphicsSettings* graphics = installedGraphics.load();
    return graphics && graphics->useCompressedTextures() ? "ctx" : "rtx";
}

// The pointer is borrowed, not owned: whoever installed the settings must replace them or pass
// null before they are destroyed.
void ShaderSystem::setGraphicsSettings(const ShaderGraphicsSettings* settings) { installedGraphics.store(settings); }

// Affects shaders built from now on; those already built keep their type.
void ShaderSystem::setShaderMaker(ShaderMaker maker) { installedMaker.store(maker); }

// ---------------------------------------------------------------- reloading

void ShaderSystem::reloadShaders()
{
    // Parsing comes first so that the rebuilt shaders read the new definitions.
    parseShaderFiles();
    if (!gResourceSystem)
        return;
    // Under the lock: a blended shader being built reads the stages of the shaders it blends.
    {
        CriticalSectionScope scope(lock_);
        // The last argument is the subtype from ShaderFacts::getSubType: 0 for plain shaders here,
        // 1 for blended ones below.
        gResourceSystem->reloadExtension("sdr", true, 0);
    }
    // The lock must be free during this wait: createShader needs it on the loader thread, and
    // holding it here would block both. The wait also ensures that the plain shaders are finished
    // before the blended ones start.
    gResourceSystem->waitForAllLoads();
    CriticalSectionScope scope(lock_);
    gResourceSystem->reloadExtension("sdr", true, 1);
}

void ShaderSystem::reloadShadersCommand(const Array<String>&)
{
    if (gShaderSystem)
        gShaderSystem->reloadShaders();
}
