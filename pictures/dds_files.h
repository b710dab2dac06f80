#pragma once
// Many DDS files as one job (a folder's textures, plq extract's faces): the blocks of several
// files are compressed together on every core (EncodeDdsFiles), a few million pixels at a time,
// and each file is written to a temporary file beside its target. Only when every file is made
// are the temporary files renamed to their names, so a cancel (CWorkCancelled, list/work_cancel.h)
// or any other exception removes them and leaves no new file and every old one as it was.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/image.h"
#include "model/texture.h"
#include "pictures/dds_writer.h"

struct SDdsFileJob {
    std::vector<const CImage*> faces;  // 1, or the six faces of a cube map (a null one fails the file)
    std::string path;
};

// Told, on the calling thread, before each run of files [first, end) is compressed: `first` files
// are done.
using DdsFilesProgress = std::function<void(size_t first, size_t end)>;

// What a DDS export of a whole texture writes: a cube map (six faces) as one file of its six faces
// under the texture's name, any other texture one file per face under the face's export name.
struct SDdsTextureFile {
    std::vector<const CImage*> faces;
    std::string name;  // proposed file name, without ".dds"
    bool cube = false;
    uint32_t face = 0;  // the face, when not a cube map
};
std::vector<SDdsTextureFile> DdsFilesOfTexture(const CTexture& texture);

// Files are compressed together until their top levels reach this many pixels: enough for every
// core to have work from small faces, few enough that their bytes wait in memory only briefly.
constexpr uint64_t DdsRunPixels = uint64_t(1) << 22;

// Writes every file; the result holds one text per file, empty when it was written, otherwise
// why not ("a face could not be loaded", "cannot create the file", ...).
std::vector<std::string> SaveDdsFiles(const std::vector<SDdsFileJob>& files, const SDdsWriteOptions& options,
                                      const DdsFilesProgress& progress = {}, uint64_t runPixels = DdsRunPixels);
