/*
 * Saves a picture as a PNG by giving libpng a table of row pointers, last buffer row first.
 * SavePng checks the picture and builds the table, ReplaceFile supplies the sink, and WriteRows
 * drives libpng, whose bytes reach that sink through OnWrite. One SWriteContext carries the jump
 * target, sink and error message between them.
 */
#include "pictures/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "io/replace_file.h"

namespace {

struct SWriteContext {
    std::jmp_buf jump;
    char message[256] = {};
    CFileSink* sink = nullptr;
};

void OnError(png_structp png, png_const_charp message) {
    auto* context = static_cast<SWriteContext*>(png_get_error_ptr(png));
    // Copied before the jump, since the text may lie in a stack frame the jump abandons; longer
    // messages are cut to 255 characters.
    std::snprintf(context->message, sizeof context->message, "%s", message ? message : "png error");
    std::longjmp(context->jump, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// libpng's bytes go to the replacement's temporary; a refused write ends the write through
// libpng's own error path.
void OnWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* context = static_cast<SWriteContext*>(png_get_io_ptr(png));
    if (!context->sink->write(data, length)) png_error(png, "Write Error");
}

void OnFlush(png_structp) {}

// Everything libpng may jump out of lives here and holds no C++ object with a destructor.
bool WriteRows(const CImage& image, png_bytep* rows, SWriteContext& context) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // A later libpng error comes back here with a nonzero value. Both pointers are set before this
    // point and stay unchanged until destroyed, so they still hold after the jump.
    if (!info || setjmp(context.jump)) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    static const int colourTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                      PNG_COLOR_TYPE_RGB_ALPHA};
    png_set_write_fn(png, &context, OnWrite, OnFlush);
    // SavePng admits only 1 to 4 channels, which keeps the index inside the table: 3 channels pick
    // entry 2, RGB.
    png_set_IHDR(png, info, image.width, image.height, 8, colourTypes[image.channels - 1], PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool SavePng(const CImage& image, const std::string& path, std::string& error) {
    if (image.channels < 1 || image.channels > 4 || !image.data || image.width == 0 || image.height == 0 ||
        image.width > 0x7FFFFFFF || image.height > 0x7FFFFFFF) {
        error = "no picture to write";
        return false;
    }
    std::vector<png_bytep> rows(image.height);
    // With height 3, entries 0, 1, 2 point at buffer rows 2, 1, 0.
    for (uint32_t y = 0; y < image.height; ++y) rows[y] = image.pixel(0, image.height - 1 - y);
    SWriteContext context;
    const SReplaceResult written = ReplaceFile(path, [&](CFileSink& sink) {
        context.sink = &sink;
        return WriteRows(image, rows.data(), context);
    });
    if (!written.ok) {
        error = !written.reason.empty() ? written.reason : std::string(context.message);
        return false;
    }
    return true;
}
