#pragma once
// ImageMagick as an independent decoder and encoder for the picture tests: it writes pictures
// in formats we read and decodes files we write. Tests that need it skip where it is missing.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace testsupport {

// The path of ImageMagick's convert when it is installed and answers as ImageMagick, else "".
inline const std::string& ImageMagickConvert() {
    static const std::string path = [] {
        const std::string candidate = "/usr/bin/convert";
        FILE* pipe = ::popen((candidate + " -version 2>/dev/null").c_str(), "r");
        if (!pipe) return std::string();
        std::string out;
        char buffer[256];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        const int rc = ::pclose(pipe);
        return rc == 0 && out.find("ImageMagick") != std::string::npos ? candidate : std::string();
    }();
    return path;
}

// Runs convert with `arguments` (already quoted as the shell needs); true when it succeeded.
inline bool RunConvert(const std::string& arguments) {
    const std::string& convert = ImageMagickConvert();
    if (convert.empty()) return false;
    return std::system((convert + " " + arguments + " 2>/dev/null").c_str()) == 0;
}

inline std::string Quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace testsupport

// Skips the current test when ImageMagick is not installed.
#define SKIP_WITHOUT_IMAGEMAGICK()                                                   \
    do {                                                                            \
        if (testsupport::ImageMagickConvert().empty())                              \
            GTEST_SKIP() << "ImageMagick (package imagemagick) is not installed";   \
    } while (0)
