#pragma once
// plq run in this process, its exit status and both outputs kept for the test to look at.
#include <sstream>
#include <string>
#include <vector>

#include "cli/plq.h"

namespace testsupport {

struct SRun {
    int status;
    std::string out, err;
};

inline SRun Plq(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = RunPlq(args, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace testsupport
