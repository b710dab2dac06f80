#include "pictures/bmp_writer.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "list/byte_reader.h"

namespace {
constexpr uint32_t HeadersSize = 54;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

void PutHeaders(uint8_t* h, uint32_t width, uint32_t height, uint32_t imageSize) {
    h[0] = 'B';
    h[1] = 'M';
    PutU32le(h + 2, HeadersSize + imageSize);
    PutU32le(h + 6, 0);
    PutU32le(h + 10, HeadersSize);
    PutU32le(h + 14, 40);
    PutU32le(h + 18, width);
    PutU32le(h + 22, height);
    PutU16le(h + 26, 1);
    PutU16le(h + 28, 24);
    PutU32le(h + 30, 0);
    PutU32le(h + 34, imageSize);
    PutU32le(h + 38, 1024);
    PutU32le(h + 42, 1024);
    PutU32le(h + 46, 0);
    PutU32le(h + 50, 0);
}
}  // namespace

bool SaveBmp(const CImage& image, const std::string& path) {
    // The sizes must fit the header's fields (signed 32-bit sides, a 32-bit file size) before
    // anything is written.
    const uint64_t rowSize = (uint64_t(image.width) * 3 + 3) / 4 * 4;
    const uint64_t imageSize = rowSize * image.height;
    if (image.width > uint32_t(std::numeric_limits<int32_t>::max()) ||
        image.height > uint32_t(std::numeric_limits<int32_t>::max()) ||
        imageSize > std::numeric_limits<uint32_t>::max() - HeadersSize) {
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
    uint8_t headers[HeadersSize];
    PutHeaders(headers, image.width, image.height, uint32_t(imageSize));
    std::fwrite(headers, 1, HeadersSize, file.get());
    if (std::ftell(file.get()) != long(HeadersSize)) {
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
    if (std::ferror(file.get()) || uint64_t(std::ftell(file.get())) != HeadersSize + imageSize) {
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
