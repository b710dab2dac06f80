#pragma once
// Pictures in and out of textures: the work of the editor's "Image(s)..." import and of the
// bitmap export of one face, without its dialogs. The caller asks for the size (the resize
// window) and a free name (the name prompt) in between.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "list/exception.h"
#include "codec/face_pack.h"
#include "model/folder.h"
#include "model/image.h"

// The size the import proposes: each side brought up to a power of two of at least 64
// (100 x 50 -> 128 x 64, 32 x 32 -> 64 x 64).
void ProposedTextureSize(uint32_t width, uint32_t height, uint32_t& proposedWidth, uint32_t& proposedHeight);
inline bool NeedsResize(const CImage& picture) {
    uint32_t w, h;
    ProposedTextureSize(picture.width, picture.height, w, h);
    return w != picture.width || h != picture.height;
}

// Loads the picture at `path` (the reader chosen by its extension). Null after the message
// "Primary File could not be loaded (<reason>):\n<path>" (caption "message"). A PNG library
// error leaves as CException*. A picture of several faces (a DDS cube map) gives its first face
// slot here and the others in `further`, when given (see LoadImageFaces).
CImage* LoadPrimaryPicture(const std::string& path, std::vector<std::unique_ptr<CImage>>* further = nullptr);

// The reason a picture's load ended in a library exception, for the command's refusal: the
// exception's own text, then the reader's reason (libpng's message), e.g.
// "critical png-error: Read Error".
std::string PictureExceptionText(const CException& e);

// Brings `picture` (owned from now on) to width x height, takes the alpha companion beside
// `path` when there is one (resampled to the same size; an unreadable companion gives the
// message "Secondary File could not be loaded (...)" and the picture stays without alpha), and
// stores it as the only face of the new texture `name` in `folder`, packed with `mode`. `name` must be free. Null (the picture destroyed) when the face is too
// large to pack (more than 16 MiB of pixels), after a message.
CTexture* ImportPicture(CImage* picture, const std::string& path, uint32_t width, uint32_t height,
                        const std::string& name, CTexFolder& folder, CompressionMode mode);
// The same without packing: the face is left without a record for the caller to pack together
// with others (PackFaces packs them on every core). Faces PackFace would refuse are refused
// here all the same, with the same message, so packing them later cannot fail for their shape.
// `further` faces (the rest of a cube map) follow the first, brought to the same size; the alpha
// companion applies to the first face only.
CTexture* ImportPictureUnpacked(CImage* picture, const std::string& path, uint32_t width, uint32_t height,
                                const std::string& name, CTexFolder& folder,
                                std::vector<std::unique_ptr<CImage>> further = {});

// The companion bitmap path of an export: `path` without its last 3 characters, then
// "alpha.bmp" (wall.bmp -> wall.alpha.bmp).
std::string ExportCompanionPath(const std::string& path);

// The files a bitmap export of `face` writes, as endings of its name: {".bmp"}, and
// ".alpha.bmp" after it when the face has alpha (see ExportCompanionPath).
std::vector<std::string> BitmapExportSuffixes(const CImage& face);

// Writes `face` as a 24-bit bitmap at `path` and, when it has alpha, the alpha as a grey bitmap
// at ExportCompanionPath(path). Messages "Unable to save Primary Bitmap (...): <path>" and
// "Unable to save Secondary Bitmap (...): <path>" on failure; false when any file failed.
bool ExportFaceToBitmaps(const CImage& face, const std::string& path);
