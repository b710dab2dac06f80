/*
 * Makes a uniquely named directory under the system temp path for an object's lifetime, with
 * helpers that write and read whole files as raw bytes.
 */
#pragma once
// A fresh directory per test, removed afterwards, with small file helpers.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

class TempDir {
public:
    TempDir() {
        // The process id separates programs running at once, the counter objects within one:
        // process 412 gets 412_0, then 412_1.
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("pelmora_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // Process ids get reused, so a killed run may have left this name behind.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        // Undo permission changes a test made so everything can be removed.
        for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    // Only joins the path; nothing is created.
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The temporary stream closes when this statement ends, so the bytes are flushed before
    // returning.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, just like an empty file.
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace testsupport
