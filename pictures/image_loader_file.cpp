/*
 * Reads a whole regular file into a byte vector, sized from the status of the open file.
 */
#include "pictures/image_loader_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
}  // namespace

bool ReadPictureFile(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    // Only regular files: a directory opens, but has no bytes to give.
    struct stat st {};
    // Asking the open handle rather than the path makes the checks and the read concern the same
    // file.
    if (::fstat(::fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_size < 0 || uint64_t(st.st_size) > MaxPictureFileBytes) return false;
    const size_t length = size_t(st.st_size);
    bytes.resize(length);
    // An empty file skips the read and succeeds with no bytes; a short read fails.
    if (length > 0 && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        bytes.clear();
        return false;
    }
    return true;
}
