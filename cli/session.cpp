/*
 * Opens and saves archives for the commands and turns what users type into folders, textures and
 * faces of the document. Typed text is UTF-8 while the document's names are Latin-1, so text is
 * converted on the way in and back again for messages. The Find functions report a miss with null,
 * the Require functions throw PlqError, which RunPlq prints. ReadArchiveTree comes before any
 * lookup in an existing archive, as it fills the tree that the lookups walk.
 */
#include "cli/session.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "document/document.h"
#include "document/operations.h"
#include "model/latin1.h"
#include "model/names.h"
#include "codec/face_pack.h"
#include "io/load_queue.h"
#include "io/file.h"
#include "cli/plq.h"

// Returns whether there are faces to load; false is no failure. A caller that passes `damage`
// accepts a damaged archive and gets the reason there, or an empty string for a sound one. Other
// problems throw either way.
bool ReadArchiveTree(CDocument& document, const std::string& path, const FaceFound& found, std::string* damage) {
    // The same refusal, with the same reason, as the editor's; only verify looks into a damaged
    // archive, to tell which faces are lost.
    bool damaged = false;
    const std::string problem = ArchiveFileProblem(path, &damaged);
    if (!problem.empty() && !(damaged && damage)) throw PlqError("cannot open " + path + ": " + problem);
    if (damage) *damage = problem;

    // Set before Reopen, which is given only the document and no path.
    document.archiveFileName = path;
    const ReopenResult result = Reopen(document, found);
    if (result == ReopenResult::VersionNotSupported) throw PlqError(VersionNotSupportedText);
    // A readable archive without textures is open too: its folders and content are all there is.
    document.archiveOpen = true;
    // No load is started here: OpenArchive does that with StartLoad, while the picture commands
    // unpack just the faces they need.
    document.loadState.loadingFaces = false;
    return result == ReopenResult::Loading;
}

// Reads the tree and then the faces. Messages from the load go to stderr and do not stop the
// command.
void OpenArchive(const std::string& path, SPlqRun& io) {
    CDocument& document = io.document;
    if (!ReadArchiveTree(document, path)) return;
    StartLoad(document, false);
    for (const std::string& message : FinishLoad(document)) io.err << "plq: " << message << "\n";
}

namespace {
// Keys are lower case because ApplyMode lowers the text before the lookup. A new mode must also be
// added to the list in AddModeOption.
const std::map<std::string, CompressionMode> ModeNames = {{"auto", CompressionMode::Auto},
                                                          {"none", CompressionMode::None},
                                                          {"sector", CompressionMode::Sector},
                                                          {"bz2", CompressionMode::BZ2}};
}  // namespace

// CLI11 writes into `mode` while parsing, so the string must live until then.
void AddModeOption(CLI::App* command, std::string& mode) {
    mode = "bz2";
    command->add_option("--mode", mode, "compression of faces packed anew: auto, none, sector or bz2 (default bz2)")
        ->check(CLI::IsMember({"auto", "none", "sector", "bz2"}, CLI::ignore_case));
}

void ApplyMode(CDocument& document, const std::string& mode) {
    std::string lower;
    // std::tolower is undefined for negative values, which a plain char can hold, hence the cast.
    for (char c : mode) lower += char(std::tolower(static_cast<unsigned char>(c)));
    const auto it = ModeNames.find(lower);
    if (it == ModeNames.end()) throw PlqError("unknown mode " + mode);
    document.compressionMode = it->second;
}

void SaveArchiveOrThrow(CDocument& document) {
    const SSaveResult result = SaveArchive(document);
    if (!result.saved) throw PlqError(result.error);
}

// "walls/brick:2" gives the path "walls/brick" and face 2. "brick:", "brick:x" and "brick:1234"
// are kept whole as paths without a face.
SFacePath ParseFacePath(const std::string& argument) {
    SFacePath out{Utf8ToLatin1(argument), std::nullopt};
    const size_t colon = out.path.rfind(':');
    if (colon == std::string::npos || colon + 1 == out.path.size()) return out;
    const std::string digits = out.path.substr(colon + 1);
    // At most three digits count as a face, so std::stoul cannot overflow.
    if (digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) return out;
    out.face = uint32_t(std::stoul(digits));
    out.path.resize(colon);
    return out;
}

// Keeps new names reachable by path: a texture called "a:1" would be read as face 1 of "a". `name`
// is the Latin-1 form that is tested, `typed` the user's text for the message.
void RequireAddressable(const std::string& name, const std::string& typed) {
    const bool separator = name.find_first_of("/\\") != std::string::npos;
    // Without the cast, Latin-1 letters above 127 would be negative where char is signed and count
    // as control characters.
    const bool control = std::any_of(name.begin(), name.end(), [](char c) { return uint8_t(c) < 32 || c == 127; });
    const size_t colon = name.rfind(':');
    const bool faceLike = colon != std::string::npos && colon + 1 < name.size() &&
                          name.find_first_not_of("0123456789", colon + 1) == std::string::npos;
    if (separator || control || faceLike)
        throw PlqError("invalid name \"" + typed +
                       "\": names hold no \"/\", \"\\\" or control characters and do not end in \":\" and digits");
}

std::string CheckedName(const std::string& typed) {
    const std::string name = Utf8ToLatin1(typed);
    RequireAddressable(name, typed);
    // Measured after the conversion, so characters count and not UTF-8 bytes: "größe" has 5,
    // though it takes 7 bytes as typed.
    if (name.empty() || name.size() > MaxNameLength)
        throw PlqError("invalid name \"" + typed + "\": names have 1 to 8 characters");
    return name;
}

// Empty parts are skipped, so "/a//b/" leads to the same folder as "a/b", and an empty path gives
// the root.
CTexFolder& FolderAt(CDocument& document, const std::string& typedPath, bool create) {
    const std::string path = Utf8ToLatin1(typedPath);
    CTexFolder* folder = &document.rootFolder;
    for (const std::string& name : SplitFolderPath(path, '/')) {
        if (name.empty()) continue;
        CTexFolder* sub = folder->find(name);
        if (!sub && !create) throw PlqError("no folder " + typedPath);
        // Only names about to be created are checked, so existing folders stay reachable whatever
        // they are called. The part goes back to UTF-8 because CheckedName converts from it.
        folder = sub ? sub : CreateFolderNamed(document, *folder, CheckedName(Latin1ToUtf8(name)));
    }
    return *folder;
}

// Takes a Latin-1 path, unlike FolderAt, and returns null once a part is missing.
CTexFolder* FindFolder(CDocument& document, const std::string& path) {
    CTexFolder* folder = &document.rootFolder;
    for (const std::string& name : SplitFolderPath(path, '/')) {
        if (!folder) break;
        if (!name.empty()) folder = folder->find(name);
    }
    return folder;
}

// The last slash parts folder from name: "a/b/wall" looks for "wall" in "a/b", and "wall" alone in
// the root. The folder may be set although the texture is null.
STextureRef FindTexture(CDocument& document, const std::string& path) {
    STextureRef ref;
    const size_t slash = path.rfind('/');
    ref.folder = FindFolder(document, slash == std::string::npos ? std::string() : path.substr(0, slash));
    if (ref.folder) ref.texture = ref.folder->textures.find(slash == std::string::npos ? path : path.substr(slash + 1));
    return ref;
}

STextureRef RequireTexture(CDocument& document, const std::string& path) {
    STextureRef ref = FindTexture(document, path);
    if (!ref.texture) throw PlqError("no texture " + Latin1ToUtf8(path));
    return ref;
}

// Faces count from 0: a texture with 6 faces takes 0 to 5.
void RequireFace(const CTexture& t, uint32_t face, const std::string& path) {
    if (face >= t.faceCount)
        throw PlqError("texture " + Latin1ToUtf8(path) + " has no face " + std::to_string(face) + " (it has " +
                       std::to_string(t.faceCount) + ")");
}

// Finds the folder that holds this very object and joins the names on the way to it. A texture
// outside `root` yields its bare name.
std::string TexturePath(const CTexFolder& root, const CTexture& t) {
    std::string prefix;
    WalkFolders(root, [&](const CTexFolder& folder, const std::vector<const CTexFolder*>& trail) {
        if (!folder.textures.positionOf(&t)) return WalkStep::Continue;
        for (const CTexFolder* step : trail) prefix += step->name + "/";
        return WalkStep::Stop;
    });
    return prefix + t.name;
}
