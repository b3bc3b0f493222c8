// Our DXT decoder against the driver's: blocks handed to glCompressedTexImage2D
// and read back agree with TextureCtx::decompress within what the driver's bit
// replication of 5:6:5 adds (ours leaves the low bits 0) and its own rounding
// of the interpolated alphas.
#include "tests/render/gl/RenderGLFixture.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <random>

#include "render/textures/TextureCtx.h"

namespace {

class CompressedUploadTest : public RenderGLTest {};

// Stores the value lowest byte first whatever the host's byte order, so 32 becomes 20 00 00 00 in
// hex. The vector must already reach at + 4 bytes, because indexing does not grow it.
void setWord(std::vector<uint8_t>& file, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST_F(CompressedUploadTest, TheDriverDecodesOurBlocksAsWeDo)
{
    openDisplay(64, 64);
    ASSERT_TRUE(graphics->hasExtension("GL_EXT_texture_compression_s3tc", false));
    struct Case {
        const char* name;
        uint32_t fourCC;
        // The two DXT1 rows share one fourCC, so this count in the header is what tells our
        // decoder to give three channels or four.
        int bytesPerPixel;
        GLenum glFormat;
        int blockBytes;
    };
    const Case cases[] = {
        {"DXT1 RGB", TextureCtx::kFourCCDxt1, 3, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 8},
        {"DXT1 RGBA", TextureCtx::kFourCCDxt1, 4, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8},
        {"DXT3", TextureCtx::kFourCCDxt3, 4, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16},
        {"DXT5", TextureCtx::kFourCCDxt5, 4, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16},
    };
    // 32 x 16, one level, of random blocks: every bit pattern is a block, both colour orders
    // and both DXT5 alpha modes among them. Then our own encoder's blocks of a gradient.
    const int w = 32, h = 16;
    // A fixed seed, and a generator whose sequence the standard fixes, give the same blocks on
    // every run.
    std::mt19937 random(59);
    ContextHold hold(*graphics);
    for (const Case& c : cases) {
        for (int source = 0; source < 2; ++source) {
            // A header of five words: height before width, bytes per pixel, a 1 and the fourCC.
            // The blocks follow from byte 20.
            std::vector<uint8_t> file(20, 0);
            setWord(file, 0, h);
            setWord(file, 4, w);
            setWord(file, 8, static_cast<uint32_t>(c.bytesPerPixel));
            setWord(file, 12, 1);
            setWord(file, 16, c.fourCC);
            if (source == 0) {
                // 8 x 4 blocks, so 256 bytes at 8 a block and 512 at 16.
                for (int i = 0; i < (w / 4) * (h / 4) * c.blockBytes; ++i)
                    file.push_back(static_cast<uint8_t>(random()));
            } else {
                std::vector<uint8_t> pixels;
                // The sum runs past 255 and wraps in the cast: x = 31, y = 15, k = 0 gives 248 +
                // 75 = 323, stored as 67. So the gradient also has hard steps for the encoder to
                // meet.
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        for (int k = 0; k < c.bytesPerPixel; ++k)
                            pixels.push_back(static_cast<uint8_t>(x * 8 + y * (k + 1) * 5));
                TextureCtx encoder;
                encoder.setFormat(TextureCtx::formatFromFourCC(c.fourCC));
                encoder.compressLevel(pixels.data(), w, h, c.bytesPerPixel, file);
            }
            TextureCtx ours;
            ASSERT_TRUE(ours.loadFromMemory(std::vector<char>(file.begin(), file.end()))) << ours.getError();

            GLuint texture = 0;
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D, texture);
            // The driver gets the blocks without our header. GL rejects a size that does not match
            // the format and the 32 x 16 extent exactly, which the error check below would show.
            glCompressedTexImage2D(GL_TEXTURE_2D, 0, c.glFormat, w, h, 0, static_cast<GLsizei>(file.size() - 20),
                                   file.data() + 20);
            ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.name;
            std::vector<uint8_t> driver(static_cast<size_t>(w) * h * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, driver.data());
            glDeleteTextures(1, &texture);

            const int bpp = ours.getBytesPerPixel();
            int worstColor = 0, worstAlpha = 0;
            // The driver's copy has four bytes a pixel in each case and ours has bpp, hence the
            // two strides. With bpp 3 there is no alpha to compare and worstAlpha stays 0.
            for (int i = 0; i < w * h; ++i) {
                for (int k = 0; k < 3; ++k)
                    worstColor = std::max(worstColor, std::abs(driver[i * 4 + k] - ours.getPixels()[i * bpp + k]));
                if (bpp == 4)
                    worstAlpha = std::max(worstAlpha, std::abs(driver[i * 4 + 3] - ours.getPixels()[i * bpp + 3]));
            }
            // The top 5-bit value 31 is 248 with its low bits 0 and 255 when replicated, 7 apart;
            // the 6-bit green differs by at most 3. That leaves 1 for the rounding of interpolated
            // colours.
            EXPECT_LE(worstColor, 8) << c.name << (source ? " (our encoder)" : " (random blocks)");
            EXPECT_LE(worstAlpha, 2) << c.name << (source ? " (our encoder)" : " (random blocks)");
        }
    }
}

} // namespace
