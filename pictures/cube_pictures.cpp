/*
 * Turns picture files into cube map textures and back. On the way in, the ending of a file's name
 * gives its direction, six files are sorted into the texture's face slots, and the loaded faces
 * are brought to one side length and handed to a folder as a texture; a single picture is split
 * into faces instead. On the way out, the faces are written as one assembled picture or as six.
 * Failures come back as a sentence in `reason`.
 */
#include "pictures/cube_pictures.h"

#include <algorithm>
#include <cctype>

#include "codec/face_pack.h"
#include "imaging/cube_layout.h"
#include "imaging/resample.h"
#include "list/exception.h"
#include "model/latin1.h"
#include "model/names.h"
#include "pictures/image_loader.h"
#include "pictures/picture_import.h"
#include "pictures/png_writer.h"

namespace {

// Several words share a direction: "top", "posy", "py" and "+y" all mean CubePosY.
struct SDirectionWord {
    const char* word;
    CubeDirection direction;
};

// Longer words first, so that "negx" is never taken for its ending "x"-word.
constexpr SDirectionWord DirectionWords[] = {
    {"bottom", CubeNegY}, {"front", CubePosZ}, {"right", CubePosX}, {"back", CubeNegZ}, {"left", CubeNegX},
    {"posx", CubePosX},   {"negx", CubeNegX},  {"posy", CubePosY},  {"negy", CubeNegY}, {"posz", CubePosZ},
    {"negz", CubeNegZ},   {"top", CubePosY},   {"px", CubePosX},    {"nx", CubeNegX},   {"py", CubePosY},
    {"ny", CubeNegY},     {"pz", CubePosZ},    {"nz", CubeNegZ},    {"+x", CubePosX},   {"-x", CubeNegX},
    {"+y", CubePosY},     {"-y", CubeNegY},    {"+z", CubePosZ},    {"-z", CubeNegZ},
};

// Indexed by CubeDirection, so the order must follow its values.
const char* const DirectionNames[6] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};

bool IsSeparator(char c) { return c == '_' || c == '-' || c == '.' || c == ' '; }

// "maps/sky_posx.png" gives "sky_posx". A dot at the very start is no extension, so ".png" stays
// whole.
std::string Stem(const std::string& path) {
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

// The cast matters: tolower is undefined for negative values, which a plain char holding a
// non-ASCII byte can be.
std::string Lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The direction word the stem ends in and where it starts.
const SDirectionWord* WordAtEnd(const std::string& stem, size_t& start) {
    // Lowering works byte by byte and keeps the length, so `start` is also valid in the caller's
    // stem.
    const std::string lower = Lower(stem);
    for (const SDirectionWord& w : DirectionWords) {
        const std::string word = w.word;
        if (lower.size() < word.size() || lower.compare(lower.size() - word.size(), word.size(), word) != 0) continue;
        // Written even when the word is then refused for want of a separator, so `start` means
        // something only when a word is returned. For "sky_negx" it is 8 - 4 = 4, and the '_' at 3
        // lets the word through; "skynegx" is refused.
        start = lower.size() - word.size();
        // A signed word brings its own separator ("sky-x"); the others need one before them.
        if (start == 0 || IsSeparator(lower[start - 1]) || word[0] == '+' || word[0] == '-') return &w;
    }
    return nullptr;
}

std::string FileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Loads one picture, turning a library exception into the reason.
std::unique_ptr<CImage> LoadPicture(const std::string& path, std::string& reason) {
    std::unique_ptr<CImage> picture;
    try {
        picture.reset(LoadNewImage(path));
    } catch (CException* raw) {
        // The exception is thrown as a pointer, so the catcher owns it and has to free it once its
        // text is taken.
        std::unique_ptr<CException> e(raw);
        reason = path + ": " + PictureExceptionText(*e);
        return nullptr;
    }
    // Null without an exception is the loader's other way to fail; its reason lies in the loader's
    // own error text.
    if (!picture) reason = path + ": cannot be read (" + ImageLoadErrorText() + ")";
    return picture;
}

}  // namespace

std::optional<CubeDirection> CubeDirectionOfName(const std::string& path) {
    size_t start = 0;
    const SDirectionWord* w = WordAtEnd(Stem(path), start);
    if (!w) return std::nullopt;
    return w->direction;
}

// "sky_posx.png" becomes "sky_" once the word is cut, then "sky". A file called just "posx.png"
// leaves an empty string, which callers must expect.
std::string CubeNameWithoutDirection(const std::string& path) {
    std::string stem = Stem(path);
    size_t start = 0;
    if (WordAtEnd(stem, start)) stem.erase(start);
    while (!stem.empty() && IsSeparator(stem.back())) stem.pop_back();
    return stem;
}

std::string CubeTextureName(const std::string& firstFile) {
    const std::string stem = CubeNameWithoutDirection(firstFile);
    return stem.empty() ? std::string("cube") : CutName(FileNameToLatin1(stem));
}

// `bySlot` is written only on success. With exactly six files and no direction named twice, each
// of the six slots is sure to be filled.
bool OrderCubeFiles(const std::vector<std::string>& files, std::vector<std::string>& bySlot, std::string& reason) {
    if (files.size() != 6) {
        reason = "a cube map is one picture or six, not " + std::to_string(files.size());
        return false;
    }
    std::vector<std::string> slots(6);
    for (const std::string& file : files) {
        const std::optional<CubeDirection> direction = CubeDirectionOfName(file);
        if (!direction) {
            reason = FileName(file) + " names no direction (posx/negx/..., px/nx/..., right/left/top/bottom/front/back "
                                      "or +x/-x/...)";
            return false;
        }
        // CubeFaceOrder turns a direction into the slot where the texture keeps that face;
        // ExportCubeFaces uses the same table, so both ways agree. An empty string marks a slot
        // still free.
        std::string& slot = slots[CubeFaceOrder[*direction]];
        if (!slot.empty()) {
            reason = FileName(slot) + " and " + FileName(file) + " both name " + DirectionNames[*direction];
            return false;
        }
        slot = file;
    }
    bySlot = std::move(slots);
    return true;
}

// An empty result means failure, with the cause in `reason`. Six faces come back in slot order,
// not in the order the files were given. Any count other than one or six is refused by
// OrderCubeFiles.
std::vector<std::unique_ptr<CImage>> LoadCubeFaces(const std::vector<std::string>& files, std::string& reason) {
    std::vector<std::unique_ptr<CImage>> faces;
    if (files.size() == 1) {
        std::unique_ptr<CImage> picture = LoadPicture(files[0], reason);
        if (!picture) return faces;
        std::string why;
        faces = SplitCubePicture(*picture, why);
        if (faces.empty()) reason = files[0] + ": " + why;
        return faces;
    }
    std::vector<std::string> bySlot;
    if (!OrderCubeFiles(files, bySlot, reason)) return faces;
    for (const std::string& file : bySlot) {
        std::unique_ptr<CImage> face = LoadPicture(file, reason);
        if (!face) return {};
        // Each face is compared with the first, so the message can name bySlot[0] as the other
        // file.
        if (!faces.empty() && (face->width != faces[0]->width || face->height != faces[0]->height)) {
            reason = file + " is " + std::to_string(face->width) + " x " + std::to_string(face->height) + ", " +
                     bySlot[0] + " " + std::to_string(faces[0]->width) + " x " + std::to_string(faces[0]->height) +
                     ": the six pictures of a cube map share one size";
            return {};
        }
        // In effect this tests the first face: later ones have already matched its size, and it
        // was square.
        if (face->width != face->height) {
            reason = file + " is not square (" + std::to_string(face->width) + " x " + std::to_string(face->height) + ")";
            return {};
        }
        faces.push_back(std::move(face));
    }
    return faces;
}

// Asks for the proposal for a square picture and takes its width as the side.
uint32_t ProposedCubeSide(uint32_t side) {
    uint32_t w, h;
    ProposedTextureSize(side, side, w, h);
    return w;
}

// `side` is the final side of each face, and the entries of `faces` must not be null. Once the
// loop below begins, the images move out of `faces` one by one, so after a later failure the
// vector can't be used for a second try.
CTexture* ImportCubeUnpacked(std::vector<std::unique_ptr<CImage>>& faces, uint32_t side, const std::string& name,
                             CTexFolder& folder, std::string& reason) {
    if (faces.size() != 6) {
        reason = "a cube map has six faces";
        return nullptr;
    }
    // Checked before anything is resampled: a side of 32768 would allocate gigabytes first.
    for (const std::unique_ptr<CImage>& face : faces)
        if (uint64_t(side) * side * face->channels > PayloadCapacity) {
            // The product is taken in 64 bits because 32768 x 32768 x 4 is 2^32, which would wrap
            // to 0 in 32 bits and pass the test.
            reason = "the faces are too large for a texture: " + std::to_string(side) + " x " + std::to_string(side) +
                     " x " + std::to_string(face->channels) + " bytes is more than 16 MiB of pixels each";
            return nullptr;
        }
    auto texture = std::make_unique<CTexture>();
    texture->name = name;
    for (std::unique_ptr<CImage>& face : faces) {
        if (face->width != side || face->height != side) resample(*face, side, side);
        face->normalMap = false;
        // The texture receives the image before Packable looks at it, so a refusal here drops the
        // half-built texture through its unique_ptr.
        SFace& added = *texture->appendFace(face.release());
        if (!Packable(added.image)) {
            reason = "the faces are too large for a texture (more than 16 MiB of pixels each)";
            return nullptr;
        }
    }
    faces.clear();
    // The folder owns the texture only once insert succeeds; when it refuses the name, the texture
    // is still ours to delete. The pointer returned on success belongs to the folder, so the
    // caller must not free it.
    CTexture* stored = texture.release();
    if (!folder.textures.insert(stored)) {
        delete stored;
        reason = "the name is taken";
        return nullptr;
    }
    return stored;
}

bool ExportCubePicture(const CTexture& texture, CubeLayout layout, const std::string& path, std::string& reason) {
    if (!texture.isCubeMap()) {
        reason = "not a cube map: it has " + std::to_string(texture.faceCount) + " faces, a cube map six";
        return false;
    }
    const CImage* faces[6];
    // Passed in the texture's slot order, unlike ExportCubeFaces, which goes by direction.
    for (uint8_t i = 0; i < 6; ++i) faces[i] = texture.faces[i].image;
    const std::unique_ptr<CImage> picture = AssembleCubePicture(faces, layout, reason);
    if (!picture) return false;
    std::string error;
    if (!SavePng(*picture, path, error)) {
        reason = "cannot write " + path + " (" + error + ")";
        return false;
    }
    return true;
}

// "sky" gives "sky_posx", "sky_negx" and so on, without extension. The order is the one
// ExportCubeFaces expects for its paths, and the endings are among DirectionWords, so the written
// files can be sorted again on import.
std::vector<std::string> CubeFaceStems(const std::string& stem) {
    static const char* const words[6] = {"_posx", "_negx", "_posy", "_negy", "_posz", "_negz"};
    std::vector<std::string> stems;
    for (const char* word : words) stems.push_back(stem + word);
    return stems;
}

// `paths` goes by direction, +X, -X, +Y, -Y, +Z, -Z: paths[1] receives the face in slot
// CubeFaceOrder[1]. Writing stops at the first failure, and pictures already written stay on disk.
bool ExportCubeFaces(const CTexture& texture, const std::vector<std::string>& paths, std::string& reason) {
    if (!texture.isCubeMap()) {
        reason = "not a cube map: it has " + std::to_string(texture.faceCount) + " faces, a cube map six";
        return false;
    }
    if (paths.size() != 6) {
        reason = "a cube map is six pictures";
        return false;
    }
    for (uint8_t d = 0; d < 6; ++d) {
        const CImage* face = texture.faces[CubeFaceOrder[d]].image;
        // This text serves a face without an image, where SavePng is never called.
        std::string error = "the face could not be loaded";
        if (!face || !SavePng(*face, paths[d], error)) {
            reason = "cannot write " + paths[d] + " (" + error + ")";
            return false;
        }
    }
    return true;
}

