#include "pictures/bmp_writer.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "imaging/bmp_headers.h"
#include "io/replace_file.h"

namespace {

// Exported bitmaps state 1024 pixels per metre.
constexpr uint32_t ExportPixelsPerMetre = 1024;
}  // namespace

bool SaveBmp(const CImage& image, const std::string& path, std::string* reason) {
    // The sizes must fit the header's fields (signed 32-bit sides, a 32-bit file size) before
    // anything is written.
    const uint64_t rowSize = (uint64_t(image.width) * 3 + 3) / 4 * 4;
    const uint64_t imageSize = rowSize * image.height;
    if (image.width > uint32_t(std::numeric_limits<int32_t>::max()) ||
        image.height > uint32_t(std::numeric_limits<int32_t>::max()) ||
        imageSize > std::numeric_limits<uint32_t>::max() - BmpHeadersSize) {
        SetBmpStatus(BmpImageTooLarge);
        return false;
    }
    // A buffer that claims a size but holds no pixels has nothing to write.
    if (image.width && image.height && (image.channels == 0 || !image.data)) {
        SetBmpStatus(BmpDataSizeMismatch);
        return false;
    }

    uint8_t headers[BmpHeadersSize];
    PutBmpHeaders(headers, image.width, image.height, uint32_t(imageSize), ExportPixelsPerMetre);
    // Blue, green, red: a copy with exactly three channels (fewer repeat their last one),
    // red and blue exchanged.
    std::unique_ptr<CImage> bgr(image.clone());
    bgr->setChannelCount(3, FillReplicate);
    bgr->swapChannels(0, 2);
    const SReplaceResult written = ReplaceFile(path, [&](CFileSink& file) {
        if (!file.write(headers, BmpHeadersSize)) return false;
        std::vector<uint8_t> row(size_t(rowSize), 0);
        for (uint32_t y = 0; y < image.height && image.width; ++y) {
            std::copy_n(bgr->pixel(0, y), size_t(image.width) * 3, row.begin());
            if (!file.write(row.data(), row.size())) return false;
        }
        return file.written() == BmpHeadersSize + imageSize;
    });
    if (!written.ok) {
        // Nothing written at all: the file could not be made; otherwise it came out short.
        SetBmpStatus(written.error ? BmpSizeMismatch : BmpFileIoError);
        if (reason) *reason = written.reason;
        return false;
    }
    SetBmpStatus(BmpOk);
    return true;
}
