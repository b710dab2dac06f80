// Keeps the layers apart: a source folder includes only from itself and the folders below it.
// The order of the layers is written once, in Layers below; every check reads it from there.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Bottom first. The last two are both the top: each may include every layer below them, never
// each other.
constexpr std::array<const char*, 9> Layers = {"list",    "model",    "codec", "io",  "imaging",
                                               "pictures", "document", "app",   "cli"};
constexpr size_t TopLayers = 2;

std::optional<size_t> Rank(const std::string& folder) {
    const auto it = std::find(Layers.begin(), Layers.end(), folder);
    if (it == Layers.end()) return std::nullopt;
    return size_t(it - Layers.begin());
}

bool IsTop(size_t rank) { return rank >= Layers.size() - TopLayers; }

// Empty when `from` (a layer folder) may include `header` (a path such as "codec/sector.h");
// otherwise why not.
std::string Violation(const std::string& from, const std::string& header) {
    const size_t slash = header.find('/');
    if (slash == std::string::npos) return {};  // a header beside the including file
    const std::string folder = header.substr(0, slash);
    const auto mine = Rank(from);
    const auto theirs = Rank(folder);
    if (!mine) return "'" + from + "' is no layer";
    if (!theirs) return "'" + folder + "' is no layer";
    if (*theirs == *mine) return {};
    if (IsTop(*mine) && IsTop(*theirs)) return from + "/ and " + folder + "/ never include each other";
    if (*theirs > *mine) return folder + "/ is a later layer than " + from + "/";
    return {};
}

const fs::path SourceRoot = fs::path(PELMORA_TEST_SOURCE).parent_path();

bool IsSource(const fs::path& p) {
    const auto ext = p.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".tpl";
}

std::vector<std::string> QuotedIncludes(const fs::path& file) {
    static const std::regex line(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<std::string> found;
    std::ifstream in(file);
    std::smatch m;
    for (std::string text; std::getline(in, text);)
        if (std::regex_search(text, m, line)) found.push_back(m[1]);
    return found;
}

TEST(IncludeOrder, RuleFollowsTheLayerTable) {
    struct Case {
        const char* from;
        const char* header;
        bool allowed;
    };
    const Case cases[] = {
        {"codec", "codec/sector.h", true},      {"codec", "model/image.h", true},
        {"codec", "list/byte_reader.h", true},  {"codec", "io/file.h", false},
        {"model", "imaging/resample.h", false}, {"imaging", "pictures/bmp_writer.h", false},
        {"pictures", "imaging/resample.h", true}, {"io", "document/document.h", false},
        {"document", "pictures/png_writer.h", true}, {"cli", "document/document.h", true},
        {"app", "cli/session.h", false},        {"cli", "app/main_window.h", false},
        {"io", "archive/folder.h", false},      {"graphic", "list/exception.h", false},
        {"list", "list/exception.h", true},     {"list", "sortedlist.tpl", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Violation(c.from, c.header).empty(), c.allowed) << c.from << " includes " << c.header;
}

TEST(IncludeOrder, EveryCoreFolderIsALayer) {
    // A new top-level folder of sources must be placed in the table before it can be checked.
    for (const auto& entry : fs::directory_iterator(SourceRoot)) {
        if (!entry.is_directory()) continue;
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.' || name == "tests" || name == "bench" || name == "fuzz" ||
            name.rfind("build", 0) == 0)
            continue;
        bool holdsSources = false;
        for (const auto& file : fs::directory_iterator(entry.path())) holdsSources |= IsSource(file.path());
        if (holdsSources) {
            EXPECT_TRUE(Rank(name).has_value()) << name << "/ holds sources but is no layer";
        }
    }
}

// Checks every source below `root`/<layer> for each layer; returns how many files it read.
// `helpers` names folders of shared test helpers that any layer's tests may include.
size_t CheckLayerFolders(const fs::path& root, const std::vector<std::string>& helpers = {}) {
    size_t filesRead = 0;
    for (const char* layer : Layers) {
        const fs::path folder = root / layer;
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
            ++filesRead;
            for (const std::string& header : QuotedIncludes(entry.path())) {
                const std::string top = header.substr(0, header.find('/'));
                if (std::find(helpers.begin(), helpers.end(), top) != helpers.end()) continue;
                const std::string why = Violation(layer, header);
                EXPECT_TRUE(why.empty()) << fs::relative(entry.path(), SourceRoot).string() << " includes "
                                         << header << ": " << why;
            }
        }
    }
    return filesRead;
}

TEST(IncludeOrder, NoFolderIncludesALaterLayer) {
    // The core alone has far more files than this; fewer means the tree was not found.
    EXPECT_GT(CheckLayerFolders(SourceRoot), 50u);
}

// tests/, bench/ and fuzz/ mirror the layers: tests/codec tests codec/ and what lies below it.
TEST(IncludeOrder, TestsBenchmarksAndFuzzersMirrorTheLayers) {
    EXPECT_GT(CheckLayerFolders(SourceRoot / "tests", {"support"}), 20u);
    // Benchmarks draw their pictures with the tests' helpers (tests/support).
    EXPECT_GT(CheckLayerFolders(SourceRoot / "bench", {"tests"}), 3u);
    EXPECT_GT(CheckLayerFolders(SourceRoot / "fuzz"), 3u);
    for (const char* mirror : {"tests", "bench", "fuzz"}) {
        for (const auto& entry : fs::directory_iterator(SourceRoot / mirror)) {
            const std::string name = entry.path().filename().string();
            // Helpers, data and fuzz seed corpora hold no layer's sources.
            if (!entry.is_directory() || name == "support" || name == "data" || name == "layout" || name == "corpus")
                continue;
            EXPECT_TRUE(Rank(name).has_value()) << mirror << "/" << name << " is named after no layer";
        }
    }
}

}  // namespace
