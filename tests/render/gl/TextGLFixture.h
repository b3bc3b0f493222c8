// Text on the real graphics system over the staged sample assets (the
// sample's fonts and game definitions, BatchGLFixture.h), with fonts of the
// test's own written into the asset folder: a "fnt" file of chosen glyphs and
// a white texture. writeFonts runs before the display's setup, where a test
// replaces the built-in fonts ("Fonts/default.fnt" and the others).
//
//   TEST_F(TextGLTest, Something)
//   {
//       const ResourceHandle& f = font("ab", {{'A', 8, 10}});
//       EXPECT_EQ(graphics->getTextSize(f, String("A")), Vector2(9, 10));
//       ContextHold hold(*graphics);
//       graphics->drawText(f, String("A"), 10, 20, Color(1, 1, 1), false, 1.0f);
//       EXPECT_EQ(quads().size(), 1u);
//   }
#pragma once

#include <list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "render/text/FontResource.h"
#include "tests/render/gl/BatchGLFixture.h"

class TextGLTest : public BatchGLTest {
public:
    struct Glyph {
        int character;
        int width;
        int height;
        // The rectangle in the texture, from its top-left corner.
        float left = 0.0f;
        float top = 0.0f;
        float right = 1.0f;
        float bottom = 1.0f;
    };

protected:
    // One glyph quad of the batch on the 640 x 480 screen.
    struct Quad {
        float x0, y0, x1, y1;
        PackedRGBAColor color;
        // At the top-left and the bottom-right corner.
        float u0, v0, u1, v1;
    };

    void beforeInit() override
    {
        BatchGLTest::beforeInit();
        writeFonts();
    }
    void TearDown() override
    {
        fonts.clear();
        BatchGLTest::TearDown();
    }
    virtual void writeFonts() {}

    // "Fonts/<name>.fnt" mapping each glyph's character to its own record,
    // entry 0 of the given height, and a white "Textures/Fonts/<name>.tga".
    void writeFont(const std::string& name, const std::vector<Glyph>& glyphs, int entry0Height = 10) const
    {
        std::map<int, Glyph> byIndex;
        for (const Glyph& g : glyphs)
            byIndex.emplace(g.character, g);
        std::ostringstream text;
        text << "size 10\ncharIndexes\n{\n";
        for (int c = 0; c < 256; ++c)
            text << (byIndex.count(c) ? c : -1) << (c % 16 == 15 ? "\n" : " ");
        text << "}\ncharData\n{\n";
        for (int c = 0; c < 256; ++c) {
            auto it = byIndex.find(c);
            if (it != byIndex.end())
                text << it->second.left << " " << it->second.top << " " << it->second.right << " " << it->second.bottom
                     << " " << it->second.width << " " << it->second.height << "\n";
            else
                text << "0 0 0 0 0 " << (c == 0 ? entry0Height : 0) << "\n";
        }
        text << "}\n";
        root.write("app/Assets/Fonts/" + name + ".fnt", text.str());
        asset("Textures/Fonts/" + name + ".tga", tgaFile(8, 8, 4, std::vector<uint8_t>(8 * 8 * 4, 255)));
    }
    // A font written now and requested, held for the test.
    const ResourceHandle& font(const std::string& name, const std::vector<Glyph>& glyphs, int entry0Height = 10)
    {
        writeFont(name, glyphs, entry0Height);
        return request(name);
    }
    const ResourceHandle& request(const std::string& name)
    {
        fonts.emplace_back();
        gResourceSystem->request(String(("Fonts/" + name + ".fnt").c_str()), fonts.back());
        return fonts.back();
    }
    FontResource* fontOf(const ResourceHandle& handle)
    {
        return dynamic_cast<FontResource*>(gResourceSystem->get(handle));
    }

    // The batch as glyph quads (what the last drawText added since its last font).
    std::vector<Quad> quads() const
    {
        const VertexBatch& batch = graphics->getBatch();
        std::vector<Quad> out;
        for (size_t i = 0; i + 3 < batch.positions.size(); i += 4) {
            // The quad builder stores the top-left corner first and the bottom-right third.
            const Vector3& a = batch.positions[i];
            const Vector3& c = batch.positions[i + 2];
            out.push_back({a.x * 320.0f + 320.0f, 240.0f - a.y * 240.0f, c.x * 320.0f + 320.0f, 240.0f - c.y * 240.0f,
                           batch.codeColors[i], batch.texCoords[i].u, batch.texCoords[i].v, batch.texCoords[i + 2].u,
                           batch.texCoords[i + 2].v});
        }
        return out;
    }
    static PackedRGBAColor packed(const Color& color, float alpha = 1.0f) { return color.toPackedRGBA(alpha); }

    std::list<ResourceHandle> fonts;
};
