/*
 * Walks a directory tree, sorts what it finds and divides it into files to import and files to
 * skip. The walk must finish before anything is sorted out, so a read error leaves both output
 * lists as they were. Pictures are known by extension, and other files are tested with
 * LooksLikeTexFile.
 */
#include "pictures/import_walk.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <strings.h>

#include "pictures/image_loader.h"
#include "pictures/image_loader_companion.h"
#include "io/tex_file.h"

namespace fs = std::filesystem;

namespace {

struct SFound {
    std::vector<std::string> parts;  // path below the directory, name by name
    fs::path path;
};

}  // namespace

bool IsPictureFileName(const std::string& path) {
    const std::string extension = PathExtension(path);
    for (const SImageLoader& loader : ImageLoaders)
        if (strcasecmp(extension.c_str(), loader.extension) == 0) return true;
    return false;
}

bool ListImportDirectory(const std::string& directory, std::vector<SImportFile>& files,
                         std::vector<SImportSkip>& skipped, std::string& error) {
    std::vector<SFound> found;
    std::error_code ec;
    // Links to directories are not followed: a link back up the tree would never end.
    fs::recursive_directory_iterator it(directory, fs::directory_options::none, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code statusError;
        // A link to a regular file is taken like the file itself. An entry whose status cannot be
        // read is passed over without a record.
        if (!it->is_regular_file(statusError)) continue;
        SFound f;
        f.path = it->path();
        for (const fs::path& part : f.path.lexically_relative(directory)) f.parts.push_back(part.string());
        found.push_back(std::move(f));
    }
    if (ec) {
        error = "cannot read the directory " + directory + ": " + ec.message();
        return false;
    }
    // Comparing name by name puts a/z before a-b/c, while whole path strings would order them the
    // other way, since "-" sorts before "/".
    std::sort(found.begin(), found.end(), [](const SFound& a, const SFound& b) { return a.parts < b.parts; });

    std::set<std::string> pictures;
    for (const SFound& f : found)
        if (IsPictureFileName(f.path.string())) pictures.insert(f.path.string());
    // All companion paths are collected before any file is judged, because a companion can sort
    // before its picture: wall.alpha.bmp comes before wall.bmp.
    std::set<std::string> companions;
    for (const std::string& p : pictures) companions.insert(AlphaCompanionPath(p, PathExtension(p)));

    for (const SFound& f : found) {
        const std::string path = f.path.string();
        const bool picture = pictures.count(path) > 0;
        if (picture && companions.count(path)) {
            skipped.push_back({path, "the alpha companion of another picture"});
            continue;
        }
        if (!picture && !LooksLikeTexFile(path)) {
            skipped.push_back({path, "neither a picture nor a texture file"});
            continue;
        }
        SImportFile file;
        file.path = path;
        // The last part is the file's own name, so a/b/x.png keeps the folders a and b.
        file.folders.assign(f.parts.begin(), f.parts.end() - 1);
        file.picture = picture;
        files.push_back(std::move(file));
    }
    return true;
}
