#pragma once
// The version written in the top CMakeLists.txt's project() line, read from the file itself, so
// tests compare what the programs show with the one place the version is written. (Plain string
// search: GCC 12 warns inside <regex> when the sanitizers are on.)
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

inline std::string ProjectVersion() {
    const std::filesystem::path file = std::filesystem::path(PELMORA_TEST_SOURCE).parent_path() / "CMakeLists.txt";
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    const std::string marker = "project(Pelmora VERSION ";
    const size_t at = s.find(marker);
    if (at == std::string::npos) return {};
    const size_t first = at + marker.size();
    const size_t end = s.find_first_not_of("0123456789.", first);
    return s.substr(first, (end == std::string::npos ? s.size() : end) - first);
}

}  // namespace testsupport
