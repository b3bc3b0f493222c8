// The vertex batch: the triangles of one shader's surfaces, appended by the
// geometry builders and drawn through every stage of the shader by
// GraphicsSystem::flushBatch. It lives from one bindShader to the next; a
// flush does not empty it.
#pragma once

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/Math.h"
#include "engine/core/Vector.h"

class EntityBase;
class RenderSurface;
class Shader;

struct TexCoords {
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(TexCoords) == 2 * sizeof(float), "handed to GL as two floats a vertex");

// The input of the vertex-based builders.
struct Vertex {
    Vector3 position;
    float u = 0.0f;
    float v = 0.0f;
    float alpha = 1.0f;
    Color color{1.0f, 1.0f, 1.0f};

    Vertex() = default;
    Vertex(const Vector3& p, float u_, float v_, const Color& c, float a)
        : position(p), u(u_), v(v_), alpha(a), color(c)
    {
    }
};

struct VertexBatch {
    // The stages that can carry an alpha per vertex (blended tiles).
    static constexpr int kStageAlphaArrays = 9;

    VertexBatch()
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                modelRotation.m[r][c] = r == c ? 1.0f : 0.0f;
    }

    // Three per triangle, into the vertex arrays.
    Array<int> indices;
    Array<Vector3> positions;
    // Only when the geometry was asked to keep vertex data.
    Array<Vector3> normals;
    Array<TexCoords> texCoords;
    // A stage's coordinates after its modifiers.
    Array<TexCoords> modifiedTexCoords;
    // What GL draws with.
    Array<PackedRGBAColor> colors;
    // Kept by a stage with saveColors for the later stages.
    Array<Color> savedColors;
    // Colours and alphas the geometry supplies (particles, tiles with a colour, interface quads).
    Array<PackedRGBAColor> codeColors;
    // One byte per vertex for stage k (blended tiles).
    Array<unsigned char> stageAlphas[kStageAlphaArrays];
    Color constantColor{1.0f, 1.0f, 1.0f};
    float constantAlpha = 1.0f;
    // Render space; the transform flag says whether the rotation applies.
    Vector3 modelPosition;
    Matrix3x3 modelRotation;
    bool modelTransform = false;
    // The entity whose model is batched, null for none.
    EntityBase* entity = nullptr;
    // Selects the animation frame of the stages that run on shader time.
    float shaderTime = 0.0f;
    // Only during a flush.
    RenderSurface* surface = nullptr;
    Shader* shader = nullptr;
};
