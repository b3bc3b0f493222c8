// The surface queue's keys: the two layouts by alpha, the translucent
// opaque moved behind the transparent surfaces, the fields cut to their
// bits, and the order they sort in.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/RenderSurface.h"
#include "render/shaders/defs/ShaderDefinition.h"

namespace {

// Checks the 32-bit number by which surfaces are ordered for drawing, first field by field and
// then through std::sort. setSortKey fills both the key and the effective sort type, and
// RenderSurfaceSortCompare orders surfaces afterwards. The surface here draws nothing, because the
// tests look at the key alone.
class PlainSurface : public RenderSurface {
public:
    void draw(bool) override {}
};

TEST(RenderSurfaceKeyTest, AlphaOneKeysSortByTypeThenShaderThenOrder)
{
    struct Case {
        const char* what;
        int sortType, shaderId, order;
        float alpha;
        int pass;
        uint32_t key;
        int effective;
    };
    // At alpha 1 the key is type << 29, shader << 12, order in the low 12 bits; below 1 it is type
    // << 29, order << 17, pass << 15, shader. An order of -1 is cut to 0xFFF, so it sorts last
    // within its shader, and 4096 is cut to 0. Shader id 0x8001 loses its top bit and becomes 1.
    const Case cases[] = {
        {"a tile", kSortOpaque, 5, -1, 1.0f, 0, 5u << 12 | 0xFFFu, kSortOpaque},
        {"an additive tile", kSortAdditive, 0x7FFF, -1, 1.0f, 0, 4u << 29 | 0x7FFFu << 12 | 0xFFFu, kSortAdditive},
        {"a model instance", kSortOpaque, 3, 7, 1.0f, 0, 3u << 12 | 7u, kSortOpaque},
        {"the 4097th instance wraps to 0", kSortOpaque, 3, 4096, 1.0f, 0, 3u << 12, kSortOpaque},
        {"a shader id past 15 bits", kSortTransparent, 0x8001, 0, 1.0f, 0, 2u << 29 | 1u << 12, kSortTransparent},
        {"translucent opaque becomes advanced transparent", kSortOpaque, 9, 2, 0.5f, 1,
         3u << 29 | 2u << 17 | 1u << 15 | 9u, kSortAdvancedTransparent},
        {"translucent, blended pass", kSortOpaque, 9, 2, 0.5f, 2, 3u << 29 | 2u << 17 | 2u << 15 | 9u,
         kSortAdvancedTransparent},
        {"translucent additive keeps its type", kSortAdditive, 9, 2, 0.99f, 2, 4u << 29 | 2u << 17 | 2u << 15 | 9u,
         kSortAdditive},
    };
    for (const Case& c : cases) {
        PlainSurface s;
        s.setSortKey(c.sortType, c.shaderId, c.order, c.alpha, c.pass);
        EXPECT_EQ(s.key, c.key) << c.what;
        EXPECT_EQ(s.effectiveSortType, c.effective) << c.what;
    }
}

TEST(RenderSurfaceKeyTest, DepthPassesSortBeforeBlendedAndOpaqueBeforeTranslucent)
{
    PlainSurface translucentBlend, translucentDepth, opaqueLateShader, transparent;
    translucentBlend.setSortKey(kSortOpaque, 1, 0, 0.5f, 2);
    translucentDepth.setSortKey(kSortOpaque, 1, 0, 0.5f, 1);
    opaqueLateShader.setSortKey(kSortOpaque, 0x7FFF, 0, 1.0f, 0);
    transparent.setSortKey(kSortTransparent, 1, -1, 1.0f, 0);
    // The list starts out of order. The top three bits decide first: 0 for opaque, 2 for
    // transparent, 3 for both translucent ones, which then differ in pass, 1 before 2.
    std::vector<RenderSurface*> list = {&translucentBlend, &transparent, &translucentDepth, &opaqueLateShader};
    std::sort(list.begin(), list.end(), RenderSurfaceSortCompare);
    EXPECT_EQ(list,
              (std::vector<RenderSurface*>{&opaqueLateShader, &transparent, &translucentDepth, &translucentBlend}));
    // std::sort needs a strict order: a comparison that held for a surface and itself would make
    // the sort undefined.
    EXPECT_FALSE(RenderSurfaceSortCompare(&transparent, &transparent));
}

} // namespace
