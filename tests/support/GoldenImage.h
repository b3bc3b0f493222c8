// What a player sees, held against a golden image: a frame read back from
// the real graphics system, or an image file (a screenshot in any of its
// formats, a TGA a tool wrote), compared with a golden TGA under tests/<library>/golden/.
//
//   golden::Image frame = golden::readBackBuffer(0, 0, 640, 480);
//   EXPECT_TRUE(golden::matchesGolden(frame, "render", "clear_quadrants", golden::within(2)));
//
// Each channel may differ by the tolerance's channel; a share of the pixels
// may differ more (up to shareChannel); regions can be left out. On a failure
// the actual image and a difference image (red where a pixel is beyond the
// tolerance, the actual darkened elsewhere, blue where left out) are written
// to <build>/golden/<library>/<name>.actual.tga and .diff.tga; with
// GRIMVALE_KEEP_IMAGES=1 always. GRIMVALE_UPDATE_GOLDEN=1 writes the actual
// image as the golden instead of comparing (review the change before
// committing it). A missing golden fails and says how to make it.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/textures/TgaImage.h"

namespace golden {

// Pixels R, G, B(, A), rows top-down: as a viewer shows the picture.
struct Image {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<uint8_t> pixels;

    const uint8_t* at(int x, int y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * channels; }
    uint8_t* at(int x, int y) { return pixels.data() + (static_cast<size_t>(y) * width + x) * channels; }
    bool empty() const { return width <= 0 || height <= 0; }
};

// A rectangle of the top-down picture.
struct Region {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// Built up in a chain: golden::within(2).allowing(0.01, 40).ignoring({0, 0, 16, 16}).
struct Tolerance {
    int channel = 0;
    double share = 0.0;
    int shareChannel = 255;
    std::vector<Region> ignore;
    // When any is given, only the pixels inside them are compared.
    std::vector<Region> only;
    // What shows through a translucent panel: a golden pixel may differ by up to this much
    // more the darker it is (all of it at black, none at full brightness), so the world
    // behind the panel may change while the texts and pictures drawn over it may not.
    int backdrop = 0;

    // That share of the pixels may differ by up to mostBy.
    Tolerance allowing(double pixelShare, int mostBy = 255) const
    {
        Tolerance t = *this;
        t.share = pixelShare;
        t.shareChannel = mostBy;
        return t;
    }
    Tolerance ignoring(const Region& region) const
    {
        Tolerance t = *this;
        t.ignore.push_back(region);
        return t;
    }
    Tolerance comparing(const Region& region) const
    {
        Tolerance t = *this;
        t.only.push_back(region);
        return t;
    }
    Tolerance throughPanel(int mostBy) const
    {
        Tolerance t = *this;
        t.backdrop = mostBy;
        return t;
    }
};

// Every channel of every pixel within perChannel of the golden.
inline Tolerance within(int perChannel)
{
    Tolerance t;
    t.channel = perChannel;
    return t;
}

// Rows in memory, the first one the top (or, with bottomUp, the bottom) of the picture.
inline Image fromRows(const uint8_t* pixels, int width, int height, int channels, bool bottomUp)
{
    Image image;
    image.width = width;
    image.height = height;
    image.channels = channels;
    const size_t row = static_cast<size_t>(width) * channels;
    image.pixels.resize(row * height);
    for (int y = 0; y < height; ++y) {
        const int source = bottomUp ? height - 1 - y : y;
        std::memcpy(image.pixels.data() + y * row, pixels + source * row, row);
    }
    return image;
}

inline Image withChannels(const Image& image, int channels)
{
    if (image.channels == channels)
        return image;
    Image out;
    out.width = image.width;
    out.height = image.height;
    out.channels = channels;
    out.pixels.resize(static_cast<size_t>(image.width) * image.height * channels);
    for (size_t i = 0; i < static_cast<size_t>(image.width) * image.height; ++i)
        for (int c = 0; c < channels; ++c)
            out.pixels[i * channels + c] = c < image.channels ? image.pixels[i * image.channels + c] : 255;
    return out;
}

// The current context's back buffer (GL's rows run bottom-up).
inline Image readBackBuffer(int x, int y, int width, int height)
{
    std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 3);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    return fromRows(rows.data(), width, height, 3, true);
}

namespace detail {

inline bool readBytes(const std::string& path, std::vector<char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

struct PngSource {
    const std::vector<char>* bytes;
    size_t at;
};

inline void pngRead(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->at + length > source->bytes->size())
        png_error(png, "truncated");
    std::memcpy(out, source->bytes->data() + source->at, length);
    source->at += length;
}

// The long jump of a libpng error lands here, where no C++ object lives.
inline bool readPngRows(png_structp png, png_infop info, PngSource* source, Image* out, std::vector<png_bytep>* rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, source, &pngRead);
    png_read_info(png, info);
    png_set_strip_16(png);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    out->width = static_cast<int>(png_get_image_width(png, info));
    out->height = static_cast<int>(png_get_image_height(png, info));
    out->channels = png_get_channels(png, info);
    out->pixels.assign(static_cast<size_t>(out->width) * out->height * out->channels, 0);
    rows->resize(static_cast<size_t>(out->height));
    for (int y = 0; y < out->height; ++y)
        (*rows)[y] = out->pixels.data() + static_cast<size_t>(y) * out->width * out->channels;
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    return true;
}

inline bool decodePng(const std::vector<char>& bytes, Image& out, std::string& error)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "libpng did not start";
        return false;
    }
    PngSource source{&bytes, 0};
    std::vector<png_bytep> rows;
    const bool ok = readPngRows(png, info, &source, &out, &rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        out = Image();
        error = "not a PNG file libpng can read";
    }
    return ok;
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

inline void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// As readPngRows: the long jump lands where no C++ object lives.
inline bool readJpegRows(jpeg_decompress_struct* info, JpegError* error, const std::vector<char>* bytes, Image* out)
{
    info->err = jpeg_std_error(&error->manager);
    error->manager.error_exit = &jpegFail;
    if (setjmp(error->jump)) {
        jpeg_destroy_decompress(info);
        return false;
    }
    jpeg_create_decompress(info);
    jpeg_mem_src(info, reinterpret_cast<const unsigned char*>(bytes->data()),
                 static_cast<unsigned long>(bytes->size()));
    jpeg_read_header(info, TRUE);
    info->out_color_space = JCS_RGB;
    jpeg_start_decompress(info);
    out->width = static_cast<int>(info->output_width);
    out->height = static_cast<int>(info->output_height);
    out->channels = 3;
    out->pixels.assign(static_cast<size_t>(out->width) * out->height * 3, 0);
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = out->pixels.data() + static_cast<size_t>(info->output_scanline) * out->width * 3;
        jpeg_read_scanlines(info, &row, 1);
    }
    jpeg_finish_decompress(info);
    jpeg_destroy_decompress(info);
    return true;
}

inline bool decodeJpeg(const std::vector<char>& bytes, Image& out, std::string& error)
{
    jpeg_decompress_struct info{};
    JpegError failure{};
    if (readJpegRows(&info, &failure, &bytes, &out))
        return true;
    out = Image();
    error = "not a JPEG file libjpeg can read";
    return false;
}

inline bool envSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value && std::strcmp(value, "0") != 0;
}

} // namespace detail

// A TGA (uncompressed, 24 or 32 bits, either origin), PNG or JPEG file.
inline bool readImage(const std::string& path, Image& out, std::string& error)
{
    out = Image();
    std::vector<char> bytes;
    if (!detail::readBytes(path, bytes)) {
        error = "cannot read " + path;
        return false;
    }
    static const char kPngSignature[] = "\x89PNG";
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), kPngSignature, 4) == 0)
        return detail::decodePng(bytes, out, error);
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xD8)
        return detail::decodeJpeg(bytes, out, error);
    TgaImage tga;
    if (!readTgaImage(tga, std::move(bytes))) {
        error = path + ": " + std::string(tga.error.c_str());
        return false;
    }
    const int channels = tga.getBytesPerPixel();
    // The file holds B, G, R(, A).
    std::vector<uint8_t> rgb(tga.pixels, tga.pixels + static_cast<size_t>(tga.getWidth()) * tga.getHeight() * channels);
    for (size_t i = 0; i < rgb.size(); i += channels)
        std::swap(rgb[i], rgb[i + 2]);
    out = fromRows(rgb.data(), tga.getWidth(), tga.getHeight(), channels, !tga.header.isTopDown());
    return true;
}

// A bottom-up TGA of the picture (the form every TGA of the program takes).
inline bool writeImage(const std::string& path, const Image& image)
{
    std::vector<uint8_t> bottomUp(image.pixels.size());
    const size_t row = static_cast<size_t>(image.width) * image.channels;
    for (int y = 0; y < image.height; ++y)
        std::memcpy(bottomUp.data() + y * row, image.pixels.data() + (image.height - 1 - y) * row, row);
    std::vector<uint8_t> file;
    encodeTga(bottomUp.data(), image.width, image.height, image.channels, file);
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

struct Comparison {
    bool same = false;
    std::string message;
    Image difference;
};

inline Comparison compare(const Image& actualIn, const Image& expectedIn, const Tolerance& tolerance)
{
    Comparison result;
    if (actualIn.width != expectedIn.width || actualIn.height != expectedIn.height) {
        result.message = "the image is " + std::to_string(actualIn.width) + " x " + std::to_string(actualIn.height) +
                         ", the golden " + std::to_string(expectedIn.width) + " x " + std::to_string(expectedIn.height);
        return result;
    }
    const int channels = std::max(actualIn.channels, expectedIn.channels);
    const Image actual = withChannels(actualIn, channels);
    const Image expected = withChannels(expectedIn, channels);
    Image& diff = result.difference;
    diff.width = actual.width;
    diff.height = actual.height;
    diff.channels = 3;
    diff.pixels.assign(static_cast<size_t>(diff.width) * diff.height * 3, 0);
    long over = 0;
    long beyondShare = 0;
    long counted = 0;
    int worst = 0;
    int worstX = -1;
    int worstY = -1;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            uint8_t* d = diff.at(x, y);
            const auto inside = [&](const Region& r) { return r.contains(x, y); };
            const bool ignored =
                std::any_of(tolerance.ignore.begin(), tolerance.ignore.end(), inside) ||
                (!tolerance.only.empty() && std::none_of(tolerance.only.begin(), tolerance.only.end(), inside));
            if (ignored) {
                d[2] = 96;
                continue;
            }
            ++counted;
            int most = 0;
            int bright = 0;
            for (int c = 0; c < channels; ++c) {
                most = std::max(most, std::abs(actual.at(x, y)[c] - expected.at(x, y)[c]));
                bright = std::max(bright, static_cast<int>(expected.at(x, y)[std::min(c, 2)]));
            }
            // Only what exceeds the backdrop's allowance counts.
            most = std::max(0, most - tolerance.backdrop * (255 - bright) / 255);
            if (most > worst) {
                worst = most;
                worstX = x;
                worstY = y;
            }
            if (most > tolerance.channel) {
                ++over;
                if (most > tolerance.shareChannel)
                    ++beyondShare;
                d[0] = 255;
            } else {
                for (int c = 0; c < 3; ++c)
                    d[c] = static_cast<uint8_t>(actual.at(x, y)[std::min(c, channels - 1)] / 4);
            }
        }
    }
    const long allowed = static_cast<long>(tolerance.share * static_cast<double>(counted));
    result.same = beyondShare == 0 && over <= allowed;
    if (!result.same) {
        result.message = std::to_string(over) + " of " + std::to_string(counted) + " pixels differ by more than " +
                         std::to_string(tolerance.channel) +
                         (tolerance.backdrop ? " past the backdrop's " + std::to_string(tolerance.backdrop) : "") +
                         " (" + std::to_string(allowed) + " allowed), the most by " + std::to_string(worst) + " at (" +
                         std::to_string(worstX) + ", " + std::to_string(worstY) + ")";
        if (worstX >= 0) {
            auto show = [&](const Image& image) {
                std::string text = "(";
                for (int c = 0; c < image.channels; ++c)
                    text += (c ? ", " : "") + std::to_string(image.at(worstX, worstY)[c]);
                return text + ")";
            };
            result.message += ": " + show(actual) + " where the golden has " + show(expected);
        }
    }
    return result;
}

// The golden at goldenPath; the actual and difference images go to outDir.
inline ::testing::AssertionResult matchesGoldenFile(const Image& actual, const std::string& goldenPath,
                                                    const std::string& outDir, const std::string& name,
                                                    const Tolerance& tolerance = {})
{
    if (detail::envSet("GRIMVALE_UPDATE_GOLDEN")) {
        if (!writeImage(goldenPath, actual))
            return ::testing::AssertionFailure() << "could not write the golden " << goldenPath;
        std::fprintf(stderr, "golden: wrote %s\n", goldenPath.c_str());
        return ::testing::AssertionSuccess();
    }
    const std::string actualPath = outDir + "/" + name + ".actual.tga";
    const std::string diffPath = outDir + "/" + name + ".diff.tga";
    Image expected;
    std::string error;
    if (!readImage(goldenPath, expected, error)) {
        writeImage(actualPath, actual);
        return ::testing::AssertionFailure()
               << "no golden image " << goldenPath << " (" << error << "); the actual image is " << actualPath
               << ", GRIMVALE_UPDATE_GOLDEN=1 makes it the golden";
    }
    Comparison result = compare(actual, expected, tolerance);
    if (!result.same || detail::envSet("GRIMVALE_KEEP_IMAGES")) {
        writeImage(actualPath, actual);
        if (!result.difference.empty())
            writeImage(diffPath, result.difference);
    }
    if (result.same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " against " << goldenPath << ": " << result.message << "; see "
                                         << actualPath << " and " << diffPath;
}

#if defined(GRIMVALE_SOURCE_DIR) && defined(GRIMVALE_BINARY_DIR)
// tests/<library>/golden/<name>.tga of the source tree.
inline std::string goldenPath(const std::string& library, const std::string& name)
{
    return std::string(GRIMVALE_SOURCE_DIR) + "/tests/" + library + "/golden/" + name + ".tga";
}

inline ::testing::AssertionResult matchesGolden(const Image& actual, const std::string& library,
                                                const std::string& name, const Tolerance& tolerance = {})
{
    return matchesGoldenFile(actual, goldenPath(library, name), std::string(GRIMVALE_BINARY_DIR) + "/golden/" + library,
                             name, tolerance);
}
#endif

} // namespace golden
