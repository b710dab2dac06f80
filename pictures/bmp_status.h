#pragma once
// Status of the last bitmap read or write, shared by ReadBmp and SaveBmp, with its text for the
// calling command's message.
#include <string>

enum BmpStatusCode : int {
    BmpOk = 0,
    BmpFileIoError = 1,                     // the file cannot be opened (or created)
    BmpMagicBytesMismatch = -1,             // the first two bytes are not "BM"
    BmpSizeMismatch = -2,                   // size field differs from the file's length
    BmpHeaderSizeMismatch = -3,             // an info header of none of the known sizes (12 to 124 bytes)
    BmpUnsupportedCompression = -4,         // compression other than none, RLE8, RLE4, bit fields
    BmpDataOffsetMismatch = -5,             // the colour table does not end at the pixel data
    BmpDataSizeMismatch = -6,               // fewer pixel bytes than the picture needs
    BmpBitCountNotSupported = -7,           // bit count other than 1, 4, 8, 16, 24, 32
    BmpColorTableInsufficient = -8,         // fewer table entries than the indices need
    BmpDecompressionPixelOutOfRange = -9,   // run-length data address a pixel outside
    BmpUnexpectedDecompressionEof = -10,    // run-length data end inside a code
    // Files the reader refuses although their headers are whole.
    BmpNegativeHeight = -11,                // rows stored top-down with run-length data
    BmpImageTooLarge = -12,                 // more pixels than PictureByteLimit allows
};

class CReaderStatus;
CReaderStatus& BmpReaderStatus();

int BmpStatus();
void SetBmpStatus(int status);
std::string BmpErrorText();
