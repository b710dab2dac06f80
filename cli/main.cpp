#include <iostream>

#include "cli/plq.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunPlq(args, std::cout, std::cerr);
}
