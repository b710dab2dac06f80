/*
 * Turns picture files into textures and texture faces back into bitmaps, telling the user about
 * failures through messages. On import, LoadPrimaryPicture hands over the first face, and both
 * import functions pass it to ImportPictureFace, which resizes, adds the companion's alpha, checks
 * or packs each face and only then stores the texture. On export, the colour and the alpha are
 * split into separate one-purpose pictures and saved one after the other.
 */
#include "pictures/picture_import.h"

#include <memory>
#include <optional>

#include "codec/face_pack.h"
#include "pictures/bmp_status.h"
#include "pictures/bmp_writer.h"
#include "pictures/image_loader.h"
#include "pictures/image_loader_companion.h"
#include "imaging/resample.h"
#include "list/messages.h"

namespace {

void Message(const std::string& text) { ShowMessage("message", text); }

uint32_t PowerOfTwoAtLeast64(uint32_t side) {
    // The bound stops doubling at the highest 32-bit power of two; one more shift would give 0 and
    // the loop would never end. A side of 3,000,000,000 therefore gets 2,147,483,648, less than
    // itself.
    uint32_t p = 64;
    while (p < side && p < 0x80000000u) p <<= 1;
    return p;
}

// A grey (1 channel) or grey-and-alpha (2 channel) picture that receives a companion's alpha
// becomes grey RGB first, so the face shows what the picture showed. (The companion replaces a
// picture's own alpha.)
void PrepareForAlpha(CImage& picture) {
    // A 2-channel picture passes through both steps: down to grey alone, then up to three
    // channels. Pictures with 3 or 4 channels stay as they are.
    if (picture.channels == 2) picture.setChannelCount(1, FillLeave);
    if (picture.channels == 1) picture.setChannelCount(3, FillReplicate);
}

}  // namespace

void ProposedTextureSize(uint32_t width, uint32_t height, uint32_t& proposedWidth, uint32_t& proposedHeight) {
    proposedWidth = PowerOfTwoAtLeast64(width);
    proposedHeight = PowerOfTwoAtLeast64(height);
}

CImage* LoadPrimaryPicture(const std::string& path, std::vector<std::unique_ptr<CImage>>* further) {
    std::vector<std::unique_ptr<CImage>> faces;
    if (!LoadImageFaces(path, faces)) {
        Message("Primary File could not be loaded (" + ImageLoadErrorText() + "):\n" + path);
        return nullptr;
    }
    // Relies on a successful load giving at least one face. When `further` is null, the other
    // faces are destroyed on return.
    if (further) further->assign(std::make_move_iterator(faces.begin() + 1), std::make_move_iterator(faces.end()));
    return faces.front().release();
}

std::string PictureExceptionText(const CException& e) {
    const std::string reason = ImageLoadErrorText();
    return e.text() + (reason.empty() ? std::string() : ": " + reason);
}

namespace {

// The common path of both imports: with `pack` set each face is packed, without it each is only
// tested with Packable. It owns `picture` from the first line, so every early return destroys it.
CTexture* ImportPictureFace(CImage* picture, const std::string& path, uint32_t width, uint32_t height,
                            const std::string& name, CTexFolder& folder, std::optional<CompressionMode> pack,
                            std::vector<std::unique_ptr<CImage>> further) {
    std::unique_ptr<CImage> primary(picture);
    // Done before the companion is loaded, so the companion is matched to the final size and not
    // to the file's.
    resample(*primary, width, height);

    std::string failure;
    std::unique_ptr<CImage> companion(LoadAlphaCompanion(path, PathExtension(path), failure));
    // An unreadable companion does not stop the import; the picture goes on without its alpha.
    if (!failure.empty()) Message(failure);
    if (companion) {
        if (companion->width != primary->width || companion->height != primary->height)
            resample(*companion, primary->width, primary->height);
        // Must come before takeAlpha, so that the alpha joins colour channels and not a lone grey
        // one.
        PrepareForAlpha(*primary);
        primary->takeAlpha(companion.release());
    }

    auto texture = std::make_unique<CTexture>();
    texture->name = name;
    // The texture takes over the faces; this list only points at them for the check below.
    std::vector<SFace*> faces{texture->appendFace(primary.release())};
    for (std::unique_ptr<CImage>& next : further) {
        resample(*next, width, height);
        faces.push_back(texture->appendFace(next.release()));
    }
    // One refused face drops the whole texture. As nothing has been stored yet, the folder is
    // untouched.
    for (SFace* face : faces)
        if (!(pack ? PackFace(*face, *pack) : Packable(face->image))) {
            Message("The picture is too large for a texture (more than 16 MiB of pixels):\n" + path);
            return nullptr;
        }
    CTexture* stored = texture.release();
    // When the folder refuses the texture, it is still ours to delete, and the caller gets null
    // without a message.
    if (!folder.textures.insert(stored)) {
        delete stored;
        return nullptr;
    }
    return stored;
}

}  // namespace

CTexture* ImportPicture(CImage* picture, const std::string& path, uint32_t width, uint32_t height,
                        const std::string& name, CTexFolder& folder, CompressionMode mode) {
    return ImportPictureFace(picture, path, width, height, name, folder, mode, {});
}

CTexture* ImportPictureUnpacked(CImage* picture, const std::string& path, uint32_t width, uint32_t height,
                                const std::string& name, CTexFolder& folder,
                                std::vector<std::unique_ptr<CImage>> further) {
    return ImportPictureFace(picture, path, width, height, name, folder, std::nullopt, std::move(further));
}

std::string ExportCompanionPath(const std::string& path) {
    // Removing only three characters keeps the dot before a three-letter extension. A path of
    // three characters or fewer gives just "alpha.bmp".
    return (path.size() > 3 ? path.substr(0, path.size() - 3) : std::string()) + "alpha.bmp";
}

std::vector<std::string> BitmapExportSuffixes(const CImage& face) {
    // The same channel test as in ExportFaceToBitmaps; the two must agree, or the listed names
    // would differ from the files written.
    if (face.channels == 4 || face.channels == 2) return {".bmp", ".alpha.bmp"};
    return {".bmp"};
}

bool ExportFaceToBitmaps(const CImage& face, const std::string& path) {
    // Colour from channels 0-2; a grey face (1 or 2 channels) is written as grey from channel 0.
    // Alpha is the fourth channel, or the second of a grey-and-alpha face.
    const uint32_t colourChannels = face.channels >= 3 ? 3 : 1;
    const bool hasAlpha = face.channels == 4 || face.channels == 2;
    std::unique_ptr<CImage> primary(face.extractChannels(0, colourChannels));
    // The last channel is the alpha: index 3 of four, or index 1 of two.
    std::unique_ptr<CImage> secondary(hasAlpha ? face.extractChannels(face.channels - 1, 1) : nullptr);
    std::string reason;
    if (!primary || !SaveBmp(*primary, path, &reason)) {
        Message("Unable to save Primary Bitmap (" + BmpErrorText() + (reason.empty() ? "" : ", " + reason) + "): " + path);
        return false;
    }
    // Frees the colour copy before the second file is written.
    primary.reset();
    // A failure here returns false but leaves the primary bitmap, already saved, on disk.
    if (secondary && !SaveBmp(*secondary, ExportCompanionPath(path), &reason)) {
        Message("Unable to save Secondary Bitmap (" + BmpErrorText() + (reason.empty() ? "" : ", " + reason) +
                "): " + ExportCompanionPath(path));
        return false;
    }
    return true;
}
