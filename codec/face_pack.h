#pragma once
// Packed face records: what a FACE chunk of an archive and a version-2 texture file hold.
//
//   offset 0  u32 LE  crc            CRC-32 of bytes 4 .. end of record
//   offset 4  u8      widthLog2      width  = 1 << widthLog2
//   offset 5  u8      heightLog2     height = 1 << heightLog2
//   offset 6  u8      bytesPerPixel  channels of the pixel buffer, 1 to 4
//   offset 7  u8      flags          bits 0-6 method (0 raw, 1 Sector, 2 bzip2), bit 7 normal map
//   offset 8  ...     payload        raw pixel bytes, a Sector payload or one bzip2 stream
//
// The record's length is not stored inside it; the container supplies it. The payload capacity
// is 16 MiB for every method, which a 2048 x 2048 face of 4 bytes per pixel fills exactly.
#include <cstdint>

#include "model/texture.h"

// The compression setting (each document has its own, BZ2 at first, never stored). Its
// numbering (0 = Auto) differs from the method numbers stored in a record's flags (0 = raw).
enum class CompressionMode : uint8_t { Auto = 0, None = 1, Sector = 2, BZ2 = 3 };

constexpr uint32_t FaceHeaderSize = 8;
constexpr uint32_t PayloadCapacity = 0x1000000;  // 16 MiB
constexpr uint8_t MethodRaw = 0;
constexpr uint8_t MethodSector = 1;
constexpr uint8_t MethodBz2 = 2;
constexpr uint8_t MethodMask = 0x7F;
constexpr uint8_t NormalMapFlag = 0x80;

struct SFaceHeader {
    uint32_t crc = 0;
    uint8_t widthLog2 = 0;
    uint8_t heightLog2 = 0;
    uint8_t bytesPerPixel = 0;
    uint8_t flags = 0;

    // Reads / writes the 8 header bytes (little-endian CRC first).
    static SFaceHeader read(const uint8_t* bytes);
    void write(uint8_t* bytes) const;

    uint8_t method() const { return flags & MethodMask; }
    bool normal() const { return (flags & NormalMapFlag) != 0; }
    void setMethod(uint8_t method, bool normalMap) {
        flags = uint8_t((method & MethodMask) | (normalMap ? NormalMapFlag : 0));
    }
    // Sides from the exponents; 0 when an exponent is 32 or more (no such side exists).
    uint32_t width() const { return widthLog2 < 32 ? 1u << widthLog2 : 0; }
    uint32_t height() const { return heightLog2 < 32 ? 1u << heightLog2 : 0; }
    // width x height x bytesPerPixel; 0 when a side does not exist, UINT64_MAX when the
    // product does not fit 64 bits. Readers compare it with what they can hold before allocating.
    uint64_t rawSize() const;
};

// The calling thread's record buffer of FaceHeaderSize + PayloadCapacity bytes, made at its first
// use: header at offset 0, payload from offset FaceHeaderSize. PackFace assembles every record
// here; the archive unpacking and the texture-file reader reuse it to read and convert records.
uint8_t* RecordScratch();

// Replaces face.packed / face.packedSize by a freshly packed record of face.image, using
// the given mode. Sector falls back to raw when it is not applicable or not
// smaller than the raw bytes; BZ2 falls back to raw when the library fails; Auto keeps the
// smallest of raw, Sector and bzip2 (ties keep raw before Sector before bzip2), running the
// Sector and bzip2 trials at the same time.
//
// Returns false, and leaves the face without a record (packed null, packedSize 0; the old
// record no longer describes the pixels), when the face cannot be described by a record: no
// image or pixels, channels outside 1 to 4, a side that is not a power of two (the record only
// stores exponents, so the unpacked face would have another shape), or raw pixel bytes above
// the 16 MiB payload capacity (for example 4096 x 4096 x 3). Such faces are refused in every
// mode, so a record's payload never exceeds the capacity and raw storage is always possible.
bool PackFace(SFace& face, CompressionMode mode);

// The memory one packer works in, for packing on several threads at once (each needs its own):
// `record` holds FaceHeaderSize + PayloadCapacity bytes, `sectorTrial` PayloadCapacity bytes.
// The two-argument PackFace uses the calling thread's own buffers.
struct SPackBuffers {
    uint8_t* record;
    uint8_t* sectorTrial;
};
// PackFace with the caller's buffers. Auto runs its two trials on two threads only when
// `parallelTrials` is set; a caller that already keeps every core busy passes false.
bool PackFace(SFace& face, CompressionMode mode, const SPackBuffers& buffers, bool parallelTrials);

// True when PackFace accepts the face's image (see above for what it refuses).
bool Packable(const CImage* image);

// The Auto rule on the three candidate sizes (0xFFFFFFFF for a failed trial): the method whose
// size is smallest, ties going to raw, then Sector, then bzip2.
uint8_t ChooseAutoMethod(uint32_t rawSize, uint32_t sectorSize, uint32_t bz2Size);

// Smallest e with 2^e >= side (0 for sides 0 and 1).
uint8_t SideLog2(uint32_t side);

// True when the record is at least a header long and its stored CRC equals Crc32 of bytes
// 4 .. size - 1.
bool RecordCrcMatches(const uint8_t* record, uint32_t size);
