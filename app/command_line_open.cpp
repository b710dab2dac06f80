/*
 * Joins command-line words into one archive path and starts reading that archive; the result is
 * null without arguments, holds just a name and a problem for a refused file, and otherwise holds
 * the document with its load state and messages.
 */
#include "app/command_line_open.h"
#include "document/document.h"

#include <algorithm>

std::unique_ptr<SCommandLineOpen> StartCommandLineOpen(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return nullptr;
    auto open = std::make_unique<SCommandLineOpen>();
    open->name = arguments[0];
    // "my" and "pack.x" become "my pack.x"; the gap is rebuilt as one space, even if it was wider.
    for (size_t i = 1; i < arguments.size(); ++i) open->name += " " + arguments[i];
    open->problem = ArchiveFileProblem(open->name);
    if (!open->problem.empty()) return open;
    open->document = std::make_unique<CDocument>();
    CDocument& document = *open->document;
    document.archiveFileName = open->name;
    document.showContentAfterLoad = true;
    const CMessageCapture capture;  // no window yet to show them
    open->reopening = ReopenUnpacking(document);
    open->messages = capture.messages();
    return open;
}

std::unique_ptr<SCommandLineOpen> StartCommandLineOpen(int argc, char** argv) {
    if (argc < 2 || std::any_of(argv + 1, argv + argc, [](const char* a) { return a[0] == '-'; })) return nullptr;
    return StartCommandLineOpen(std::vector<std::string>(argv + 1, argv + argc));
}
