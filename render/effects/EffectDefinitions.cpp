// The readers of the three effect files: a flat list of keys, each with its
// values on its line, keys compared case-blind, an unknown key reported and
// its line skipped.
#include <cstdlib>

#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/core/TokenParser.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "render/effects/Effects.h"
#include "render/shaders/defs/ShaderSystem.h"

namespace {

// Passing false keeps getToken on the current line, so the loop ends where the line does.
void skipLine(TokenParser& parser)
{
    String word;
    while (parser.getToken(word, false)) {}
}

// The value starts at 0 so that a failed read can't return an uninitialised number.
float readFloat(TokenParser& parser)
{
    float value = 0.0f;
    parser.getFloat(value, false);
    return value;
}

int readInt(TokenParser& parser)
{
    int value = 0;
    parser.getInt(value, false);
    return value;
}

bool readFlag(TokenParser& parser) { return readInt(parser) != 0; }

// Three separate statements fix the reading order as red, green, blue.
void readColor(TokenParser& parser, Color& color)
{
    color.r = readFloat(parser);
    color.g = readFloat(parser);
    color.b = readFloat(parser);
}

// Taking the array by reference to exactly three elements lets the compiler refuse an array of any
// other length.
void readValues(TokenParser& parser, RandomValue (&values)[3])
{
    for (RandomValue& value : values)
        value.read(parser);
}

// The additive flag selects the shader kind, so the readers call this only after their last key;
// the flag may stand below the texture in the file. An empty texture name requests nothing.
void requestEffectShader(const String& textureName, bool additive, ResourceHandle& shader)
{
    if (textureName.empty() || !gShaderSystem)
        return;
    String path = textureName;
    FileSystem::addDirectoryPrefix("Textures", path);
    gShaderSystem->requestShader(path, shader, additive ? kShaderKindAdditiveEffect : kShaderKindTransparentEffect);
}

void reportUnknown(const char* kind, const String& word, const String& fileName)
{
    reportError("Unknown %s parm %s in %s\n", kind, word.c_str(), fileName.c_str());
}

// Shared by the three create() functions. The text is parsed in full before the return, through a
// parser that is local to the call. A definition comes back even when the text holds no known key,
// and it then keeps its defaults.
template <class Definition>
Resource* createDefinition(const String& name, void* data, uint32_t size)
{
    Definition* definition = new Definition;
    definition->setOwnsData(false);
    TokenParser parser;
    parser.setText(data, static_cast<int>(size), true);
    definition->read(parser, name);
    return definition;
}

bool is(const String& word, const char* key) { return word.compareNoCase(key) == 0; }

} // namespace

// Accepts four forms: "rand 5" gives 0 to 5, "crand 5" gives -5 to 5, "randRange 2 6" gives 2 to
// 6, and a lone word is converted by atof, which yields 0 for text that is not a number. A key
// with nothing after it becomes the constant 0.
void RandomValue::read(TokenParser& parser)
{
    String word;
    if (!parser.getToken(word, false)) {
        *this = constant(0.0f);
        return;
    }
    if (is(word, "rand")) {
        *this = {1, 0.0f, readFloat(parser)};
    } else if (is(word, "crand")) {
        // The number is read once into a local because it is used twice; a second readFloat would
        // take the next token.
        const float n = readFloat(parser);
        *this = {1, -n, n};
    } else if (is(word, "randRange")) {
        const float a = readFloat(parser);
        *this = {1, a, readFloat(parser)};
    } else {
        *this = constant(static_cast<float>(std::atof(word.c_str())));
    }
}

// A constant is answered from low without a random draw. A range is drawn again on each call, so a
// caller that needs the same number twice must keep the result.
float RandomValue::evaluate() const
{
    if (kind == 0)
        return low;
    if (kind == 1)
        return RandomSystem::randomRange(low, high, 0);
    return 0.0f;
}

Resource* EffectDefinition::create(const String& name, void* data, uint32_t size, int)
{
    return createDefinition<EffectDefinition>(name, data, size);
}

// Keys may come in any order, and a repeated key overwrites the earlier value. The texture name
// waits in a local until the loop ends, because the shader request also depends on additive.
void EffectDefinition::read(TokenParser& parser, const String& fileName)
{
    String word;
    String texture;
    // Passing true lets this read move on to the next line, while the value reads pass false and
    // stay on the key's own line.
    while (parser.getToken(word, true)) {
        if (is(word, "spawnRate")) {
            const float rate = readFloat(parser);
            // The file gives a rate and the definition keeps the time between spawns: 20 becomes
            // 0.05. A rate of 0 or less is stored as 0, which avoids the division.
            spawnInterval = rate > 0.0f ? 1.0f / rate : 0.0f;
        } else if (is(word, "spawnCount")) {
            spawnCount = readInt(parser);
        } else if (is(word, "texture")) {
            parser.getToken(texture, false);
        } else if (is(word, "linked")) {
            // The bare words take no value. Their presence sets the flag, and a number after them
            // is dropped by skipLine(), so "linked 0" still turns it on.
            linked = true;
        } else if (is(word, "additive")) {
            additive = true;
        } else if (is(word, "fadeIn")) {
            fadeIn = true;
        } else if (is(word, "fadeOut")) {
            fadeOut = true;
        } else if (is(word, "fade")) {
            // Shorthand for fadeIn and fadeOut together.
            fadeIn = fadeOut = true;
        } else if (is(word, "fadeTime")) {
            fadeTime = readFloat(parser);
        } else if (is(word, "flicker")) {
            flicker = true;
        } else if (is(word, "dieTouch")) {
            dieTouch = true;
        } else if (is(word, "tagOriented")) {
            tagOriented = true;
        } else if (is(word, "bounce")) {
            bounce = true;
        } else if (is(word, "bounceFactor")) {
            bounceFactor = readFloat(parser);
        } else if (is(word, "size")) {
            size = readFloat(parser);
        } else if (is(word, "maxAge")) {
            maxAge = readFloat(parser);
        } else if (is(word, "scaleRate")) {
            scaleRate = readFloat(parser);
        } else if (is(word, "velocity")) {
            readValues(parser, velocity);
        } else if (is(word, "avelocity")) {
            readValues(parser, angularVelocity);
        } else if (is(word, "speed")) {
            speed = readFloat(parser);
        } else if (is(word, "direction")) {
            readValues(parser, direction);
            // Recorded apart from the values, which alone could not show whether the key was
            // given.
            hasDirection = true;
        } else if (is(word, "alpha")) {
            alpha = readFloat(parser);
        } else if (is(word, "offset")) {
            readValues(parser, offset);
        } else if (is(word, "accel")) {
            acceleration.x = readFloat(parser);
            acceleration.y = readFloat(parser);
            acceleration.z = readFloat(parser);
        } else if (is(word, "scale")) {
            scale.read(parser);
        } else if (is(word, "sphere") || is(word, "circle")) {
            (is(word, "sphere") ? sphereRadius : circleRadius) = readFloat(parser);
            // The second number is optional and starts out as 1, meaning on the surface; "sphere
            // 16 0" clears it. Sphere and circle share this one flag, so the later key decides it.
            int surface = 1;
            parser.getInt(surface, false);
            onSurface = surface != 0;
        } else if (is(word, "color")) {
            readColor(parser, color);
        } else if (is(word, "maxBounces")) {
            maxBounces = readInt(parser);
        } else if (is(word, "bounceSound")) {
            String sound;
            parser.getToken(sound, false);
            // The sound is requested while the definition is being read, and an empty name is left
            // out.
            if (!sound.empty() && gResourceSystem) {
                FileSystem::addDirectoryPrefix("Sounds", sound);
                gResourceSystem->request(sound, bounceSound, 0);
            }
        } else if (is(word, "spin")) {
            // One full turn is 1 in the file and 360 here, so 0.25 is stored as 90.
            spin = readFloat(parser) * 360.0f;
        } else if (is(word, "swipe")) {
            // Only the name is kept; no swipe definition is requested at this point.
            parser.getToken(swipeName, false);
        } else if (is(word, "spawnRateMultWeather")) {
            // Unlike the bare words above, the readFlag() keys take a number, so 0 can turn them
            // off.
            spawnRateMultWeather = readFlag(parser);
        } else if (is(word, "velocityAddWind")) {
            velocityAddWind = readFloat(parser);
        } else if (is(word, "colorFromItemType")) {
            colorFromItemType = readFlag(parser);
        } else if (is(word, "colorFromCovenant")) {
            colorFromCovenant = readFlag(parser);
        } else if (is(word, "hideWhenParentDead")) {
            hideWhenParentDead = readFlag(parser);
        } else if (is(word, "hideWhenParentHidden")) {
            hideWhenParentHidden = readFlag(parser);
        } else if (is(word, "matchRotationToInitialVelocity")) {
            matchRotationToInitialVelocity = readFlag(parser);
        } else if (is(word, "line")) {
            line = true;
            // The tag name is read only from the same line, so a bare "line" can't swallow the key
            // below it.
            parser.getToken(lineTagName, false);
        } else {
            reportUnknown("effects", word, fileName);
        }
        // Runs after known and unknown keys alike. Without it, leftover values on the line would
        // be read as keys.
        skipLine(parser);
    }
    requestEffectShader(texture, additive, shader);
}

Resource* BeamDefinition::create(const String& name, void* data, uint32_t size, int)
{
    return createDefinition<BeamDefinition>(name, data, size);
}

// Works as EffectDefinition::read() does, with one more step after the loop for the sizes that
// depend on another key.
void BeamDefinition::read(TokenParser& parser, const String& fileName)
{
    String word;
    String texture;
    while (parser.getToken(word, true)) {
        if (is(word, "texture"))
            parser.getToken(texture, false);
        else if (is(word, "linked"))
            linked = true;
        else if (is(word, "additive"))
            additive = true;
        else if (is(word, "fade"))
            fade = true;
        else if (is(word, "size"))
            size = readFloat(parser);
        else if (is(word, "maxAge"))
            maxAge = readFloat(parser);
        else if (is(word, "alpha"))
            alpha = readFloat(parser);
        else if (is(word, "color"))
            readColor(parser, color);
        else if (is(word, "length"))
            length = readFloat(parser);
        else if (is(word, "numSegments"))
            numSegments = readInt(parser);
        else if (is(word, "segmentLength"))
            segmentLength = readFloat(parser);
        else if (is(word, "minOffset"))
            minOffset = readFloat(parser);
        else if (is(word, "maxOffset"))
            maxOffset = readFloat(parser);
        else if (is(word, "startSize"))
            startSize = readFloat(parser);
        else if (is(word, "endSize"))
            endSize = readFloat(parser);
        else if (is(word, "changeTime"))
            changeTime = readFloat(parser);
        else if (is(word, "endPointsFromEntity"))
            endPointsFromEntity = readFlag(parser);
        else
            reportUnknown("beam", word, fileName);
        skipLine(parser);
    }
    // A size of -1 stands for one not given and takes the general size: with size 4 and no other
    // sizes set, both ends get 4. This has to follow the loop, since size may come after startSize
    // or endSize in the file.
    if (startSize == -1.0f)
        startSize = size;
    if (endSize == -1.0f)
        endSize = size;
    requestEffectShader(texture, additive, shader);
}

Resource* SwipeDefinition::create(const String& name, void* data, uint32_t size, int)
{
    return createDefinition<SwipeDefinition>(name, data, size);
}

// Takes a smaller set of keys than the other two readers; words such as linked or fade, which they
// accept, are reported as unknown here.
void SwipeDefinition::read(TokenParser& parser, const String& fileName)
{
    String word;
    String texture;
    while (parser.getToken(word, true)) {
        if (is(word, "texture"))
            parser.getToken(texture, false);
        else if (is(word, "additive"))
            additive = true;
        else if (is(word, "maxAge"))
            maxAge = readFloat(parser);
        else if (is(word, "alpha"))
            alpha = readFloat(parser);
        else if (is(word, "color"))
            readColor(parser, color);
        else if (is(word, "updateTime"))
            updateTime = readFloat(parser);
        else
            reportUnknown("swipe", word, fileName);
        skipLine(parser);
    }
    // Requested last, when both the texture and the additive flag are settled.
    requestEffectShader(texture, additive, shader);
}
