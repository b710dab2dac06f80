/*
 * Decodes a still WebP picture straight into a CImage's own pixel buffer. ReadWebpMemory reads the
 * features first, refuses what it cannot hold, then runs one decode and hands the result over;
 * ReadWebp feeds it a file's bytes. Both record their outcome in one status object, which
 * WebpStatus and WebpErrorText read, so these describe the latest read only.
 */
#include "pictures/webp_reader.h"

#include <webp/decode.h>

#include <string>

#include "pictures/image_loader_limits.h"
#include "pictures/reader_status.h"

namespace {

CReaderStatus& status() {
    // WebpDecodeFailed is left out of the table because it is the library code: its text is the
    // message stored by setLibraryError.
    static CReaderStatus value({
        {WebpOk, "WEBP_OK"},
        {WebpFileIoError, "WEBP_FILE_IO_ERROR"},
        {WebpNotWebp, "WEBP_NOT_WEBP"},
        {WebpNotSupported, "WebP: animated pictures are not supported (only still ones)"},
        {WebpImageTooLarge, "WEBP_IMAGE_TOO_LARGE"},
    }, "unknown or undefined error-code", WebpDecodeFailed);
    return value;
}

// libwebp's own status codes, for the message of a failed decode.
std::string DecodeFailureText(VP8StatusCode code) {
    switch (code) {
    case VP8_STATUS_OUT_OF_MEMORY: return "WebP: out of memory";
    case VP8_STATUS_INVALID_PARAM: return "WebP: invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "WebP: corrupt picture data";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "WebP: unsupported feature";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "WebP: picture data cut off";
    default: return "WebP: decoding failed";
    }
}

// The result is false for every nonzero code, so callers can return it directly.
bool Fail(int code) { return status().set(code); }

// Releases whatever libwebp allocated for the output (nothing when the buffer is our own, but
// the call is what the interface asks for every configured decode).
class CDecoderOutput {
public:
    explicit CDecoderOutput(WebPDecBuffer& buffer) : buffer_(buffer) {}
    ~CDecoderOutput() { WebPFreeDecBuffer(&buffer_); }
    CDecoderOutput(const CDecoderOutput&) = delete;
    CDecoderOutput& operator=(const CDecoderOutput&) = delete;

private:
    WebPDecBuffer& buffer_;
};
}  // namespace

int WebpStatus() { return status().code(); }

bool ReadWebpMemory(const uint8_t* bytes, size_t size, CImage& image) {
    status().set(WebpOk);
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return Fail(WebpNotWebp);
    // Declared only after the config is initialised, so that each return below frees a buffer in a
    // defined state.
    CDecoderOutput release(config.output);
    if (bytes == nullptr || WebPGetFeatures(bytes, size, &config.input) != VP8_STATUS_OK)
        return Fail(WebpNotWebp);
    const WebPBitstreamFeatures& features = config.input;
    if (features.has_animation) return Fail(WebpNotSupported);
    if (features.width <= 0 || features.height <= 0) return Fail(WebpNotWebp);
    const uint8_t channels = features.has_alpha ? 4 : 3;
    // Checked before the allocation below, with the channel count the buffer will really have; the
    // sides are known to be positive here, so the casts keep their values.
    if (!PictureFits(uint64_t(features.width), uint64_t(features.height), channels))
        return Fail(WebpImageTooLarge);

    CImage decoded(uint32_t(features.width), uint32_t(features.height), channels);
    config.options.flip = 1;  // bottom row first, as every buffer keeps its rows
    config.output.colorspace = channels == 4 ? MODE_RGBA : MODE_RGB;
    // Makes libwebp write into the memory of `decoded` and keeps WebPFreeDecBuffer from freeing
    // it; the CImage stays its owner.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = decoded.data;
    config.output.u.RGBA.stride = int(decoded.rowBytes());
    config.output.u.RGBA.size = size_t(decoded.byteSize());
    const VP8StatusCode result = WebPDecode(bytes, size, &config);
    if (result != VP8_STATUS_OK) {
        status().setLibraryError(DecodeFailureText(result));
        return false;
    }
    // Reached only after a full decode, so a failed one leaves the caller's picture untouched.
    decoded.moveInto(image);
    image.normalMap = false;
    return true;
}

bool ReadWebp(const std::string& path, CImage& image) {
    return ReadPictureWith(path, image, ReadWebpMemory, status(), WebpFileIoError);
}

std::string WebpErrorText() { return status().text(); }
