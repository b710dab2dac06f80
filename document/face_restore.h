#pragma once
// Pixels for a face that comes back into the archive through an undo or a redo: the history keeps
// the face's packed record, not its pixels, so they are decoded again. A record that does not
// decode, or a decode that runs out of memory, must not leave a face without pixels: it fails the
// undo or redo of the whole step, before the archive has changed, with a text that names the face.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "codec/face_unpack.h"
#include "model/texture.h"

class CFaceRestoreFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The pixels of `face` (face `index` of `texture`, for the text) decoded from its record; throws
// CFaceRestoreFailed when the record gives none. A Sector fault is no failure here, as it is none
// when the archive loads: the decoder told the user and the face keeps what it decoded.
std::unique_ptr<CImage> RestoredPixels(const SFace& face, const CTexture& texture, uint32_t index);

// The decoder RestoredPixels uses; an empty function restores DecodeRecord. Tests put one in that
// fails or throws std::bad_alloc, as a real decode does on a damaged record or a full memory.
using RecordDecoder = std::function<FaceFailure(const uint8_t* record, uint32_t size, std::unique_ptr<CImage>& image,
                                                std::string& detail)>;
void SetRestoreDecoder(RecordDecoder decoder);
