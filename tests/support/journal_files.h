#pragma once
// The recovery journals in a directory (none when it does not exist).
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

inline std::vector<std::string> JournalFilesIn(const std::string& directory) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(directory, ec))
        if (e.path().extension() == ".journal") found.push_back(e.path().string());
    return found;
}

}  // namespace testsupport
