#pragma once
// plq add --cube: one picture in a cube-map layout, or six pictures named by their directions,
// become one new texture of six faces (pictures/cube_pictures.h).
#include <string>
#include <vector>

#include "cli/plq.h"

struct SCubeAddOptions {
    std::string folder;  // typed, "/"-joined; made when missing
    std::string size;    // "WxH" with W = H, or empty for the proposal
    std::string name;    // empty: from the file names
    bool rename = false;
};

void AddCubeMap(const std::string& archive, const std::vector<std::string>& files, const SCubeAddOptions& options,
                SPlqRun& io);
