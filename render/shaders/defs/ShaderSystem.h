// The shader service: every definition of the "sdr" files under "Shaders",
// parsed once at start-up, and the "sdr" processor that builds a shader's facts
// for a requested name on the loader thread. The definitions and the id counter
// are shared with that thread, so they are read and changed under the lock.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/EnumNames.h"
#include "engine/core/String.h"
#include "engine/resources/Resource.h"
#include "render/shaders/defs/ShaderFacts.h"

class CriticalSection;
class ShaderGraphicsSettings;
class TokenParser;

class ShaderSystem {
public:
    static void create();
    // Every definition and the lock go with it.
    static void destroy();

    // The lock, the "sdr" processor, "reloadShaders", then every shader file.
    void init();

    // Every "sdr" file of the "Shaders" folder, loose or archived, in listing
    // order; ids restart at 0.
    void parseShaderFiles();
    // The blocks of one file's text, appended in order: a name, then its block.
    void parseShaderText(const void* data, int size);
    // The block after a name, from its "{" to its "}" or the end of the text.
    void parseShader(TokenParser& parser, ShaderDefinition& definition);
    void parseStage(TokenParser& parser, ShaderDefinitionStage& stage);

    // The first definition parsed under the name, ignoring case; null when none.
    // It lives until the next reload.
    const ShaderDefinition* findDefinition(const String& name) const;
    int getNumDefinitions() const { return definitions_.count(); }
    const ShaderDefinition* getDefinition(int index) const;

    // The shader of a name, its extension replaced by "sdr", into the handle;
    // an empty name leaves the handle as it was.
    void requestShader(const String& name, ResourceHandle& handle, int kind = kShaderKindPlain);
    // "BT" and " %d" for the resource index of each shader, in order.
    void requestBlendedShader(const Array<ResourceHandle>& shaders, ResourceHandle& handle);
    // The same by the shaders' slots, for callers that hold the references elsewhere.
    void requestBlendedShader(const int* slots, int count, ResourceHandle& handle);
    // The built shader, waiting for the loader when it is not ready; null for
    // an empty handle or a resource that is no shader.
    ShaderFacts* getShader(const ResourceHandle& handle);

    // The "sdr" processor's create function, run on the loader thread.
    static Resource* createShader(const String& name, void* data, uint32_t size, int loadArgument);
    // The chain function: a blended shader's first constituent not loaded yet, else -1.
    static int getBlendedDependency(const String& name, int loadArgument);
    // "tga" for InterfaceTga; else "ctx" where compressed textures are usable, or "rtx".
    static String getTextureExtension(int kind);
    // The graphics service that answers for the settings, null for none; it
    // stays installed until it is replaced.
    static void setGraphicsSettings(const ShaderGraphicsSettings* settings);
    // What createShader builds: the renderer installs its shader with stages;
    // without a maker (the server game, a headless server) the facts alone.
    using ShaderMaker = ShaderFacts* (*)();
    static void setShaderMaker(ShaderMaker maker);

    // Every definition whose name lies in the directory (its text before the
    // last "/", backslashes taken as "/"), ignoring case: its name without
    // directories and with ".tga" appended to names.
    void addDefinitionNamesInDirectory(const String& directory, Array<String>& names) const;

    // The files parsed again, then the built shaders rebuilt: the plain ones
    // first, so that blended ones find their constituents.
    void reloadShaders();

    const EnumNames<ColorGen>& getColorGenNames() const { return colorGenNames_; }
    const EnumNames<AlphaGen>& getAlphaGenNames() const { return alphaGenNames_; }
    const EnumNames<UVMod>& getUVModNames() const { return uvModNames_; }
    const EnumNames<DeformVertsType>& getDeformVertsNames() const { return deformVertsNames_; }
    const EnumNames<SortType>& getSortTypeNames() const { return sortTypeNames_; }

private:
    ShaderSystem();
    ~ShaderSystem();
    ShaderSystem(const ShaderSystem&) = delete;
    ShaderSystem& operator=(const ShaderSystem&) = delete;

    static void reloadShadersCommand(const Array<String>& args);

    Array<ShaderDefinition*> definitions_;
    int nextShaderId_ = 0;
    CriticalSection* lock_ = nullptr;
    EnumNames<ColorGen> colorGenNames_;
    EnumNames<AlphaGen> alphaGenNames_;
    EnumNames<UVMod> uvModNames_;
    EnumNames<DeformVertsType> deformVertsNames_;
    EnumNames<SortType> sortTypeNames_;
};

// How a stage hands its colours on; forceAlpha for a surface drawn with an alpha other than 1.
StageColorMode getStageColorMode(ColorGen colorGen, AlphaGen alphaGen, bool forceAlpha);

extern ShaderSystem* gShaderSystem;
