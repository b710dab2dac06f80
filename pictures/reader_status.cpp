/*
 * Turns a reader's last code into text and routes file reads through its in-memory decoder, which
 * sets the status itself once the bytes are loaded.
 */
#include "pictures/reader_status.h"

#include "pictures/image_loader_file.h"

std::string CReaderStatus::text() const {
    // A library code of 0 means the reader has none.
    if (libraryCode_ != 0 && code_ == libraryCode_) return libraryMessage_;
    for (const SReaderStatusText& t : texts_)
        if (t.code == code_) return t.text;
    return otherText_;
}

bool ReadPictureWith(const std::string& path, CImage& image, PictureMemoryReader read,
                     CReaderStatus& status, int fileIoCode) {
    std::vector<uint8_t> bytes;
    if (!ReadPictureFile(path, bytes)) return status.set(fileIoCode);
    return read(bytes.data(), bytes.size(), image);
}
