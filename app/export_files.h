#pragma once
// What the editor's exports of many files share: one question about files already there, the
// note about files that got other names, and the file name a save dialog proposes.
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "io/export_plan.h"

// Asks once about the files `plan` would replace (none: Replace without a question): Replace,
// KeepAndRename, or nullopt for Cancel.
std::optional<ExistingFiles> AskAboutExistingFiles(const SExportPlan& plan);

// The names of an export of `items` into `directory` (io/export_plan.h). When files are there
// already the user is asked once, "N files already exist in DIR: ... Replace them?": Yes replaces
// them, No keeps them and gives the new files other names, Cancel (nullopt) exports nothing.
std::optional<SExportPlan> AskExportPlan(const std::string& directory, const std::vector<SExportItem>& items);

// The renamed files of `plan` as a sentence for the end of an export's message; empty for none.
QString RenamedNote(const SExportPlan& plan);

// A save dialog's chosen path split into its directory and its name without `extensions` (any
// of them, in any letter case): "/a/sky.BMP" -> "/a", "sky".
void SplitChosenPath(const std::string& path, const std::vector<std::string>& extensions, std::string& directory,
                     std::string& stem);
