/*
 * Decodes a JPEG held in memory into a three-channel picture through libjpeg. ReadJpegMemory owns
 * the session; Decode has ReadHeader choose the colours, checks the size, allocates, then has
 * ReadScanlines fill the picture. Library errors and the scan limit leave by longjmp, so
 * ReadHeader and ReadScanlines each set their own return point, while objects with destructors
 * live in Decode. The outcome goes into one status shared by all calls.
 */
#include "pictures/jpeg_reader.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "pictures/reader_status.h"
#include "pictures/image_loader_limits.h"

namespace {
CReaderStatus& status() {
    static CReaderStatus value({
        {JpegOk, "JPEG_OK"},
        {JpegFileIoError, "JPEG_FILE_IO_ERROR"},
        {JpegDataError, "JPEG_DATA_ERROR"},
        {JpegNotSupported, "JPEG_NOT_SUPPORTED"},
        {JpegImageTooLarge, "JPEG_IMAGE_TOO_LARGE"},
    }, "unknown or undefined error-code", JpegLibraryError);
    return value;
}

// Everything libjpeg's callbacks touch. Plain data only: the callbacks leave libjpeg's C frames
// with longjmp, which must not skip any C++ destructor.
struct SJpegSession {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    bool tooManyScans = false;
    char message[JMSG_LENGTH_MAX] = "";  // the library's formatted message of its error
};

// Works only while cinfo->err points at the session's own `errors`, as Decode sets it.
SJpegSession& SessionOf(j_common_ptr cinfo) {
    // The error manager is a member of the session; find the session from it.
    auto* errors = reinterpret_cast<char*>(cinfo->err);
    return *reinterpret_cast<SJpegSession*>(errors - offsetof(SJpegSession, errors));
}

// libjpeg requires that its error exit does not return. The message is formatted first, while the
// decompression object still exists.
void ExitOnError(j_common_ptr cinfo) {
    SJpegSession& s = SessionOf(cinfo);
    (*cinfo->err->format_message)(cinfo, s.message);
    std::longjmp(s.jump, 1);
}

void IgnoreMessage(j_common_ptr) {}

// A progress monitor has no return value to stop libjpeg with, so it jumps too. The flag lets
// Decode tell this stop, at scan 1001, from a library error.
void LimitScans(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > MaxJpegScans) {
        SJpegSession& s = SessionOf(cinfo);
        s.tooManyScans = true;
        std::longjmp(s.jump, 1);
    }
}

enum class EColours { Grey, Rgb, Cmyk, Unsupported };

// Reads the headers and chooses the output colour space. No C++ objects here: see SJpegSession.
bool ReadHeader(SJpegSession& s, const uint8_t* bytes, size_t size, EColours& colours) {
    if (setjmp(s.jump)) return false;
    jpeg_create_decompress(&s.cinfo);
    // Must follow jpeg_create_decompress, which clears the structure except for a few fields such
    // as err.
    s.cinfo.progress = &s.progress;
    // libjpeg reads straight from `bytes`, so they must stay in place until decoding ends.
    jpeg_mem_src(&s.cinfo, bytes, (unsigned long)size);
    jpeg_read_header(&s.cinfo, TRUE);
    switch (s.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        s.cinfo.out_color_space = JCS_GRAYSCALE;
        colours = EColours::Grey;
        break;
    case JCS_YCbCr:
    case JCS_RGB:
        s.cinfo.out_color_space = JCS_RGB;
        colours = EColours::Rgb;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        // libjpeg turns YCCK into CMYK but not CMYK into RGB; ReadScanlines does that last step.
        s.cinfo.out_color_space = JCS_CMYK;
        colours = EColours::Cmyk;
        break;
    default:
        colours = EColours::Unsupported;
        // Not a library error, so the call succeeds and Decode reports the colour space by its own
        // status.
        return true;
    }
    // Sets the output size without starting decompression, so Decode can refuse a picture before
    // allocating for it.
    jpeg_calc_output_dimensions(&s.cinfo);
    return true;
}

// Computes ink x black / 255 to the nearest whole number: 200 and 128 give 51455 / 510 = 100.
uint8_t InkToLight(unsigned ink, unsigned black) { return uint8_t((ink * black * 2 + 255) / 510); }

// Decodes every scanline into `image` (already sized), bottom row first.
bool ReadScanlines(SJpegSession& s, EColours colours, JSAMPLE* line, CImage& image) {
    // ReadHeader's return point died with its frame, so a new one is needed here.
    if (setjmp(s.jump)) return false;
    jpeg_start_decompress(&s.cinfo);
    const JDIMENSION width = s.cinfo.output_width;
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        const JDIMENSION y = s.cinfo.output_scanline;
        JSAMPROW row = line;
        jpeg_read_scanlines(&s.cinfo, &row, 1);
        uint8_t* out = image.pixel(0, image.height - 1 - y);
        for (JDIMENSION x = 0; x < width; ++x, out += 3) {
            switch (colours) {
            case EColours::Grey:
                out[0] = out[1] = out[2] = line[x];
                break;
            case EColours::Cmyk: {
                const JSAMPLE* cmyk = line + size_t(x) * 4;
                out[0] = InkToLight(cmyk[0], cmyk[3]);
                out[1] = InkToLight(cmyk[1], cmyk[3]);
                out[2] = InkToLight(cmyk[2], cmyk[3]);
                break;
            }
            default:
                std::memcpy(out, line + size_t(x) * 3, 3);
                break;
            }
        }
    }
    jpeg_finish_decompress(&s.cinfo);
    return true;
}

// Releases libjpeg's memory however Decode returns, including after a jump back into one of its
// helpers.
class CJpegObject {
public:
    explicit CJpegObject(SJpegSession& s) : s(s) {}
    ~CJpegObject() { jpeg_destroy_decompress(&s.cinfo); }

private:
    SJpegSession& s;
};

int Decode(SJpegSession& s, const uint8_t* bytes, size_t size, CImage& result) {
    // With zeroed fields the release below is harmless even if creating the object fails.
    std::memset(&s.cinfo, 0, sizeof s.cinfo);
    s.cinfo.err = jpeg_std_error(&s.errors);
    s.errors.error_exit = ExitOnError;
    s.errors.output_message = IgnoreMessage;
    std::memset(&s.progress, 0, sizeof s.progress);
    s.progress.progress_monitor = LimitScans;
    CJpegObject release(s);

    EColours colours = EColours::Unsupported;
    if (!ReadHeader(s, bytes, size, colours))
        return s.tooManyScans ? JpegDataError : JpegLibraryError;
    if (colours == EColours::Unsupported) return JpegNotSupported;

    const JDIMENSION width = s.cinfo.output_width;
    const JDIMENSION height = s.cinfo.output_height;
    // Progressive files keep the coefficients of the whole picture, 2 bytes per sample.
    const unsigned coefficientBytes =
        jpeg_has_multiple_scans(&s.cinfo) ? 2u * s.cinfo.num_components : 0u;
    // At the default limit, 20000 x 15000 passes the first test with 900,000,000 bytes, but with
    // three components in several scans it needs 1,800,000,000 for coefficients and is refused.
    // For a single scan the second product is 0.
    if (!PictureFits(width, height, 3) || !PictureFits(width, height, coefficientBytes))
        return JpegImageTooLarge;

    CImage image(width, height, 3);
    // The picture and the line buffer are made here because a jump inside ReadScanlines would skip
    // their destructors.
    std::vector<JSAMPLE> line(size_t(width) * unsigned(s.cinfo.output_components));
    if (!ReadScanlines(s, colours, line.data(), image))
        return s.tooManyScans ? JpegDataError : JpegLibraryError;
    // Reached only after a full decode, so a failure leaves the caller's picture as it was.
    image.moveInto(result);
    result.normalMap = false;
    return JpegOk;
}
}  // namespace

int JpegStatus() { return status().code(); }

bool ReadJpegMemory(const uint8_t* bytes, size_t size, CImage& image) {
    SJpegSession session;
    const int code = Decode(session, bytes, size, image);
    // Only this code has a text that changes with the error; it is copied from the session before
    // that goes away.
    if (code == JpegLibraryError) {
        status().setLibraryError(session.message);
        return false;
    }
    return status().set(code);
}

bool ReadJpeg(const std::string& path, CImage& image) {
    return ReadPictureWith(path, image, ReadJpegMemory, status(), JpegFileIoError);
}

std::string JpegErrorText() { return status().text(); }
