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
#include "pictures/bc_fast_encoder.h"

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
void CompressBlockRows(DdsFormat f, DdsQuality quality, const CImage& face, uint32_t first, uint32_t last,
                       uint8_t* out) {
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
            uint8_t* block = out + (size_t(by) * blocksWide + bx) * unit;
            if (quality == DdsQuality::Fast) EncodeBlockFast(f, rgba, uint32_t(mask), block);
            else squish::CompressMasked(rgba, mask, block, flags);
        }
    }
}

struct SDdsJob;

// The units of work: runs of block rows (or of pixel rows) of one level of one file.
struct SPiece {
    SDdsJob* job;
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

namespace {

// One file being made: its levels, and the bytes they are written into.
struct SDdsJob {
    DdsFormat format = DdsFormat::Unknown;
    std::vector<SLevel> levels;
    std::vector<uint8_t> out;
    size_t dataOffset = 0;  // where the levels start in `out` (after the header)
};

// Checks `faces` and lays out their file: the header, the levels (each face's halvings made
// here) and room for their data.
bool PrepareDds(const std::vector<const CImage*>& faces, const SDdsWriteOptions& options, SDdsJob& job,
                std::string& error) {
    if (faces.size() != 1 && faces.size() != 6) {
        error = "a DDS file holds one face or the six faces of a cube map, not " + std::to_string(faces.size());
        return false;
    }
    const CImage* top = faces.front();
    for (const CImage* face : faces)
        if (!face || !face->data || face->width == 0 || face->height == 0 || face->channels == 0 ||
            face->channels > 4) {
            error = "a face has no pixels";
            return false;
        } else if (face->width != top->width || face->height != top->height) {
            error = "the faces of a cube map must all have the same size";
            return false;
        }
    const bool cube = faces.size() == 6;
    if (cube && top->width != top->height) {
        error = "the faces of a cube map must be square";
        return false;
    }
    const DdsFormat format = ChosenDdsFormat(*top, options);
    if (DdsWritableFormat(DdsFormatName(format)) != format) {  // BC7 and the read-only formats too
        error = "no such DDS format";
        return false;
    }
    job.format = format;

    // Levels in file order: each face (by direction) from its top level down. A side that cannot
    // be halved evenly ends the chain there.
    uint32_t mipCount = 0;
    for (uint32_t d = 0; d < faces.size(); ++d) {
        const CImage* face = faces[cube ? CubeFaceOrder[d] : 0];
        job.levels.push_back({nullptr, face, 0});
        uint32_t count = 1;
        const CImage* previous = face;
        while (options.mips && (previous->width > 1 || previous->height > 1)) {
            ThrowIfWorkCancelled();
            auto next = std::unique_ptr<CImage>(previous->clone());
            const bool halved = previous->width > 1 && previous->height > 1 ? halve(*next)
                                : previous->width > 1                        ? halveWidth(*next)
                                                                             : halveHeight(*next);
            if (!halved) break;
            previous = next.get();
            job.levels.push_back({std::move(next), previous, 0});
            ++count;
        }
        mipCount = count;  // the same for every face: they share one size
    }
    size_t total = 0;
    for (SLevel& level : job.levels) {
        uint64_t n = 0;
        DdsLevelBytes(format, level.image->width, level.image->height, n);
        level.offset = total;
        total += size_t(n);
    }
    const std::vector<uint8_t> header = BuildDdsHeader(format, top->width, top->height, mipCount, cube);
    job.out.resize(header.size() + total);
    std::memcpy(job.out.data(), header.data(), header.size());
    job.dataOffset = header.size();
    return true;
}

// The pieces of a job's levels: about 64 K pixels each, so that one large level spreads over
// every worker.
void AddPieces(SDdsJob& job, std::vector<SPiece>& pieces) {
    const bool block = DdsBlockFormat(job.format);
    for (const SLevel& level : job.levels) {
        const uint32_t rows = block ? (level.image->height + 3) / 4 : level.image->height;
        const uint32_t rowPixels = level.image->width * (block ? 4 : 1);
        const uint32_t step = std::max<uint32_t>(1, (1u << 16) / std::max<uint32_t>(1, rowPixels));
        for (uint32_t r = 0; r < rows; r += step) pieces.push_back({&job, &level, r, std::min(rows, r + step)});
    }
}

}  // namespace

void EncodeDdsFiles(const std::vector<std::vector<const CImage*>>& files, const SDdsWriteOptions& options,
                    std::vector<std::vector<uint8_t>>& bytes, std::vector<std::string>& errors) {
    const uint32_t cores = options.workers ? options.workers : UsableCores();
    std::vector<SDdsJob> jobs(files.size());
    std::vector<char> prepared(files.size(), 0);
    errors.assign(files.size(), std::string());
    // The halvings of different files are made side by side.
    std::atomic<size_t> nextFile{0};
    RunWorkers(std::max<uint32_t>(1, std::min<uint32_t>(cores, uint32_t(files.size()))), [&](uint32_t) {
        for (size_t i; (i = nextFile.fetch_add(1)) < files.size();)
            prepared[i] = PrepareDds(files[i], options, jobs[i], errors[i]);
    });
    std::vector<SPiece> pieces;
    for (size_t i = 0; i < jobs.size(); ++i)
        if (prepared[i]) AddPieces(jobs[i], pieces);
    std::atomic<size_t> next{0};
    const uint32_t workers = std::max<uint32_t>(1, std::min<uint32_t>(cores, uint32_t(pieces.size())));
    RunWorkers(workers, [&](uint32_t) {
        for (size_t i; (i = next.fetch_add(1)) < pieces.size();) {
            ThrowIfWorkCancelled();
            const SPiece& p = pieces[i];
            SDdsJob& job = *p.job;
            uint8_t* at = job.out.data() + job.dataOffset + p.level->offset;
            if (DdsBlockFormat(job.format))
                CompressBlockRows(job.format, options.quality, *p.level->image, p.first, p.last, at);
            else WriteUncompressedRows(job.format, *p.level->image, p.first, p.last, at);
        }
    });
    bytes.assign(files.size(), std::vector<uint8_t>());
    for (size_t i = 0; i < jobs.size(); ++i)
        if (prepared[i]) bytes[i] = std::move(jobs[i].out);
}

bool EncodeDds(const std::vector<const CImage*>& faces, const SDdsWriteOptions& options,
               std::vector<uint8_t>& bytes, std::string& error) {
    std::vector<std::vector<uint8_t>> out;
    std::vector<std::string> errors;
    EncodeDdsFiles({faces}, options, out, errors);
    if (!errors.front().empty()) {
        error = errors.front();
        return false;
    }
    bytes = std::move(out.front());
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
