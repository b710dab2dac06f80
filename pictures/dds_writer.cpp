#include "pictures/dds_writer.h"

#include <squish.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "codec/worker_pool.h"
#include "imaging/cube_faces.h"
#include "imaging/scale_steps.h"
#include "io/replace_file.h"
#include "list/work_cancel.h"

namespace {

// One level of one face, ready to be written at `offset` of the data.
struct SLevel {
    std::unique_ptr<CImage> own;  // a halved level; null for the face's own top level
    const CImage* image = nullptr;
    size_t offset = 0;
};

// The face's pixel at (x, file row) as R, G, B, A.
void Rgba(const CImage& face, uint32_t x, uint32_t fileRow, uint8_t* out) {
    const uint8_t* p = face.pixel(x, face.height - 1 - fileRow);
    switch (face.channels) {
    case 1: out[0] = out[1] = out[2] = p[0], out[3] = 255; break;
    case 2: out[0] = out[1] = out[2] = p[0], out[3] = p[1]; break;
    case 3: out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 255; break;
    default: std::memcpy(out, p, 4); break;
    }
}

void WriteUncompressedRows(DdsFormat f, const CImage& face, uint32_t first, uint32_t last, uint8_t* out) {
    const uint32_t unit = DdsUnitBytes(f);
    uint8_t c[4];
    for (uint32_t row = first; row < last; ++row) {
        uint8_t* d = out + size_t(row) * face.width * unit;
        for (uint32_t x = 0; x < face.width; ++x, d += unit) {
            Rgba(face, x, row, c);
            switch (f) {
            case DdsFormat::BGRA8: d[0] = c[2], d[1] = c[1], d[2] = c[0], d[3] = c[3]; break;
            case DdsFormat::BGR8: d[0] = c[2], d[1] = c[1], d[2] = c[0]; break;
            default: d[0] = c[0]; break;  // L8
            }
        }
    }
}

int SquishFlags(DdsFormat f) {
    switch (f) {
    case DdsFormat::BC1: return squish::kDxt1;
    case DdsFormat::BC2: return squish::kDxt3;
    case DdsFormat::BC3: return squish::kDxt5;
    case DdsFormat::BC4: return squish::kBc4;
    default: return squish::kBc5;
    }
}

// Block rows [first, last) of one level. Blocks at the right and top edges of a level smaller
// than 4 pixels carry a mask of the pixels that exist.
void CompressBlockRows(DdsFormat f, const CImage& face, uint32_t first, uint32_t last, uint8_t* out) {
    const int flags = SquishFlags(f) | squish::kColourClusterFit;
    const uint32_t unit = DdsUnitBytes(f);
    const uint32_t blocksWide = (face.width + 3) / 4;
    uint8_t rgba[64];
    for (uint32_t by = first; by < last; ++by) {
        for (uint32_t bx = 0; bx < blocksWide; ++bx) {
            int mask = 0;
            std::memset(rgba, 0, sizeof rgba);
            for (uint32_t py = 0; py < 4; ++py)
                for (uint32_t px = 0; px < 4; ++px) {
                    const uint32_t x = bx * 4 + px, row = by * 4 + py;
                    if (x >= face.width || row >= face.height) continue;
                    Rgba(face, x, row, rgba + (py * 4 + px) * 4);
                    mask |= 1 << (py * 4 + px);
                }
            squish::CompressMasked(rgba, mask, out + (size_t(by) * blocksWide + bx) * unit, flags);
        }
    }
}

// The units of work: runs of block rows (or of pixel rows) of one level.
struct SPiece {
    const SLevel* level;
    uint32_t first, last;
};

}  // namespace

DdsFormat DefaultDdsFormat(const CImage& face) {
    if (face.normalMap && face.channels == 3) return DdsFormat::BC5;
    return face.channels == 2 || face.channels == 4 ? DdsFormat::BC3 : DdsFormat::BC1;
}

DdsFormat UncompressedDdsFormat(const CImage& face) {
    if (face.channels == 2 || face.channels == 4) return DdsFormat::BGRA8;
    return face.channels == 1 ? DdsFormat::L8 : DdsFormat::BGR8;
}

DdsFormat ChosenDdsFormat(const CImage& face, const SDdsWriteOptions& options) {
    if (options.format != DdsFormat::Unknown) return options.format;
    return options.uncompressed ? UncompressedDdsFormat(face) : DefaultDdsFormat(face);
}

DdsFormat DdsWritableFormat(const std::string& name) {
    for (DdsFormat f : {DdsFormat::BGRA8, DdsFormat::BGR8, DdsFormat::L8, DdsFormat::BC1, DdsFormat::BC2,
                        DdsFormat::BC3, DdsFormat::BC4, DdsFormat::BC5})
        if (name == DdsFormatName(f)) return f;
    return DdsFormat::Unknown;
}

bool EncodeDds(const std::vector<const CImage*>& faces, const SDdsWriteOptions& options,
               std::vector<uint8_t>& bytes, std::string& error) {
    if (faces.size() != 1 && faces.size() != 6) {
        error = "a DDS file holds one face or the six faces of a cube map, not " + std::to_string(faces.size());
        return false;
    }
    const CImage& top = *faces.front();
    for (const CImage* face : faces)
        if (!face || !face->data || face->width == 0 || face->height == 0 || face->channels == 0 ||
            face->channels > 4) {
            error = "a face has no pixels";
            return false;
        } else if (face->width != top.width || face->height != top.height) {
            error = "the faces of a cube map must all have the same size";
            return false;
        }
    const bool cube = faces.size() == 6;
    if (cube && top.width != top.height) {
        error = "the faces of a cube map must be square";
        return false;
    }
    const DdsFormat format = ChosenDdsFormat(top, options);
    if (DdsUnitBytes(format) == 0) {
        error = "no such DDS format";
        return false;
    }

    // Levels in file order: each face (by direction) from its top level down. A side that cannot
    // be halved evenly ends the chain there.
    std::vector<SLevel> levels;
    uint32_t mipCount = 0;
    for (uint32_t d = 0; d < faces.size(); ++d) {
        const CImage* face = faces[cube ? CubeFaceOrder[d] : 0];
        levels.push_back({nullptr, face, 0});
        uint32_t count = 1;
        const CImage* previous = face;
        while (options.mips && (previous->width > 1 || previous->height > 1)) {
            auto next = std::unique_ptr<CImage>(previous->clone());
            const bool halved = previous->width > 1 && previous->height > 1 ? halve(*next)
                                : previous->width > 1                        ? halveWidth(*next)
                                                                             : halveHeight(*next);
            if (!halved) break;
            previous = next.get();
            levels.push_back({std::move(next), previous, 0});
            ++count;
        }
        mipCount = count;  // the same for every face: they share one size
    }
    size_t total = 0;
    for (SLevel& level : levels) {
        uint64_t n = 0;
        DdsLevelBytes(format, level.image->width, level.image->height, n);
        level.offset = total;
        total += size_t(n);
    }

    std::vector<uint8_t> header = BuildDdsHeader(format, top.width, top.height, mipCount, cube);
    std::vector<uint8_t> out(header.size() + total);
    std::memcpy(out.data(), header.data(), header.size());
    uint8_t* data = out.data() + header.size();

    // Pieces of about 64 K pixels each, so that one large level spreads over every worker.
    const bool block = DdsBlockFormat(format);
    std::vector<SPiece> pieces;
    for (const SLevel& level : levels) {
        const uint32_t rows = block ? (level.image->height + 3) / 4 : level.image->height;
        const uint32_t rowPixels = level.image->width * (block ? 4 : 1);
        const uint32_t step = std::max<uint32_t>(1, (1u << 16) / std::max<uint32_t>(1, rowPixels));
        for (uint32_t r = 0; r < rows; r += step) pieces.push_back({&level, r, std::min(rows, r + step)});
    }
    std::atomic<size_t> next{0};
    const uint32_t workers = std::max<uint32_t>(
        1, std::min<uint32_t>(options.workers ? options.workers : UsableCores(), uint32_t(pieces.size())));
    RunWorkers(workers, [&](uint32_t) {
        for (size_t i; (i = next.fetch_add(1)) < pieces.size();) {
            ThrowIfWorkCancelled();
            const SPiece& p = pieces[i];
            uint8_t* at = data + p.level->offset;
            if (block) CompressBlockRows(format, *p.level->image, p.first, p.last, at);
            else WriteUncompressedRows(format, *p.level->image, p.first, p.last, at);
        }
    });
    bytes = std::move(out);
    return true;
}

bool SaveDds(const std::vector<const CImage*>& faces, const std::string& path, const SDdsWriteOptions& options,
             std::string& error) {
    std::vector<uint8_t> bytes;
    if (!EncodeDds(faces, options, bytes, error)) return false;
    const SReplaceResult written = ReplaceFileBytes(path, bytes.data(), bytes.size());
    if (!written.ok) error = written.reason;
    return written.ok;
}
