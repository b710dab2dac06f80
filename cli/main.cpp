#include <csignal>
#include <iostream>
#include <unistd.h>

#include "cli/plq.h"
#include "list/heap_tuning.h"

int main(int argc, char** argv) {
    TuneHeap();
    // Beyond the file-size limit a write then fails with EFBIG, which the save reports, instead of
    // the signal ending the program halfway through with its temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunPlq(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
