#include "pictures/dds_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// `bytes` in a new hidden file beside `target`, made with the mode any new file gets; its path,
// or empty with `error` set.
std::string WriteTemporary(const std::string& target, const std::vector<uint8_t>& bytes, std::string& error) {
    static std::atomic<uint32_t> serial{0};
    const fs::path path(target);
    std::string name;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        name = (path.parent_path() / ("." + path.filename().string() + "." + std::to_string(::getpid()) + "-" +
                                      std::to_string(serial.fetch_add(1)) + ".part"))
                   .string();
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = "cannot create the file";
        return {};
    }
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += size_t(n);
    }
    if (::close(fd) != 0 || written != bytes.size()) {
        ::unlink(name.c_str());
        error = "cannot write the file";
        return {};
    }
    return name;
}

}  // namespace

std::vector<std::string> SaveDdsFiles(const std::vector<SDdsFileJob>& files, const SDdsWriteOptions& options,
                                      const DdsFilesProgress& progress, uint64_t runPixels) {
    std::vector<std::string> errors(files.size());
    std::vector<std::string> temporaries(files.size());
    try {
        for (size_t first = 0; first < files.size();) {
            // A run of files: at least one, then more while their pixels stay under runPixels.
            size_t end = first;
            uint64_t pixels = 0;
            std::vector<std::vector<const CImage*>> run;
            while (end < files.size() && (end == first || pixels < runPixels)) {
                for (const CImage* face : files[end].faces)
                    if (face) pixels += uint64_t(face->width) * face->height;
                run.push_back(files[end].faces);
                ++end;
            }
            if (progress) progress(first, end);
            for (size_t i = first; i < end; ++i)
                for (const CImage* face : files[i].faces)
                    if (!face) errors[i] = "a face could not be loaded";
            std::vector<std::vector<uint8_t>> bytes;
            std::vector<std::string> runErrors;
            EncodeDdsFiles(run, options, bytes, runErrors);
            for (size_t i = first; i < end; ++i) {
                if (!errors[i].empty()) continue;
                if (!runErrors[i - first].empty()) errors[i] = runErrors[i - first];
                else temporaries[i] = WriteTemporary(files[i].path, bytes[i - first], errors[i]);
            }
            first = end;
        }
    } catch (...) {
        for (const std::string& t : temporaries)
            if (!t.empty()) ::unlink(t.c_str());
        throw;
    }
    // Every file is made: each takes its name now.
    for (size_t i = 0; i < files.size(); ++i) {
        if (temporaries[i].empty()) continue;
        if (::rename(temporaries[i].c_str(), files[i].path.c_str()) != 0) {
            errors[i] = std::string("cannot write the file: ") + std::strerror(errno);
            ::unlink(temporaries[i].c_str());
        }
    }
    return errors;
}
