#pragma once
// Writes faces as a DDS file (layout in dds_header.h): one face, or the six faces of a cube map
// (taken from the texture's face slots through CubeFaceOrder), uncompressed (BGRA, BGR, L8) or
// block-compressed (BC1, BC2, BC3, BC4, BC5), with a full mip chain made by the halving of
// imaging/scale_steps.h unless it is left out. Blocks are made by our fast encoder
// (bc_fast_encoder.h) unless high quality is asked for: then by libsquish's cluster fit, which
// tries every ordering of the block's colours and takes about fifty times as long.
//
// What each format takes from a face: BGRA and BC1-BC3 its colour and alpha (a grey face
// spread to R, G, B; no alpha is opaque); BGR its colour; L8 and BC4 its first channel (grey, or
// red); BC5 its first two (the x and y of a normal map). The blocks of every level of every face
// are compressed on `workers` threads.
#include <cstdint>
#include <string>
#include <vector>

#include "model/image.h"
#include "pictures/dds_header.h"

enum class DdsQuality : uint8_t {
    Fast,  // principal axis and least squares: about as fast as the field's fast compressors
    High,  // libsquish's cluster fit: a few tenths of a dB better, many times slower
};

struct SDdsWriteOptions {
    DdsFormat format = DdsFormat::Unknown;  // Unknown: DefaultDdsFormat of the first face, or
    bool uncompressed = false;              // with this set, UncompressedDdsFormat of it
    bool mips = true;                       // the whole chain down to 1 x 1
    uint32_t workers = 0;                   // 0: every usable core
    DdsQuality quality = DdsQuality::Fast;
};

// BC5 for a normal map, BC3 for a face with alpha (2 or 4 channels), BC1 otherwise.
DdsFormat DefaultDdsFormat(const CImage& face);
// BGRA for a face with alpha, L8 for a grey one, BGR otherwise.
DdsFormat UncompressedDdsFormat(const CImage& face);
// The formats the writer makes, by the names DdsFormatName gives ("BC1", "BGRA", ...);
// Unknown for any other name.
DdsFormat DdsWritableFormat(const std::string& name);
// The format EncodeDds writes `face` in with `options`.
DdsFormat ChosenDdsFormat(const CImage& face, const SDdsWriteOptions& options);

// The file's bytes for `faces` (1, or 6 of one square size for a cube map). False with the
// reason in `error` for any other count, faces of different sizes or an empty face. Block
// compression takes seconds for large faces: a cancel (list/work_cancel.h) stops it between
// pieces of about 64 K pixels with CWorkCancelled, and SaveDds then has made no file. SaveDds
// writes through ReplaceFile (io/replace_file.h): a failed write leaves the file that was there.
bool EncodeDds(const std::vector<const CImage*>& faces, const SDdsWriteOptions& options,
               std::vector<uint8_t>& bytes, std::string& error);
// Several files' bytes as one piece of work: every level of every file is split into pieces that
// the workers share out together, so that small faces keep every core busy too. `bytes[i]` is
// file i's bytes, or empty with `errors[i]` set when EncodeDds refuses its faces.
void EncodeDdsFiles(const std::vector<std::vector<const CImage*>>& files, const SDdsWriteOptions& options,
                    std::vector<std::vector<uint8_t>>& bytes, std::vector<std::string>& errors);
bool SaveDds(const std::vector<const CImage*>& faces, const std::string& path, const SDdsWriteOptions& options,
             std::string& error);
