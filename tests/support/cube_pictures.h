#pragma once
// Cube-map test pictures: six faces put together as a cross or a strip, and pictures saved as PNG
// files for a command to read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imaging/cube_layout.h"
#include "pictures/png_writer.h"
#include "support/temp_dir.h"

namespace testsupport {

inline std::unique_ptr<CImage> AssembledCube(const std::vector<std::unique_ptr<CImage>>& faces, CubeLayout layout) {
    const CImage* pointers[6];
    for (int i = 0; i < 6; ++i) pointers[i] = faces[size_t(i)].get();
    std::string reason;
    auto picture = AssembleCubePicture(pointers, layout, reason);
    EXPECT_TRUE(picture) << reason;
    return picture;
}

// The path of `name` in `dir`, with `image` saved there as PNG.
inline std::string SavedPng(const TempDir& dir, const CImage& image, const std::string& name) {
    std::string error;
    EXPECT_TRUE(SavePng(image, dir.file(name), error)) << error;
    return dir.file(name);
}

}  // namespace testsupport
