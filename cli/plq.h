#pragma once
// plq: the archive editor's work for scripts. Each command registers itself on the CLI11 app;
// a command that cannot do its work throws PlqError, which main turns into one line on stderr and
// exit status 2.
#include <CLI/CLI.hpp>
#include <ostream>
#include <stdexcept>
#include <string>

struct PlqError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class CDocument;

// One run of plq: where its command prints (std::cout / std::cerr normally; tests give string
// streams) and the document it works on.
struct SPlqRun {
    std::ostream& out;
    std::ostream& err;
    CDocument& document;
    int status = 0;  // a command's own exit status (verify: 1 when a face failed)
    bool terminal = false;  // stderr is a terminal
    bool quiet = false;     // --quiet
    // Whether commands over many files or faces show their progress line on stderr.
    bool showProgress() const { return terminal && !quiet; }
};

// Runs plq with the given arguments (argv[0] excluded) and returns its exit status. `terminal`
// says whether `err` is a terminal, where progress lines are shown.
int RunPlq(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal = false);

// Registration of every command group.
void AddInspectCommands(CLI::App& app, SPlqRun& io);  // ls, verify, extract
void AddEditCommands(CLI::App& app, SPlqRun& io);     // new, add, repack, content, mkdir, rm, mv, rename
void AddImageCommands(CLI::App& app, SPlqRun& io);    // rotate, swap, resize, normalmap, heightmap, blend
void AddPictureCommands(CLI::App& app, SPlqRun& io);  // thumbnail, render
