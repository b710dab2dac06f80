#include "pictures/bmp_writer.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "imaging/bmp_headers.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Exported bitmaps state 1024 pixels per metre.
constexpr uint32_t ExportPixelsPerMetre = 1024;
}  // namespace

bool SaveBmp(const CImage& image, const std::string& path) {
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

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        SetBmpStatus(BmpFileIoError);
        return false;
    }
    uint8_t headers[BmpHeadersSize];
    PutBmpHeaders(headers, image.width, image.height, uint32_t(imageSize), ExportPixelsPerMetre);
    std::fwrite(headers, 1, BmpHeadersSize, file.get());
    if (std::ftell(file.get()) != long(BmpHeadersSize)) {
        SetBmpStatus(BmpDataOffsetMismatch);
        return false;
    }

    // Blue, green, red: a copy with exactly three channels (fewer repeat their last one),
    // red and blue exchanged.
    std::unique_ptr<CImage> bgr(image.clone());
    bgr->setChannelCount(3, FillReplicate);
    bgr->swapChannels(0, 2);
    std::vector<uint8_t> row(size_t(rowSize), 0);
    for (uint32_t y = 0; y < image.height && image.width; ++y) {
        std::copy_n(bgr->pixel(0, y), size_t(image.width) * 3, row.begin());
        if (std::fwrite(row.data(), 1, row.size(), file.get()) != row.size()) break;
    }
    std::fflush(file.get());
    if (std::ferror(file.get()) || uint64_t(std::ftell(file.get())) != BmpHeadersSize + imageSize) {
        SetBmpStatus(BmpSizeMismatch);
        return false;
    }
    if (std::fclose(file.release()) != 0) {
        SetBmpStatus(BmpSizeMismatch);
        return false;
    }
    SetBmpStatus(BmpOk);
    return true;
}
