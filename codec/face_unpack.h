#pragma once
// Turning a packed face record back into pixels.
#include <cstdint>
#include <memory>
#include <string>

#include "model/image.h"

// Why a face did not unpack.
// SectorFault is no failure for the load (the face keeps what the decoder produced, as the
// decoder's own messages told the user), but `plq verify` counts it.
enum class FaceFailure { None, Unreadable, CrcMismatch, Malformed, Decompression, SectorFault };
const char* FaceFailureText(FaceFailure f);

// Decodes a record (header and payload, `size` bytes; its CRC is checked by the caller) into a
// new image. Everything in the record is untrusted: a header that no packer writes (channels
// outside 1 to 4, more than 16 MiB of pixels, an unknown method) or a payload too short for its
// pixels gives Malformed; a bzip2 failure gives Decompression with the text Bz2ErrorText() gives
// for that call's code in `detail`.
// Sector faults are shown by the decoder itself; the face keeps what it decoded (SectorFault),
// pixels the stream never painted being zero.
FaceFailure DecodeRecord(const uint8_t* record, uint32_t size, std::unique_ptr<CImage>& image, std::string& detail);

// The same checks and decoding into memory the caller provides, for checking many faces without
// allocating pixels for each: the pixels go to `pixels`, which must hold `capacity` bytes. A
// record whose pixels need more is Malformed, as one beyond 16 MiB is; a capacity of
// PayloadCapacity therefore takes every record DecodeRecord takes.
FaceFailure DecodeRecordInto(const uint8_t* record, uint32_t size, uint8_t* pixels, uint64_t capacity,
                             std::string& detail);
