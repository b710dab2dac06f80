#pragma once
// What the picture readers share: the status of a reader's last read with the text each of its
// codes shows in a command's message, and reading a file through the reader's in-memory entry.
// Each reader keeps one CReaderStatus with its own codes and texts.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "model/image.h"

struct SReaderStatusText {
    int code;
    const char* text;
};

class CReaderStatus {
public:
    // `texts` name the reader's codes; `otherText` is shown for a code not among them. The
    // library code, when the reader has one, shows the message given with it instead.
    CReaderStatus(std::initializer_list<SReaderStatusText> texts, const char* otherText,
                  int libraryCode = 0)
        : texts_(texts), otherText_(otherText), libraryCode_(libraryCode) {}

    int code() const { return code_; }
    // Sets the code; true when it is the reader's success (0).
    bool set(int code) {
        code_ = code;
        return code == 0;
    }
    // A library error with the library's own message, kept until the next one.
    void setLibraryError(std::string message) {
        code_ = libraryCode_;
        libraryMessage_ = std::move(message);
    }
    std::string text() const;

private:
    std::vector<SReaderStatusText> texts_;
    const char* otherText_;
    int libraryCode_;
    int code_ = 0;
    std::string libraryMessage_;
};

using PictureMemoryReader = bool (*)(const uint8_t* bytes, size_t size, CImage& image);

// Reads the file at `path` whole and decodes it with `read`; a file that cannot be read sets
// `fileIoCode` and leaves `image` as it was.
bool ReadPictureWith(const std::string& path, CImage& image, PictureMemoryReader read,
                     CReaderStatus& status, int fileIoCode);
