/*
 * Settles the file names of an export before it begins, and takes apart the path a save dialog
 * returned. AskExportPlan builds a plan that replaces files, lets AskAboutExistingFiles put the
 * question, and plans again if the old files are to stay. No state is kept between calls: the plan
 * itself carries the result on to RenamedNote.
 */
#include "app/export_files.h"

#include <algorithm>
#include <cctype>

#include "app/text_codec.h"
#include "app/ui_services.h"

std::optional<ExistingFiles> AskAboutExistingFiles(const SExportPlan& plan) {
    if (plan.existing.empty()) return ExistingFiles::Replace;
    const QString question = PathText(ExistingFilesText(plan)) +
                             "\nReplace them? (No keeps them and writes the new files under other names.)";
    switch (Ui().ask("Files exist", question, UiButtons::YesNoCancel)) {
    case UiAnswer::Yes: return ExistingFiles::Replace;
    case UiAnswer::No: return ExistingFiles::KeepAndRename;
    case UiAnswer::Cancel: break;
    }
    return std::nullopt;
}

std::optional<SExportPlan> AskExportPlan(const std::string& directory, const std::vector<SExportItem>& items) {
    SExportPlan plan = PlanExport(directory, items, ExistingFiles::Replace);
    const std::optional<ExistingFiles> choice = AskAboutExistingFiles(plan);
    if (!choice) return std::nullopt;
    // The first plan served to find the files in the way; its names would replace them, so keeping
    // them takes a new plan.
    if (*choice == ExistingFiles::KeepAndRename) plan = PlanExport(directory, items, ExistingFiles::KeepAndRename);
    return plan;
}

QString RenamedNote(const SExportPlan& plan) { return PathText(RenamedFilesText(plan)); }

void SplitChosenPath(const std::string& path, const std::vector<std::string>& extensions, std::string& directory,
                     std::string& stem) {
    const size_t slash = path.rfind('/');
    // A file directly under the root keeps the slash: "/sky" gives "/", not an empty directory.
    directory = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    stem = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return text;
    };
    // At most one extension comes off: with ".bmp" listed once, "sky.bmp.bmp" becomes "sky.bmp".
    // The strict size comparison leaves a name that is nothing but ".bmp" whole, so the stem never
    // becomes empty here.
    for (const std::string& extension : extensions)
        if (stem.size() > extension.size() &&
            lower(stem.substr(stem.size() - extension.size())) == lower(extension)) {
            stem.erase(stem.size() - extension.size());
            break;
        }
}
