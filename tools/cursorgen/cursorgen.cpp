// cursorgen ASSETS: writes the seven mouse cursor images, 32 x 32 RGBA TGA
// files, into ASSETS/Textures/cursors/. Each is drawn from a few shapes with
// a dark outline, so it reads on any ground.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Describes images as inside tests on points and turns them into pixels by asking the test at
// pixel centres. main builds the shapes from triangles, circles and boxes, paint colours and
// outlines them, and writeTga stores the result. Coordinates run right and down from the top left
// throughout, and the pixel rows keep that order into the file.
constexpr int kSize = 32;

struct Rgba {
    uint8_t r, g, b, a;
};

// Inside test for a point of the image, in pixels from the top left.
using Shape = std::function<bool(float x, float y)>;

// The sign of side tells on which side of an edge the point lies. Inside, the three signs agree,
// whichever way round the corners are given; a zero, on an edge, counts as inside. For (5, 10) in
// the arrow's triangle they are -66, -189 and -75, so the point is in.
bool inTriangle(float px, float py, float ax, float ay, float bx, float by, float cx, float cy)
{
    auto side = [](float x1, float y1, float x2, float y2, float x3, float y3) {
        return (x1 - x3) * (y2 - y3) - (x2 - x3) * (y1 - y3);
    };
    const float d1 = side(px, py, ax, ay, bx, by);
    const float d2 = side(px, py, bx, by, cx, cy);
    const float d3 = side(px, py, cx, cy, ax, ay);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

bool inCircle(float x, float y, float cx, float cy, float r)
{
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

bool inBox(float x, float y, float x0, float y0, float x1, float y1)
{
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// The shape filled with the colour, ringed by a one-pixel outline.
std::vector<Rgba> paint(const Shape& shape, Rgba fill)
{
    std::vector<Rgba> pixels(kSize * kSize, Rgba{0, 0, 0, 0});
    // Points off the image count as outside the shape, so border pixels can ask for their
    // neighbours, and a shape reaching past the edge is simply cut there.
    auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < kSize && y < kSize && shape(x + 0.5f, y + 0.5f); };
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (at(x, y)) {
                // A little light from the top left.
                const float shade = 1.0f - 0.25f * (x + y) / (2.0f * kSize);
                // The shade falls from 1 at the top left to about 0.76 at the bottom right: at
                // (16, 16) it is 0.875, and a channel of 200 becomes 175.
                pixels[y * kSize + x] = Rgba{static_cast<uint8_t>(fill.r * shade), static_cast<uint8_t>(fill.g * shade),
                                             static_cast<uint8_t>(fill.b * shade), 255};
            } else if (at(x - 1, y) || at(x + 1, y) || at(x, y - 1) || at(x, y + 1)) {
                // The outline lies outside the shape and needs a neighbour sideways or up and
                // down; touching at a corner is not enough. Holes get an outline too.
                pixels[y * kSize + x] = Rgba{20, 16, 12, 255};
            }
        }
    }
    return pixels;
}

// The header stores the width and height with a high byte of 0, so kSize has to stay below 256.
// Pixels go out as blue, green, red, alpha, the order TGA uses.
bool writeTga(const std::filesystem::path& path, const std::vector<Rgba>& pixels)
{
    FILE* f = std::fopen(path.string().c_str(), "wb");
    if (!f)
        return false;
    // Uncompressed true colour, 32 bits, origin at the top left.
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, kSize, 0, kSize, 0, 32, 0x28};
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
    for (const Rgba& p : pixels) {
        const uint8_t bgra[4] = {p.b, p.g, p.r, p.a};
        ok = ok && std::fwrite(bgra, 1, 4, f) == 4;
    }
    // fclose comes first so that the file is closed even after a failed write; it also reports
    // buffered bytes that could not be flushed.
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: cursorgen ASSETS\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Textures" / "cursors";
    std::error_code error;
    // The error code keeps this from throwing. If the folder is missing afterwards, fopen in
    // writeTga fails and main reports that.
    std::filesystem::create_directories(folder, error);

    // The y - x < 17 test slants the foot of the shaft: its left edge at x = 7 ends at y = 24, its
    // right edge at x = 11 at y = 28.
    const Shape arrow = [](float x, float y) {
        return inTriangle(x, y, 2, 2, 2, 24, 17, 17) || (inBox(x, y, 7, 14, 11, 28) && y - x < 17 && x - y > -19);
    };
    const Shape sword = [](float x, float y) {
        // The sword lies on the diagonal: along is the distance from the top left corner down it,
        // across the distance to either side. The blade's half width goes from about 2.1 at along
        // = 2 to 1.2 at 30.
        const float along = (x + y) / std::sqrt(2.0f);
        const float across = std::fabs(x - y) / std::sqrt(2.0f);
        return (along > 2 && along < 30 && across < 2.2f - along / 30.0f) ||
               (along > 26 && along < 28.5f && across < 7) || (along >= 28.5f && along < 38 && across < 1.5f);
    };
    const Shape bag = [](float x, float y) {
        return inCircle(x, y, 16, 20, 10) || inBox(x, y, 12, 6, 20, 11) || inTriangle(x, y, 9, 4, 23, 4, 16, 9);
    };
    const Shape gear = [](float x, float y) {
        const float angle = std::atan2(y - 16, x - 16);
        // The cosine is positive in eight sectors of 22.5 degrees, which gives eight teeth of
        // radius 13 with gaps of radius 10 between them.
        const float radius = 10 + 3 * (std::cos(angle * 8) > 0 ? 1.0f : 0.0f);
        return inCircle(x, y, 16, 16, radius) && !inCircle(x, y, 16, 16, 4);
    };
    const Shape grab = [](float x, float y) {
        return inCircle(x, y, 16, 19, 9) || inBox(x, y, 8, 8, 11, 18) || inBox(x, y, 13, 6, 16, 18) ||
               inBox(x, y, 18, 7, 21, 18) || inBox(x, y, 23, 10, 26, 19);
    };
    const Shape talk = [](float x, float y) {
        // Dividing by the half axes 13 and 9 turns the ellipse around (16, 13) into a unit circle.
        const float dx = (x - 16) / 13.0f;
        const float dy = (y - 13) / 9.0f;
        return dx * dx + dy * dy <= 1.0f || inTriangle(x, y, 9, 19, 15, 20, 6, 29);
    };
    const Shape hourglass = [](float x, float y) {
        return inBox(x, y, 7, 2, 25, 5) || inBox(x, y, 7, 27, 25, 30) || inTriangle(x, y, 9, 5, 23, 5, 16, 16) ||
               inTriangle(x, y, 16, 16, 9, 27, 23, 27);
    };

    struct Cursor {
        const char* file;
        Shape shape;
        Rgba colour;
    };
    const Cursor cursors[] = {
        {"normalCursor.tga", arrow, {236, 228, 210, 255}},  {"attackCursor.tga", sword, {210, 64, 48, 255}},
        {"lootCursor.tga", bag, {214, 170, 60, 255}},       {"useCursor.tga", gear, {120, 170, 220, 255}},
        {"grabbedCursor.tga", grab, {222, 190, 160, 255}},  {"talkCursor.tga", talk, {240, 240, 232, 255}},
        {"busyCursor.tga", hourglass, {190, 150, 90, 255}},
    };
    // The first failure ends the run; images written before it stay on disk.
    for (const Cursor& c : cursors) {
        if (!writeTga(folder / c.file, paint(c.shape, c.colour))) {
            std::fprintf(stderr, "cursorgen: cannot write %s\n", (folder / c.file).string().c_str());
            return 1;
        }
    }
    return 0;
}
