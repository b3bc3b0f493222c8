// The staged cursor images: one 32 x 32 true-colour TGA with alpha per kind.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(CursorContentTest, EveryCursorKindHasItsImage)
{
    for (const char* name : {"normal", "attack", "loot", "use", "grabbed", "talk", "busy"}) {
        const std::string path =
            std::string(GRIMVALE_STAGE_DIR) + "/Grimvale/Assets/Textures/cursors/" + name + "Cursor.tga";
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr) << path;
        unsigned char header[18] = {};
        ASSERT_EQ(std::fread(header, 1, sizeof header, f), sizeof header);
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fclose(f);
        EXPECT_EQ(header[2], 2) << name;
        // The size is stored low byte first, and << binds tighter than |: 32 and 0 give 32 | 0 <<
        // 8 = 32.
        EXPECT_EQ(header[12] | header[13] << 8, 32) << name;
        EXPECT_EQ(header[14] | header[15] << 8, 32) << name;
        EXPECT_EQ(header[16], 32) << name;
        // The 18-byte header and 32 * 32 * 4 = 4096 bytes of pixels make 4114, which leaves no
        // room for an image id, a colour map or a footer.
        EXPECT_EQ(size, 18 + 32 * 32 * 4) << name;
    }
}

} // namespace
