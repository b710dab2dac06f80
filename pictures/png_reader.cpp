#include "pictures/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "pictures/reader_status.h"
#include "pictures/image_loader_limits.h"
#include "list/exception.h"

namespace {
constexpr png_alloc_size_t MaxAncillaryChunkBytes = 8u << 20;

CReaderStatus& status() {
    static CReaderStatus value({
        {PngOk, "PNG_OK"},
        {PngFileIoError, "PNG_FILE_IO_ERROR"},
        {PngNotSupported, "PNG_NOT_SUPPORTED"},
        {PngImageTooLarge, "PNG_IMAGE_TOO_LARGE"},
    }, "unknown or undefined error-code", PngLibraryError);
    return value;
}

// Everything the libpng callbacks touch. Plain data only: the callbacks run inside C frames
// and leave them with longjmp, which must not skip any C++ destructor.
struct SPngSession {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::jmp_buf jump;
    bool armed = false;  // true once `jump` holds a place to return to
    char message[256] = {};
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

// libpng's error routine: keep the message and return to the adapter. Unarmed it returns to
// libpng, which then uses its own jump buffer; that only happens while png_create_read_struct
// builds the structure, since every other call that can fail runs armed.
void HandleLibraryError(png_structp png, png_const_charp text) {
    auto* session = static_cast<SPngSession*>(png_get_error_ptr(png));
    std::snprintf(session->message, sizeof session->message, "%s", text ? text : "");
    if (session->armed) std::longjmp(session->jump, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, size_t count) {
    auto* session = static_cast<SPngSession*>(png_get_io_ptr(png));
    if (count > session->size - session->position) png_error(png, "Read Error");
    std::memcpy(out, session->data + session->position, count);
    session->position += count;
}

struct SPngShape {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    bool transparency = false;  // a tRNS chunk: palette alpha or a colour key
    unsigned channels = 0;
    size_t rowBytes = 0;
};

// The functions that call libpng under a jump buffer hold no C++ objects of their own.
// Each arms the jump buffer for its own libpng calls only and disarms it before returning, so
// no error can ever jump into a function that has already returned.
bool ReadHeader(SPngSession& s, SPngShape& shape) {
    if (setjmp(s.jump)) return s.armed = false;
    s.armed = true;
    png_read_info(s.png, s.info);
    shape.width = png_get_image_width(s.png, s.info);
    shape.height = png_get_image_height(s.png, s.info);
    shape.bitDepth = png_get_bit_depth(s.png, s.info);
    shape.colourType = png_get_color_type(s.png, s.info);
    shape.transparency = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
    s.armed = false;
    return true;
}

bool SetTransformations(SPngSession& s, SPngShape& shape) {
    if (setjmp(s.jump)) return s.armed = false;
    s.armed = true;
    if (shape.bitDepth == 16) png_set_scale_16(s.png);
    if (shape.bitDepth < 8) {
        if (shape.colourType == PNG_COLOR_TYPE_GRAY)
            png_set_expand_gray_1_2_4_to_8(s.png);
        else
            png_set_packing(s.png);  // palette indices, one per byte
    }
    // A colour key becomes an alpha channel; palette alpha goes into the palette table below.
    if (shape.transparency && shape.colourType != PNG_COLOR_TYPE_PALETTE) png_set_tRNS_to_alpha(s.png);
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    shape.channels = png_get_channels(s.png, s.info);
    shape.rowBytes = png_get_rowbytes(s.png, s.info);
    s.armed = false;
    return true;
}

bool ReadRows(SPngSession& s, png_bytepp rows) {
    if (setjmp(s.jump)) return s.armed = false;
    s.armed = true;
    png_read_image(s.png, rows);
    png_read_end(s.png, nullptr);
    s.armed = false;
    return true;
}

class CPngStructures {
public:
    explicit CPngStructures(SPngSession& s) : s(s) {}
    ~CPngStructures() {
        if (s.png) png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, nullptr);
    }

private:
    SPngSession& s;
};

// The buffer's channels: the file's, plus alpha when a transparency chunk gives it.
unsigned ChannelsOf(int colourType, bool transparency) {
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: return transparency ? 2 : 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return transparency ? 4 : 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return transparency ? 4 : 3;  // palette: RGB, with the chunk's alpha RGBA
    }
}

// The palette as 256 entries of `channels` bytes (RGB, or RGBA with the transparency chunk's
// alpha, opaque past its end); indices past the file's palette read as black.
std::vector<uint8_t> PaletteTable(SPngSession& s, unsigned channels) {
    std::vector<uint8_t> table(256 * channels, 0);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(s.png, s.info, &palette, &entries) && palette) {
        for (int i = 0; i < entries && i < 256; ++i) {
            table[size_t(i) * channels + 0] = palette[i].red;
            table[size_t(i) * channels + 1] = palette[i].green;
            table[size_t(i) * channels + 2] = palette[i].blue;
            if (channels == 4) table[size_t(i) * channels + 3] = 255;
        }
    }
    png_bytep alpha = nullptr;
    int alphas = 0;
    if (channels == 4 && png_get_tRNS(s.png, s.info, &alpha, &alphas, nullptr) && alpha)
        for (int i = 0; i < alphas && i < entries && i < 256; ++i) table[size_t(i) * 4 + 3] = alpha[i];
    return table;
}

[[noreturn]] void RaiseLibraryError(const SPngSession& s) {
    status().setLibraryError(s.message);
    throw new CException("pictures/png_reader", "handleError", 17, "critical png-error");
}

bool Fail(int code) { return status().set(code); }
}  // namespace

int PngStatus() { return status().code(); }

bool ReadPngMemory(const uint8_t* bytes, size_t size, CImage& image) {
    status().set(PngOk);
    SPngSession s;
    s.data = bytes;
    s.size = size;
    {
        CPngStructures release(s);
        s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, HandleLibraryError, IgnoreWarning);
        if (!s.png) return Fail(PngCreateFailed);
        s.info = png_create_info_struct(s.png);
        if (!s.info) return Fail(PngCreateFailed);
        png_set_read_fn(s.png, &s, ReadFromMemory);
        // Our own limit decides which sizes are too large, with a status instead of an error.
        png_set_user_limits(s.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
        // Ancillary chunks (text, gamma, colour profiles...) change nothing in the pixels we
        // keep, so libpng skips them unread: a chunk claiming gigabytes is never allocated.
        // The allocation limit covers whatever libpng still buffers.
        png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
        // Transparency is the one ancillary chunk that changes the pixels: it is read.
        static const png_byte transparencyChunk[] = "tRNS";
        png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_AS_DEFAULT, transparencyChunk, 1);
        png_set_chunk_malloc_max(s.png, MaxAncillaryChunkBytes);

        SPngShape shape;
        bool ok = ReadHeader(s, shape);
        if (ok && !PictureFits(shape.width, shape.height, ChannelsOf(shape.colourType, shape.transparency)))
            return Fail(PngImageTooLarge);
        ok = ok && SetTransformations(s, shape);
        if (ok) {
            const bool palette = shape.colourType == PNG_COLOR_TYPE_PALETTE;
            const unsigned channels = ChannelsOf(shape.colourType, shape.transparency);
            if (shape.channels != (palette ? 1u : channels) ||
                shape.rowBytes != size_t(shape.width) * shape.channels)
                return Fail(PngNotSupported);

            // Rows arrive top first; the buffer wants the bottom row first, so row y of the
            // file goes to buffer row height - 1 - y.
            CImage decoded(shape.width, shape.height, uint8_t(channels));
            std::vector<uint8_t> indices(palette ? size_t(shape.width) * shape.height : 0);
            std::vector<png_bytep> rows(shape.height);
            for (png_uint_32 y = 0; y < shape.height; ++y)
                rows[y] = palette ? indices.data() + size_t(y) * shape.width
                                  : decoded.pixel(0, shape.height - 1 - y);
            ok = ReadRows(s, rows.data());
            if (ok) {
                if (palette) {
                    const std::vector<uint8_t> table = PaletteTable(s, channels);
                    for (png_uint_32 y = 0; y < shape.height; ++y)
                        for (png_uint_32 x = 0; x < shape.width; ++x)
                            std::memcpy(decoded.pixel(x, shape.height - 1 - y),
                                        table.data() + size_t(rows[y][x]) * channels, channels);
                }
                decoded.moveInto(image);
                image.normalMap = false;
                return true;
            }
        }
    }
    // The structures are released; only the exception is left to raise.
    RaiseLibraryError(s);
}

bool ReadPng(const std::string& path, CImage& image) {
    return ReadPictureWith(path, image, ReadPngMemory, status(), PngFileIoError);
}

std::string PngErrorText() { return status().text(); }
