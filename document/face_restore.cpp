/*
 * Decodes a face's packed record through a replaceable decoder and turns a missing record,
 * exhausted memory, a CException, a failure code or an absent image into one exception type, so
 * callers need a single handler.
 */
#include "document/face_restore.h"

#include <new>
#include <utility>

#include "list/exception.h"

namespace {
RecordDecoder restoreDecoder;
}  // namespace

void SetRestoreDecoder(RecordDecoder decoder) { restoreDecoder = std::move(decoder); }

std::unique_ptr<CImage> RestoredPixels(const SFace& face, const CTexture& texture, uint32_t index) {
    const std::string which = "face " + std::to_string(index) + " of texture " + texture.name;
    if (!face.packed) throw CFaceRestoreFailed(which + " has neither pixels nor a packed record");
    std::unique_ptr<CImage> image;
    std::string detail;
    FaceFailure failure;
    try {
        failure = restoreDecoder ? restoreDecoder(face.packed, face.packedSize, image, detail)
                                 : DecodeRecord(face.packed, face.packedSize, image, detail);
    } catch (const std::bad_alloc&) {
        throw CFaceRestoreFailed(which + " could not be decoded: not enough memory");
    } catch (CException* e) {
        // The exception arrives as a pointer that this handler must free, so its text is copied
        // before the delete for use in the message.
        const std::string text = e->text();
        delete e;
        throw CFaceRestoreFailed(which + " could not be decoded: " + text);
    }
    // The image is tested apart from the code: SectorFault with an image passes, while SectorFault
    // or None without one throws.
    if ((failure != FaceFailure::None && failure != FaceFailure::SectorFault) || !image) {
        std::string why = failure == FaceFailure::None ? "the decoder gave no pixels" : FaceFailureText(failure);
        if (!detail.empty()) why += " (" + detail + ")";
        throw CFaceRestoreFailed(which + " could not be decoded: " + why);
    }
    return image;
}
