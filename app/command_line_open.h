#pragma once
// The archive named on the command line is opened, and its faces start decoding, before the
// toolkit and the windows are set up; the main window takes the running load over on its first
// tick, once it can show messages. The decoding so overlaps the tenth of a second the program
// needs to start.
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "list/messages.h"

struct SCommandLineOpen {
    std::string name;     // the arguments joined again: a path with spaces may arrive split
    std::string problem;  // why the file cannot be opened; nothing was read then
    std::unique_ptr<CDocument> document;  // the archive being read, for the window to take over
    SReopening reopening;
    std::vector<SMessage> messages;  // what the tree's reading said, for the window to show
};

// Null without arguments. Makes the document, sets its archive name and reads the archive as File > Open
// does, unless the file is refused.
std::unique_ptr<SCommandLineOpen> StartCommandLineOpen(const std::vector<std::string>& arguments);
// The same from the program's own argv, before the toolkit has taken its options (they begin with
// "-") out of it: null when there is such an argument, and the window opens what remains.
std::unique_ptr<SCommandLineOpen> StartCommandLineOpen(int argc, char** argv);
