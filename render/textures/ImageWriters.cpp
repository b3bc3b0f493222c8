/*
 * Turns a bottom-up RGB picture into JPEG or PNG bytes in memory, then hands the finished bytes to
 * the file system in one call. For each format an outer function owns the vectors and an inner one
 * makes the library calls that can fail. A library error is reported in a handler that jumps back
 * into the inner function, which returns false, so the outer one still runs its own cleanup. Both
 * encoders empty the output first and leave it empty on failure, so the write step runs only for a
 * complete image.
 */
#include "render/textures/ImageWriters.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>

#include "engine/core/Report.h"
#include "engine/files/FileSystem.h"

namespace {

// ---------------------------------------------------------------- JPEG

// The library's default handler ends the process; this one goes back to the encoder.
struct JpegError {
    // Must stay the first member: the library knows only this address, and jpegErrorExit casts it
    // back to the whole JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr info)
{
    auto* error = reinterpret_cast<JpegError*>(info->err);
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    reportError("Couldn't encode the JPEG image: %s\n", text);
    // The library expects error_exit not to return. The jump resumes at the setjmp in runJpeg,
    // which then takes its failure branch.
    std::longjmp(error->jump, 1);
}

// Swallows the library's warnings and trace messages; encoding goes on after them.
void jpegQuiet(j_common_ptr, int) {}

// No C++ object lives in this frame: a long jump out of the library skips nothing.
bool runJpeg(jpeg_compress_struct* info, JpegError* error, const uint8_t* pixels, int width, int height,
             unsigned char** buffer, unsigned long* size)
{
    info->err = jpeg_std_error(&error->manager);
    error->manager.error_exit = &jpegErrorExit;
    error->manager.emit_message = &jpegQuiet;
    // Set before the first call that can fail. The caller zeroed info, so destroying it works even
    // when jpeg_create_compress itself fails.
    if (setjmp(error->jump)) {
        jpeg_destroy_compress(info);
        return false;
    }
    jpeg_create_compress(info);
    jpeg_mem_dest(info, buffer, size);
    info->image_width = static_cast<JDIMENSION>(width);
    info->image_height = static_cast<JDIMENSION>(height);
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. The quality comes afterwards,
    // because jpeg_set_defaults installs its own tables.
    jpeg_set_defaults(info);
    jpeg_set_quality(info, 75, TRUE);
    jpeg_start_compress(info, TRUE);
    const size_t stride = static_cast<size_t>(width) * 3;
    while (info->next_scanline < info->image_height) {
        // The first row in memory is the bottom of the picture.
        JSAMPROW row = const_cast<JSAMPROW>(pixels + (height - 1 - static_cast<int>(info->next_scanline)) * stride);
        // Each call advances next_scanline, which ends the loop. With height 4, file rows 0 to 3
        // come from memory rows 3, 2, 1 and 0.
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    jpeg_destroy_compress(info);
    return true;
}

// ---------------------------------------------------------------- PNG

struct PngOutput {
    std::vector<uint8_t>* bytes;
    std::jmp_buf jump;
};

// libpng delivers the file in order and in pieces, so appending each piece builds it whole.
void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* output = static_cast<PngOutput*>(png_get_io_ptr(png));
    output->bytes->insert(output->bytes->end(), data, data + length);
}

void pngFlush(png_structp) {}

void pngError(png_structp png, png_const_charp message)
{
    reportError("Couldn't encode the PNG image: %s\n", message);
    // The error pointer and the write pointer lead to the same PngOutput: one is given at
    // creation, the other in runPng.
    auto* output = static_cast<PngOutput*>(png_get_error_ptr(png));
    std::longjmp(output->jump, 1);
}

void pngWarning(png_structp, png_const_charp) {}

bool runPng(png_structp png, png_infop info, PngOutput* output, png_bytep* rows, int width, int height)
{
    // Leaves png and info alive on failure; encodePngImage destroys them on both paths.
    if (setjmp(output->jump))
        return false;
    png_set_write_fn(png, output, &pngWrite, &pngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_8 bits{};
    bits.red = 8;
    bits.green = 8;
    bits.blue = 8;
    png_set_sBIT(png, info, &bits);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

bool validSize(int width, int height) { return width > 0 && height > 0; }

bool writeUserFile(const String& fileName, const std::vector<uint8_t>& bytes)
{
    if (!gFileSystem)
        return false;
    return gFileSystem->writeFileAtomic(fileName, kDirUser, bytes.data(), static_cast<int>(bytes.size()));
}

} // namespace

bool encodeJpegImage(const uint8_t* pixels, int width, int height, std::vector<uint8_t>& out)
{
    out.clear();
    if (!pixels || !validSize(width, height))
        return false;
    jpeg_compress_struct info{};
    JpegError error{};
    // Given a null buffer, jpeg_mem_dest allocates one with malloc, hence free and not delete
    // below.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = runJpeg(&info, &error, pixels, width, height, &buffer, &size);
    if (ok && buffer)
        out.assign(buffer, buffer + size);
    std::free(buffer);
    return ok && !out.empty();
}

bool encodePngImage(const uint8_t* pixels, int width, int height, std::vector<uint8_t>& out)
{
    out.clear();
    if (!pixels || !validSize(width, height))
        return false;
    PngOutput output{&out, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, &pngError, &pngWarning);
    if (!png) {
        reportError("Couldn't encode the PNG image: the library did not start\n");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // The row table lives here and not in runPng, so a jump out of the library never passes over
    // its destructor.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    const size_t stride = static_cast<size_t>(width) * 3;
    // Row n of the file is memory row height - 1 - n.
    for (int n = 0; n < height; ++n)
        rows[static_cast<size_t>(n)] = const_cast<png_bytep>(pixels + (height - 1 - n) * stride);
    const bool ok = info && runPng(png, info, &output, rows.data(), width, height);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    // A failure partway may already have appended bytes.
    if (!ok)
        out.clear();
    return ok;
}

bool writeJpegImage(const uint8_t* pixels, int width, int height, const String& fileName)
{
    std::vector<uint8_t> bytes;
    return encodeJpegImage(pixels, width, height, bytes) && writeUserFile(fileName, bytes);
}

bool writePngImage(const uint8_t* pixels, int width, int height, const String& fileName)
{
    std::vector<uint8_t> bytes;
    return encodePngImage(pixels, width, height, bytes) && writeUserFile(fileName, bytes);
}
