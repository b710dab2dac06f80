/*
 * Holds the one bitmap status that reader and writer share, with a text for each failure code. The
 * functions at the end all go through that same object, so a later read or save replaces what an
 * earlier one left; take the code or text before starting another.
 */
#include "pictures/bmp_status.h"

#include "pictures/reader_status.h"

CReaderStatus& BmpReaderStatus() {
    // Built on the first call, so it is ready whichever caller comes first. BmpOk has no entry
    // here.
    static CReaderStatus status({
        {BmpFileIoError, "BM_FILE_IO_ERROR"},
        {BmpMagicBytesMismatch, "BM_MAGIC_BYTES_MISMATCH"},
        {BmpSizeMismatch, "BM_SIZE_MISMATCH"},
        {BmpHeaderSizeMismatch, "BM_HEADER_SIZE_MISMATCH"},
        {BmpUnsupportedCompression, "BM_UNSUPPORTED_COMPRESSION"},
        {BmpDataOffsetMismatch, "BM_DATA_OFFSET_MISMATCH"},
        {BmpDataSizeMismatch, "BM_DATA_SIZE_MISMATCH"},
        {BmpBitCountNotSupported, "BM_BITCOUNT_NOT_SUPPORTED"},
        {BmpColorTableInsufficient, "BM_COLOR_TABLE_INSUFFICIENT"},
        {BmpDecompressionPixelOutOfRange, "BM_DECOMPRESSION_PIXEL_OUT_OF_RANGE"},
        {BmpUnexpectedDecompressionEof, "BM_UNEXPECTED_DECOMPRESSION_EOF"},
        {BmpNegativeHeight, "BM_NEGATIVE_HEIGHT"},
        {BmpImageTooLarge, "BM_IMAGE_TOO_LARGE"},
    }, "no error or undefined error");
    return status;
}

int BmpStatus() { return BmpReaderStatus().code(); }
void SetBmpStatus(int value) { BmpReaderStatus().set(value); }
std::string BmpErrorText() { return BmpReaderStatus().text(); }
