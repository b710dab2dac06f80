/*
 * Plans the file names of a multi-file export without writing anything. PlanExport first collects
 * the directories the items need, then gives each item in turn the first stem whose files are all
 * free, recording what it claimed, renamed or would replace. Because earlier items claim names
 * first, item order decides who keeps the usual name. The two text functions turn the finished
 * plan into messages.
 */
#include "io/export_plan.h"

#include <sys/stat.h>

#include <set>

namespace {

std::string Join(const std::string& directory, const std::string& relative) {
    if (directory.empty()) return relative;
    return directory.back() == '/' ? directory + relative : directory + "/" + relative;
}

// The directories below the export's directory that its items need: "a" and "a/b" for "a/b/c".
std::set<std::string> NeededDirectories(const std::vector<SExportItem>& items) {
    std::set<std::string> dirs;
    for (const SExportItem& item : items)
        for (size_t slash = item.stem.find('/'); slash != std::string::npos; slash = item.stem.find('/', slash + 1))
            dirs.insert(item.stem.substr(0, slash));
    return dirs;
}

std::string Listed(const std::vector<std::string>& names, size_t shown) {
    std::string text;
    for (size_t i = 0; i < names.size() && i < shown; ++i) text += (i ? ", " : "") + names[i];
    // With 10 names and `shown` 8, the text ends in "and 2 more".
    if (names.size() > shown) text += " and " + std::to_string(names.size() - shown) + " more";
    return text;
}

}  // namespace

std::string SExportPlan::path(size_t item, const std::string& suffix) const {
    return Join(directory, stems[item] + suffix);
}

SExportPlan PlanExport(const std::string& directory, const std::vector<SExportItem>& items, ExistingFiles existing) {
    SExportPlan plan;
    plan.directory = directory;
    // Collected before any name is given out, so "stone" yields to the directory of "stone/floor"
    // even when it comes first. Renaming only appends to a stem's end, so the set stays valid.
    const std::set<std::string> directories = NeededDirectories(items);
    std::set<std::string> used;
    // A name can be written when no file of the export and no directory has it, and, where
    // existing files are kept, nothing is there; a directory there can never be replaced.
    const auto free = [&](const std::string& relative) {
        if (used.count(relative) || directories.count(relative)) return false;
        struct stat st {};
        // lstat looks at a link itself, so even a dangling link counts as something there.
        if (::lstat(Join(directory, relative).c_str(), &st) != 0) return true;
        return existing == ExistingFiles::Replace && !S_ISDIR(st.st_mode);
    };
    for (const SExportItem& item : items) {
        const std::vector<std::string> suffixes = item.suffixes.empty() ? std::vector<std::string>{""} : item.suffixes;
        std::string stem = item.stem;
        for (unsigned n = 1;; ++n) {
            // All suffixes must be free under one stem: if only a_0.alpha.bmp is taken, a_0.bmp
            // moves to a_0-1 with it.
            bool all = true;
            for (const std::string& suffix : suffixes) all = all && free(stem + suffix);
            if (all) break;
            stem = item.stem + "-" + std::to_string(n);
        }
        for (const std::string& suffix : suffixes) {
            used.insert(stem + suffix);
            struct stat st {};
            // Under KeepAndRename, `free` has already turned down names that exist, so this finds
            // entries only when replacing.
            if (::lstat(Join(directory, stem + suffix).c_str(), &st) == 0) plan.existing.push_back(stem + suffix);
        }
        if (stem != item.stem) plan.renamed.push_back(item.stem + suffixes[0] + " as " + stem + suffixes[0]);
        plan.stems.push_back(stem);
    }
    return plan;
}

std::string ExistingFilesText(const SExportPlan& plan, size_t shown) {
    if (plan.existing.empty()) return {};
    const size_t n = plan.existing.size();
    return std::to_string(n) + (n == 1 ? " file already exists in " : " files already exist in ") + plan.directory +
           ": " + Listed(plan.existing, shown) + ".";
}

std::string RenamedFilesText(const SExportPlan& plan, size_t shown) {
    if (plan.renamed.empty()) return {};
    // Counts items, as PlanExport records just the first suffix of each renamed one.
    const size_t n = plan.renamed.size();
    return std::to_string(n) + (n == 1 ? " file got another name" : " files got other names") +
           ", as another file of this export or one already there had the same: " + Listed(plan.renamed, shown) + ".";
}
