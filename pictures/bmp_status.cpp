#include "pictures/bmp_status.h"

namespace {
int& status() {
    static int value = BmpOk;
    return value;
}
}  // namespace

int BmpStatus() { return status(); }
void SetBmpStatus(int value) { status() = value; }

std::string BmpErrorText() {
    switch (status()) {
    case BmpFileIoError: return "BM_FILE_IO_ERROR";
    case BmpMagicBytesMismatch: return "BM_MAGIC_BYTES_MISMATCH";
    case BmpSizeMismatch: return "BM_SIZE_MISMATCH";
    case BmpHeaderSizeMismatch: return "BM_HEADER_SIZE_MISMATCH";
    case BmpUnsupportedCompression: return "BM_UNSUPPORTED_COMPRESSION";
    case BmpDataOffsetMismatch: return "BM_DATA_OFFSET_MISMATCH";
    case BmpDataSizeMismatch: return "BM_DATA_SIZE_MISMATCH";
    case BmpBitCountNotSupported: return "BM_BITCOUNT_NOT_SUPPORTED";
    case BmpColorTableInsufficient: return "BM_COLOR_TABLE_INSUFFICIENT";
    case BmpDecompressionPixelOutOfRange: return "BM_DECOMPRESSION_PIXEL_OUT_OF_RANGE";
    case BmpUnexpectedDecompressionEof: return "BM_UNEXPECTED_DECOMPRESSION_EOF";
    case BmpNegativeHeight: return "BM_NEGATIVE_HEIGHT";
    case BmpImageTooLarge: return "BM_IMAGE_TOO_LARGE";
    default: return "no error or undefined error";
    }
}
