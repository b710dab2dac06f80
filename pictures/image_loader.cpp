#include "pictures/image_loader.h"

#include <memory>
#include <strings.h>

#include "pictures/bmp_reader.h"
#include "pictures/dds_reader.h"
#include "pictures/jpeg_reader.h"
#include "pictures/png_reader.h"
#include "pictures/tga_reader.h"
#include "pictures/webp_reader.h"
#include "list/exception.h"

const SImageLoader ImageLoaders[ImageLoaderCount] = {
    {"bmp", ReadBmp, BmpErrorText},
    {"jpg", ReadJpeg, JpegErrorText},
    {"jpeg", ReadJpeg, JpegErrorText},
    {"png", ReadPng, PngErrorText},
    {"tga", ReadTga, TgaErrorText},
    {"dds", ReadDds, DdsErrorText},
    {"webp", ReadWebp, WebpErrorText},
};

namespace {

struct SLoadState {
    int status = ImageLoadOk;
    std::string readerText;
};
SLoadState& state() {
    static SLoadState s;
    return s;
}

void Failed(const SImageLoader& loader) {
    state().status = ImageLoadReaderFailed;
    state().readerText = loader.errorText();
}

// One reader's attempt. An empty picture (a TGA file of image type 0, a bitmap of width 0)
// cannot become a texture; it is refused here so that every importer sees it as a failure.
bool TryReader(const SImageLoader& loader, const std::string& path, CImage& image, bool& empty) {
    CImage decoded;
    if (!loader.read(path, decoded)) return false;
    empty = decoded.byteSize() == 0;
    if (empty) return false;
    // Only a reader that knows its picture is a normal map (DDS BC5) says so.
    const bool normalMap = decoded.normalMap;
    decoded.moveInto(image);
    image.normalMap = normalMap;
    return true;
}
}  // namespace

std::string PathExtension(const std::string& path) {
    // Only the file name counts: a "." in a directory name is no extension.
    for (size_t i = path.size(); i-- > 1;) {
        if (path[i] == '/') break;
        if (path[i] == '.') return path.substr(i + 1);
    }
    return {};
}

bool LoadImageFile(const std::string& path, const char* extension, CImage& image) {
    const std::string given = extension ? std::string(extension) : PathExtension(path);
    const bool probing = extension == nullptr && given.empty();
    state() = SLoadState{};
    for (const SImageLoader& loader : ImageLoaders) {
        if (!probing && strcasecmp(given.c_str(), loader.extension) != 0) continue;
        bool empty = false;
        if (probing) {
            // Without an extension each reader is only a guess: a PNG library error means
            // "not this format" and the next reader is tried.
            try {
                if (TryReader(loader, path, image, empty)) return true;
            } catch (CException* e) {
                delete e;
            }
            if (empty) {
                state().status = ImageLoadEmpty;
                return false;
            }
            continue;
        }
        try {
            if (TryReader(loader, path, image, empty)) return true;
        } catch (CException*) {
            Failed(loader);
            throw;
        }
        if (empty)
            state().status = ImageLoadEmpty;
        else
            Failed(loader);
        return false;
    }
    state().status = ImageLoadNoReader;
    return false;
}

CImage* LoadNewImage(const std::string& path, const char* extension) {
    auto image = std::make_unique<CImage>();
    if (!LoadImageFile(path, extension, *image)) return nullptr;
    return image.release();
}

int ImageLoadStatus() { return state().status; }

std::string ImageLoadErrorText() {
    switch (state().status) {
    case ImageLoadOk: return "MB_OK";
    case ImageLoadNoReader: return "MC_EXT_NOT_SUPPORTED";
    case ImageLoadReaderFailed: return state().readerText;
    case ImageLoadEmpty: return "MC_EMPTY_IMAGE";
    default: return "no error or undefined error";
    }
}

bool LoadImageFaces(const std::string& path, std::vector<std::unique_ptr<CImage>>& faces) {
    if (strcasecmp(PathExtension(path).c_str(), "dds") != 0) {
        auto image = std::make_unique<CImage>();
        if (!LoadImageFile(path, nullptr, *image)) return false;
        faces.clear();
        faces.push_back(std::move(image));
        return true;
    }
    state() = SLoadState{};
    std::vector<std::unique_ptr<CImage>> read;
    if (!ReadDdsFaces(path, read)) {
        state().status = ImageLoadReaderFailed;
        state().readerText = DdsErrorText();
        return false;
    }
    if (read.front()->byteSize() == 0) {
        state().status = ImageLoadEmpty;
        return false;
    }
    faces = std::move(read);
    return true;
}
