// plq rotate, swap, resize, normalmap, heightmap and blend: the editor's Alter commands on a
// whole texture (PATH) or one face (PATH:FACE). Each opens the archive, changes it with the same
// operations the editor runs, and saves it the safe way; anything the editor would refuse is a
// PlqError, raised before the save, so a refused command leaves the file as it was.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "model/texture.h"
#include "model/latin1.h"
#include "cli/progress.h"
#include "cli/session.h"
#include "document/document.h"
#include "document/operations.h"
#include "codec/face_pack.h"
#include "imaging/blend.h"
#include "imaging/channel_swap.h"
#include "imaging/face_transforms.h"
#include "imaging/normal_map.h"
#include "imaging/normal_map_store.h"

namespace {

std::string Lower(const std::string& text) {
    std::string lower;
    for (char c : text) lower += char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

const std::map<std::string, std::pair<uint32_t, uint32_t>> SwapPairs = {
    {"rb", {0, 2}}, {"rg", {0, 1}}, {"bg", {1, 2}}};

const std::map<std::string, uint8_t> ResolveNames = {
    {"radial", ResolveRadial}, {"highest", ResolveHighest}, {"multiply", ResolveMultiply}};

// What a PATH[:FACE] argument resolved to: a texture with at least one face, and the face when
// one was named.
struct STarget {
    CTexFolder* folder = nullptr;
    CTexture* texture = nullptr;
    std::optional<uint32_t> face;
    std::string path;  // for messages, UTF-8

    std::string faceLabel(uint32_t f) const { return path + ":" + std::to_string(f); }
    // The faces the command works on, in index order.
    std::vector<uint32_t> faces() const {
        if (face) return {*face};
        std::vector<uint32_t> all(texture->faceCount);
        for (uint32_t f = 0; f < all.size(); ++f) all[f] = f;
        return all;
    }
};

// Like the editor, the commands need a texture with at least one face.
STarget Resolve(CDocument& document, const std::string& argument) {
    const SFacePath fp = ParseFacePath(argument);
    const STextureRef ref = RequireTexture(document, fp.path);
    STarget target{ref.folder, ref.texture, fp.face, Latin1ToUtf8(fp.path)};
    if (fp.face) RequireFace(*ref.texture, *fp.face, fp.path);
    if (!ref.texture->faceCount) throw PlqError("texture " + target.path + " has no faces");
    return target;
}

// Every changed face must leave with a record that describes its pixels, or the save would
// write the stale one.
void RequirePacked(const SFace& face, const std::string& label) {
    if (!face.packed) throw PlqError("cannot pack " + label);
}

void RequireRoom(const STarget& target) {
    if (target.texture->isFull())
        throw PlqError("texture " + target.path + " holds " + std::to_string(CTexture::MaxFaces) + " faces already");
}

// Prints the faces `first` to the last of `t`, the ones a command appended.
void PrintNewFaces(const CTexture& t, uint32_t first, SPlqRun& io) {
    CDocument& document = io.document;
    const std::string path = Latin1ToUtf8(TexturePath(document.rootFolder, t));
    for (uint32_t f = first; f < t.faceCount; ++f) io.out << path << ":" << f << "\n";
}

void Rotate(const std::string& archive, const std::string& argument, bool clockwise, SPlqRun& io) {
    CDocument& document = io.document;
    OpenArchive(archive, io);
    const STarget target = Resolve(document, argument);
    CTexture& t = *target.texture;
    ChangeFaces(document, clockwise ? "Rotate Clockwise" : "Rotate Anti-Clockwise", t, [&] {
        // A whole texture turns every face first and packs them together, on every core.
        const bool turned =
            target.face ? rotateFace(t, *target.face, clockwise, document.compressionMode) : rotateTextureFaces(t, clockwise, document.compressionMode) == t.faceCount;
        if (!turned) throw PlqError("cannot rotate " + (target.face ? target.faceLabel(*target.face) : target.path));
        for (uint32_t f : target.faces()) RequirePacked(t.faces[f], target.faceLabel(f));
    });
    SaveArchiveOrThrow(document);
}

// A face with fewer than three channels has no colours to exchange. Naming such a face is a
// refusal; in a whole texture it is skipped with a warning, as the editor skips it, and only a
// texture with no colour face at all is refused.
void Swap(const std::string& archive, const std::string& argument, const std::string& pair, SPlqRun& io) {
    CDocument& document = io.document;
    OpenArchive(archive, io);
    const STarget target = Resolve(document, argument);
    // Plain names rather than a structured binding: the lambda below captures them.
    const uint32_t a = SwapPairs.at(pair).first, b = SwapPairs.at(pair).second;
    std::vector<uint32_t> skipped, colourFaces;
    for (uint32_t f : target.faces()) {
        const CImage* image = target.texture->faces[f].image;
        const uint32_t channels = image ? image->channels : 0;
        if (channels < 3) {
            if (target.face)
                throw PlqError(target.faceLabel(f) + " has " + std::to_string(channels) +
                               " channel(s); only faces with 3 or 4 channels have colours to swap");
            skipped.push_back(f);
            continue;
        }
        colourFaces.push_back(f);
    }
    if (colourFaces.empty()) throw PlqError("no face of " + target.path + " has 3 or 4 channels; nothing to swap");
    // A whole texture swaps every colour face first and packs those that need it together.
    CTexture& t = *target.texture;
    ChangeFaces(document, "Swap " + pair, t, [&] {
        const bool swapped = target.face ? swapFaceChannels(t, *target.face, a, b, document.compressionMode)
                                         : swapTextureChannels(t, a, b, document.compressionMode) == colourFaces.size();
        if (!swapped)
            throw PlqError("cannot swap the channels of " + (target.face ? target.faceLabel(*target.face) : target.path));
        for (uint32_t f : colourFaces) RequirePacked(t.faces[f], target.faceLabel(f));
    });
    for (uint32_t f : skipped)
        io.err << "plq: " << target.faceLabel(f) << ": skipped, it has fewer than 3 channels\n";
    SaveArchiveOrThrow(document);
}

// The resize window offers the exponents 6 to 10.
bool IsFaceSide(uint32_t v) { return v >= 64 && v <= 1024 && (v & (v - 1)) == 0; }

const CLI::Validator FaceSide(
    [](std::string& text) -> std::string {
        const bool digits = !text.empty() && text.size() <= 4 && text.find_first_not_of("0123456789") == std::string::npos;
        if (digits && IsFaceSide(uint32_t(std::stoul(text)))) return {};
        return "sides are powers of two from 64 to 1024 (64, 128, 256, 512, 1024), not " + text;
    },
    "64|128|256|512|1024");

// As the editor's resize: one face; a texture without ":FACE" only when it has exactly one face.
void Resize(const std::string& archive, const std::string& argument, uint32_t width, uint32_t height,
            SPlqRun& io) {
    CDocument& document = io.document;
    OpenArchive(archive, io);
    const STarget target = Resolve(document, argument);
    if (!target.face && target.texture->faceCount != 1)
        throw PlqError("texture " + target.path + " has " + std::to_string(target.texture->faceCount) +
                       " faces; name the one to resize as " + target.path + ":FACE");
    const uint32_t f = target.face.value_or(0);
    ChangeFaces(document, "Resize", *target.texture, [&] {
        if (!resizeFace(*target.texture, f, width, height, document.compressionMode)) throw PlqError("cannot resize " + target.faceLabel(f));
        RequirePacked(target.texture->faces[f], target.faceLabel(f));
    });
    SaveArchiveOrThrow(document);
}

struct SMapOptions {
    std::string resolve = "radial";
    std::optional<std::string> channels;  // absent: every channel
    float scale = 20.0f;
    bool noCubeSeams = false;
    bool invertY = false;
};

// Decision: the editor's height scale comes from dragging a handle, which never goes below 0.
// The upper bound keeps every height difference and its square finite in single precision; a
// scale far beyond it would only make every slope vertical.
constexpr float MaxHeightScale = 10000.0f;

// One element of --channels: a channel number 0 to 254, or r, g, b, a (red, green, blue, alpha).
uint32_t ParseChannel(const std::string& item) {
    static const std::map<std::string, uint32_t> letters = {
        {"r", 0}, {"g", 1}, {"b", 2}, {"a", 3}, {"red", 0}, {"green", 1}, {"blue", 2}, {"alpha", 3}};
    const std::string lower = Lower(item);
    if (auto it = letters.find(lower); it != letters.end()) return it->second;
    if (!lower.empty() && lower.size() <= 3 && lower.find_first_not_of("0123456789") == std::string::npos) {
        const uint32_t channel = uint32_t(std::stoul(lower));
        if (channel < 255) return channel;
    }
    throw PlqError("--channels: \"" + item + "\" is not a channel (use numbers 0 to 254 or r, g, b, a)");
}

// The editor's "Include" list: every line ticked when the window opens.
void ParseChannels(const std::optional<std::string>& given, bool (&include)[255]) {
    std::fill(std::begin(include), std::end(include), !given);
    if (!given) return;
    const std::string& list = *given;
    size_t start = 0;
    while (true) {
        const size_t comma = list.find(',', start);
        include[ParseChannel(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start))] = true;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

SNormalMapParameters MapParameters(const SMapOptions& o, bool normalMode, const STarget& target) {
    if (!std::isfinite(o.scale) || o.scale < 0.0f || o.scale > MaxHeightScale)
        throw PlqError("--scale must be a number from 0 to " + std::to_string(int(MaxHeightScale)));
    SNormalMapParameters p;
    p.normalMode = normalMode;
    p.resolveMode = ResolveNames.at(o.resolve);
    ParseChannels(o.channels, p.include);
    p.heightScale = o.scale;
    p.invertY = normalMode && o.invertY;
    p.editTexture = target.texture;
    p.editFace = target.face ? uint16_t(*target.face) : SNormalMapParameters::AllFaces;
    return p;
}

// Checks, before anything is generated, what the editor would leave undone: a named face that is
// a normal map already (it yields nothing), a texture whose faces all are, a full texture for
// one face's result, and a face none of whose channels is included (the editor's Include list
// never lets the last tick of a face go).
void CheckMapSources(const STarget& target, const SNormalMapParameters& p) {
    uint32_t sources = 0;
    for (uint32_t f : target.faces()) {
        const CImage* image = target.texture->faces[f].image;
        if (!image || image->normalMap) {
            if (target.face) throw PlqError(target.faceLabel(f) + " is a normal map already; there is no height in it");
            continue;
        }
        bool included = false;
        for (uint32_t c = 0; c < image->channels; ++c) included = included || p.include[c];
        if (!included)
            throw PlqError(target.faceLabel(f) + " has none of the channels given with --channels (it has " +
                           std::to_string(image->channels) + ")");
        ++sources;
    }
    if (!sources) throw PlqError("every face of " + target.path + " is a normal map already; nothing to derive");
    if (target.face) RequireRoom(target);
}

// Results are stored as the editor's OK stores them: new faces of the same texture for one face,
// a new texture beside the source (named by the editor's rule) for a whole texture.
void DeriveMaps(const std::string& archive, const std::string& argument, const SMapOptions& o, bool normalMode,
                SPlqRun& io) {
    CDocument& document = io.document;
    OpenArchive(archive, io);
    const STarget target = Resolve(document, argument);
    const SNormalMapParameters p = MapParameters(o, normalMode, target);
    CheckMapSources(target, p);
    const bool whole = !target.face;
    if (whole && !derivedTextureName(*target.folder, target.texture->name))
        throw PlqError("no free name for the texture derived from " + target.path);

    auto output = std::make_unique<SOutput>();
    generateFaces(IsBorderSensitive(*target.texture, o.noCubeSeams), p, *output);
    const uint32_t first = whole ? 0 : target.texture->faceCount;
    CTexture* stored = StoreDerivedMaps(document, *target.folder, *target.texture, whole, normalMode, *output);
    if (!stored) throw PlqError("no free name for the texture derived from " + target.path);
    for (uint32_t f = first; f < stored->faceCount; ++f)
        RequirePacked(stored->faces[f], Latin1ToUtf8(stored->name) + ":" + std::to_string(f));
    SaveArchiveOrThrow(document);
    PrintNewFaces(*stored, first, io);
}

// A full texture refuses; a whole texture that fills up on the way keeps what fitted, as the
// editor does, and says how many faces were left out.
void Blend(const std::string& archive, const std::string& argument, SPlqRun& io) {
    CDocument& document = io.document;
    OpenArchive(archive, io);
    const STarget target = Resolve(document, argument);
    RequireRoom(target);
    CTexture& t = *target.texture;
    const uint32_t first = t.faceCount;
    ChangeFaces(document, "Emulate Blend", t, [&] {
        if (target.face) {
            if (!blendFace(t, *target.face, document.compressionMode)) throw PlqError("cannot blend " + target.faceLabel(*target.face));
        } else {
            const uint32_t appended = blendAllFaces(t, document.compressionMode);
            if (appended < first)
                io.err << "plq: " << target.path << ": " << (first - appended)
                       << " face(s) not blended, the texture reached " << CTexture::MaxFaces << " faces\n";
        }
        for (uint32_t f = first; f < t.faceCount; ++f) RequirePacked(t.faces[f], target.faceLabel(f));
    });
    SaveArchiveOrThrow(document);
    PrintNewFaces(t, first, io);
}

}  // namespace

void AddImageCommands(CLI::App& app, SPlqRun& io) {
    struct SOptions {
        std::string archive, path, direction, pair;
        uint32_t width = 0, height = 0;
        SMapOptions map;
        std::string mode;
    };
    auto o = std::make_shared<SOptions>();
    const char* pathHelp = "a texture (folders and name joined by /) for all its faces, or PATH:FACE for one face";
    auto common = [o](CLI::App* c, const char* pathDescription) {
        c->add_option("ARCHIVE", o->archive, "the archive")->required();
        c->add_option("PATH", o->path, pathDescription)->required();
        AddModeOption(c, o->mode);
    };
    auto withMode = [o, &io](auto body) {
        return [o, body, &io] {
            ApplyMode(io.document, o->mode);
            body();
        };
    };

    CLI::App* c = app.add_subcommand("rotate", "Turn a texture's faces, or one face, a quarter turn");
    common(c, pathHelp);
    c->add_option("DIRECTION", o->direction, "cw (clockwise) or ccw (anticlockwise)")
        ->required()
        ->check(CLI::IsMember({"cw", "ccw"}));
    c->callback(withMode([o, &io] { Rotate(o->archive, o->path, o->direction == "cw", io); }));

    c = app.add_subcommand("swap", "Exchange two colour channels of a texture's faces, or of one face");
    common(c, pathHelp);
    c->add_option("PAIR", o->pair, "rb (red and blue), rg (red and green) or bg (blue and green)")
        ->required()
        ->check(CLI::IsMember({"rb", "rg", "bg"}));
    c->footer("Faces with fewer than 3 channels have no colours to swap: naming one is refused, and in a whole\n"
              "texture they are skipped. Raw and Sector records are changed in place and keep their method;\n"
              "other records are packed anew with --mode.");
    c->callback(withMode([o, &io] { Swap(o->archive, o->path, o->pair, io); }));

    c = app.add_subcommand("resize", "Resample one face to another power-of-two size");
    common(c, "PATH:FACE; a texture with a single face may be named without :FACE");
    c->add_option("WIDTH", o->width, "the new width: 64, 128, 256, 512 or 1024")->required()->check(FaceSide);
    c->add_option("HEIGHT", o->height, "the new height: 64, 128, 256, 512 or 1024")->required()->check(FaceSide);
    c->callback(withMode([o, &io] { Resize(o->archive, o->path, o->width, o->height, io); }));

    auto mapCommand = [&](const char* name, const char* description, bool normalMode) {
        CLI::App* m = app.add_subcommand(name, description);
        common(m, pathHelp);
        m->add_option("--resolve", o->map.resolve,
                      "how the included channels make one height: radial (root mean square, the default), "
                      "highest (the largest) or multiply (the product)")
            ->check(CLI::IsMember({"radial", "highest", "multiply"}));
        m->add_option("--channels", o->map.channels,
                      "the channels that make the height, as the editor's Include list: a comma list of channel "
                      "numbers 0 to 254 or letters r, g, b, a (red 0, green 1, blue 2, alpha 3), e.g. r,g or 0,1,2; "
                      "default every channel. Each face must have at least one of them.");
        m->add_option("--scale", o->map.scale, "the height scale, 0 to 10000 (default 20)");
        m->add_flag("--no-cube-seams", o->map.noCubeSeams,
                    "on a six-face texture (a cube map), take slopes at face borders one-sided instead of from the "
                    "adjacent face (the editor's Force NonBorderSensitive; height maps have no slopes)");
        if (normalMode)
            m->add_flag("--invert-y", o->map.invertY,
                        "write the maps in the DirectX convention: green points down the picture (the editor's "
                        "Invert Y (DirectX)); default the OpenGL convention, green up");
        m->footer(std::string("For PATH:FACE the result becomes a new last face of the same texture; for a whole "
                              "texture the\nresults go into a new texture beside it, named like the source with 0 "
                              "appended (or the\nnext free name). Faces that are normal maps already give no result. "
                              "Prints the new faces.") +
                  (normalMode ? "\nThe new faces carry the normal-map flag." : ""));
        m->callback(withMode([o, &io, normalMode] { DeriveMaps(o->archive, o->path, o->map, normalMode, io); }));
    };
    mapCommand("normalmap", "Derive normal maps from the heights in a texture's faces, or in one face", true);
    mapCommand("heightmap", "Derive one-channel height maps from a texture's faces, or from one face", false);

    c = app.add_subcommand("blend", "Append a colour-and-brightness face (Emulate Blend) for each face, or one face");
    common(c, pathHelp);
    c->footer("The new faces have 4 channels: the colour stretched to full strength, and the brightness as alpha.\n"
              "A texture with 255 faces is refused. Prints the new faces.");
    c->callback(withMode([o, &io] { Blend(o->archive, o->path, io); }));
}
