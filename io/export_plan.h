#pragma once
// The file names of an export that writes many files at once (Export All, the folder exports,
// the faces of a texture, a cube map as six files, plq extract), planned before anything is
// written, so that
//   - no file of the export overwrites another file of the same export: face 0 of a texture "a"
//     and a texture named "a_0" both want a_0.bmp; the later one gets a_0-1.bmp (then -2, ...),
//     and the plan says so;
//   - no file already in the directory is replaced unless the caller chose to: the plan lists
//     them, for the editor to ask about once and for plq to refuse without --force; or, when
//     existing files are to be kept, the new files take other names beside them.
// A name that a directory of the export needs, or that a directory already there has, is never
// a file's name.
#include <cstddef>
#include <string>
#include <vector>

struct SExportItem {
    // Where the usual rule puts the item, relative to the export's directory and without an
    // extension: "wall_0", "stone/floor".
    std::string stem;
    // The files the item writes, as endings of the stem; the first is the main one: {".bmp",
    // ".alpha.bmp"} for a bitmap with alpha, {""} for a texture file of Export All.
    std::vector<std::string> suffixes;
};

enum class ExistingFiles { Replace, KeepAndRename };

struct SExportPlan {
    std::string directory;
    // Per item, the stem it is written under (the item's own unless it was taken).
    std::vector<std::string> stems;
    // The main files that got another name than the usual one: "a_0.bmp as a_0-1.bmp".
    std::vector<std::string> renamed;
    // Files already there that the export replaces (with ExistingFiles::Replace), relative to
    // the directory, in export order.
    std::vector<std::string> existing;

    // The full path of item i's file with `suffix`.
    std::string path(size_t item, const std::string& suffix) const;
};

SExportPlan PlanExport(const std::string& directory, const std::vector<SExportItem>& items, ExistingFiles existing);

// "3 files already exist in DIR: a_0.bmp, a_1.bmp, b.bmp." with at most `shown` names and
// "and N more" after them; empty when there are none.
std::string ExistingFilesText(const SExportPlan& plan, size_t shown = 8);
// "2 files got other names, as others of this export or what is there already had theirs:
// a_0.bmp as a_0-1.bmp, ..." (at most `shown`); empty when none was renamed.
std::string RenamedFilesText(const SExportPlan& plan, size_t shown = 8);
