// Looks at image files for the smoke tests, through the golden-image helper:
//   imagetool size FILE                        prints "width height"
//   imagetool pixel FILE X Y                   prints the channels of the pixel X, Y from the top left
//   imagetool same FILE FILE                   succeeds when both hold the same pixels
//   imagetool golden FILE GOLDEN OUTDIR NAME [CHANNEL [X,Y,W,H ...]]
//                                              succeeds when FILE matches the golden TGA within CHANNEL,
//                                              the rectangles (from the top left) left out, or with
//                                              only:X,Y,W,H those alone compared,
//                                              text:X,Y,W,H that rectangle compared by its white
//                                              text alone (near white made white, the rest black),
//                                              share:S that share of the pixels let off, backdrop:B
//                                              dark pixels let off by up to B more;
//                                              GRIMVALE_UPDATE_GOLDEN=1 and GRIMVALE_KEEP_IMAGES=1 as in the tests
//   imagetool png FILE OUT                     writes the picture as a PNG, for a person to look at
//   imagetool nearest FILE X Y R RRGGBB TOL [AX AY]
//                                              prints "DX DY", the offset from X, Y of the middle of the
//                                              nearest dot within R of it whose channels are each within
//                                              TOL of the colour (foes on the mini map), with AX AY only
//                                              one on that side (DX AX + DY AY >= 0); fails when none is
// FILE is a TGA, PNG or JPEG file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "render/textures/ImageWriters.h"
#include "tests/support/GoldenImage.h"

namespace {

bool load(const char* path, golden::Image& image)
{
    std::string error;
    if (golden::readImage(path, image, error))
        return true;
    std::fprintf(stderr, "imagetool: %s\n", error.c_str());
    return false;
}

// White text over a changing picture (names over the world): inside the
// rectangle a near white pixel becomes white and every other one black, so
// the letters compare alike over any ground (their smoothed edges take some
// of its colour).
void keepWhiteText(golden::Image& image, const golden::Region& region)
{
    constexpr int kNearWhite = 200;
    const int channels = std::min(image.channels, 3);
    for (int y = std::max(region.y, 0); y < std::min(region.y + region.height, image.height); ++y)
        for (int x = std::max(region.x, 0); x < std::min(region.x + region.width, image.width); ++x) {
            uint8_t* p = image.at(x, y);
            bool white = true;
            for (int c = 0; c < channels; ++c)
                white = white && p[c] >= kNearWhite;
            for (int c = 0; c < channels; ++c)
                p[c] = white ? 255 : 0;
        }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    golden::Image image;
    if (command == "size" && argc == 3) {
        if (!load(argv[2], image))
            return 1;
        std::printf("%d %d\n", image.width, image.height);
        return 0;
    }
    if (command == "pixel" && argc == 5) {
        if (!load(argv[2], image))
            return 1;
        const int x = std::atoi(argv[3]);
        const int y = std::atoi(argv[4]);
        if (x < 0 || y < 0 || x >= image.width || y >= image.height)
            return 1;
        for (int c = 0; c < image.channels; ++c)
            std::printf(c ? " %d" : "%d", image.at(x, y)[c]);
        std::printf("\n");
        return 0;
    }
    if (command == "same" && argc == 4) {
        golden::Image other;
        if (!load(argv[2], image) || !load(argv[3], other))
            return 1;
        const golden::Comparison result = golden::compare(image, other, golden::within(0));
        if (!result.same)
            std::fprintf(stderr, "imagetool: %s\n", result.message.c_str());
        return result.same ? 0 : 1;
    }
    if (command == "golden" && argc >= 6) {
        if (!load(argv[2], image))
            return 1;
        golden::Tolerance tolerance = golden::within(argc >= 7 ? std::atoi(argv[6]) : 0);
        for (int i = 7; i < argc; ++i) {
            // share:S lets that share of the pixels differ (figures caught at another step of their walk).
            double share = 0.0;
            // backdrop:B lets dark pixels differ by up to B more (the world seen through a translucent panel).
            int backdrop = 0;
            if (std::sscanf(argv[i], "backdrop:%d", &backdrop) == 1) {
                tolerance = tolerance.throughPanel(backdrop);
                continue;
            }
            if (std::sscanf(argv[i], "share:%lf", &share) == 1) {
                tolerance = tolerance.allowing(share);
                continue;
            }
            golden::Region region;
            // only:X,Y,W,H compares that rectangle alone (with others like it), the rest left out.
            if (std::sscanf(argv[i], "only:%d,%d,%d,%d", &region.x, &region.y, &region.width, &region.height) == 4) {
                tolerance = tolerance.comparing(region);
                continue;
            }
            if (std::sscanf(argv[i], "text:%d,%d,%d,%d", &region.x, &region.y, &region.width, &region.height) == 4) {
                keepWhiteText(image, region);
                tolerance = tolerance.comparing(region);
                continue;
            }
            if (std::sscanf(argv[i], "%d,%d,%d,%d", &region.x, &region.y, &region.width, &region.height) != 4) {
                std::fprintf(stderr, "imagetool: %s is no rectangle X,Y,W,H\n", argv[i]);
                return 2;
            }
            tolerance = tolerance.ignoring(region);
        }
        const ::testing::AssertionResult result =
            golden::matchesGoldenFile(image, argv[3], argv[4], argv[5], tolerance);
        if (!result)
            std::fprintf(stderr, "imagetool: %s\n", result.message());
        return result ? 0 : 1;
    }
    if (command == "png" && argc == 4) {
        if (!load(argv[2], image))
            return 1;
        const golden::Image rgb = golden::withChannels(image, 3);
        // The writer takes the rows bottom-up, as the framebuffer gives them.
        std::vector<uint8_t> bottomUp(rgb.pixels.size());
        const size_t row = static_cast<size_t>(rgb.width) * 3;
        for (int y = 0; y < rgb.height; ++y)
            std::copy_n(rgb.pixels.data() + (rgb.height - 1 - y) * row, row, bottomUp.data() + y * row);
        std::vector<uint8_t> png;
        if (!encodePngImage(bottomUp.data(), rgb.width, rgb.height, png))
            return 1;
        std::ofstream out(argv[3], std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        return out ? 0 : 1;
    }
    if (command == "nearest" && (argc == 8 || argc == 10)) {
        if (!load(argv[2], image) || image.channels < 3)
            return 1;
        const int cx = std::atoi(argv[3]);
        const int cy = std::atoi(argv[4]);
        const int radius = std::atoi(argv[5]);
        const long colour = std::strtol(argv[6], nullptr, 16);
        const int tolerance = std::atoi(argv[7]);
        const int aheadX = argc == 10 ? std::atoi(argv[8]) : 0;
        const int aheadY = argc == 10 ? std::atoi(argv[9]) : 0;
        const int want[3] = {static_cast<int>(colour >> 16 & 0xff), static_cast<int>(colour >> 8 & 0xff),
                             static_cast<int>(colour & 0xff)};
        const auto matches = [&](const uint8_t* p) {
            return std::abs(p[0] - want[0]) <= tolerance && std::abs(p[1] - want[1]) <= tolerance &&
                   std::abs(p[2] - want[2]) <= tolerance;
        };
        const auto roundedQuotient = [](int sum, int count) {
            return static_cast<int>(std::lround(static_cast<double>(sum) / count));
        };
        long best = -1;
        int bestX = 0;
        int bestY = 0;
        for (int y = std::max(cy - radius, 0); y <= std::min(cy + radius, image.height - 1); ++y)
            for (int x = std::max(cx - radius, 0); x <= std::min(cx + radius, image.width - 1); ++x) {
                const long d2 = static_cast<long>(x - cx) * (x - cx) + static_cast<long>(y - cy) * (y - cy);
                if (d2 > static_cast<long>(radius) * radius || (best >= 0 && d2 >= best) ||
                    (x - cx) * aheadX + (y - cy) * aheadY < 0)
                    continue;
                if (matches(image.at(x, y))) {
                    best = d2;
                    bestX = x - cx;
                    bestY = y - cy;
                }
            }
        if (best < 0)
            return 1;
        // The dot's middle, not its nearest edge: the matching pixels around that one.
        int sumX = 0;
        int sumY = 0;
        int count = 0;
        for (int y = std::max(cy + bestY - 3, 0); y <= std::min(cy + bestY + 3, image.height - 1); ++y)
            for (int x = std::max(cx + bestX - 3, 0); x <= std::min(cx + bestX + 3, image.width - 1); ++x)
                if (matches(image.at(x, y))) {
                    sumX += x - cx;
                    sumY += y - cy;
                    ++count;
                }
        std::printf("%d %d\n", roundedQuotient(sumX, count), roundedQuotient(sumY, count));
        return 0;
    }
    std::fprintf(stderr, "usage: imagetool size FILE | pixel FILE X Y | same FILE FILE | "
                         "golden FILE GOLDEN OUTDIR NAME [CHANNEL [X,Y,W,H | only:X,Y,W,H | text:X,Y,W,H | share:S "
                         "| backdrop:B ...]] | png FILE OUT | nearest FILE X Y R RRGGBB TOL [AX AY]\n");
    return 2;
}
