// plq thumbnail: a picture of an archive for file managers (see imaging/thumbnail.h), read from
// the archive's tree and the few face records it draws, without loading the rest.
// plq render: one texture as the editor's viewer shows it, drawn by the viewer's own CScreen.
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "cli/session.h"
#include "document/document.h"
#include "document/first_faces.h"
#include "document/texture_unpack.h"
#include "imaging/thumbnail.h"
#include "imaging/viewer_screen.h"
#include "io/load_queue.h"
#include "model/latin1.h"
#include "pictures/png_writer.h"

namespace {

// The range check on --size applies this limit; Thumbnail does not test the size again.
constexpr uint32_t MaxThumbnailSize = 4096;
// The largest side a zoomed render may have.
constexpr uint64_t MaxRenderSide = 16384;

// Turns a failed save into a PlqError that names the file and carries SavePng's reason, so RunPlq
// prints one line and returns status 2.
void WritePng(const CImage& picture, const std::string& path) {
    std::string error;
    if (!SavePng(picture, path, error)) throw PlqError("cannot write " + path + ": " + error);
}

// When ReadArchiveTree returns false, `faces` stays empty, so an archive without textures ends in
// the same error as one that yields no first face. Skipped faces cost only a line on stderr as
// long as at least one face can be drawn.
void Thumbnail(const std::string& archive, const std::string& out, uint32_t size, SPlqRun& io) {
    CDocument& document = io.document;
    std::vector<SFirstFace> faces;
    if (ReadArchiveTree(document, archive)) {
        std::vector<std::string> skipped;
        faces = UnpackFirstFaces(document, ThumbnailFaces, skipped);
        for (const std::string& line : skipped) io.err << "plq: " << Latin1ToUtf8(line) << "\n";
    }
    // Closed ahead of the empty check so that the error path closes it too. Drawing needs only the
    // unpacked images.
    document.faceFile.close();
    if (faces.empty()) throw PlqError(archive + " has no face to draw");
    // Borrowed pointers: `faces` owns the images and has to outlive the drawing.
    std::vector<const CImage*> images;
    for (const SFirstFace& f : faces) images.push_back(f.image.get());
    CImage picture;
    if (!DrawThumbnail(images, size, picture)) throw PlqError("cannot draw the thumbnail of " + archive);
    WritePng(picture, out);
}

// --light X,Y: a position in the picture, x from the left, y from the top, as the viewer's mouse
// gives it.
struct SLight {
    int x = 0, y = 0;
};

// Both numbers must fill their side of the first comma: "12,34" gives x 12 and y 34, while
// "12,34,5" fails because the second number ends before its text does. Negative values pass, so
// the light may stand outside the picture.
SLight ParseLight(const std::string& text) {
    const size_t comma = text.find(',');
    SLight light;
    // std::stoi throws invalid_argument when there is no number and out_of_range when it does not
    // fit an int. Both are logic_errors, like the throws below, so one handler words every
    // refusal.
    try {
        size_t used = 0;
        if (comma == std::string::npos) throw std::invalid_argument(text);
        light.x = std::stoi(text.substr(0, comma), &used);
        // For "1x,2" stoi stops after one character but the comma is at 2, so the text is refused.
        if (used != comma) throw std::invalid_argument(text);
        const std::string second = text.substr(comma + 1);
        light.y = std::stoi(second, &used);
        if (used != second.size()) throw std::invalid_argument(text);
    } catch (const std::logic_error&) {
        throw PlqError("--light takes X,Y (whole numbers), not " + text);
    }
    return light;
}

// Each pixel of `picture` becomes a zoom x zoom block.
void Enlarge(CImage& picture, uint32_t zoom) {
    // At zoom 1 the picture is already the result, so no copy is made.
    if (zoom == 1) return;
    CImage large(picture.width * zoom, picture.height * zoom, picture.channels);
    // Integer division picks the source pixel: at zoom 3, columns 0 to 2 read source column 0 and
    // columns 3 to 5 read column 1.
    for (uint32_t y = 0; y < large.height; ++y)
        for (uint32_t x = 0; x < large.width; ++x) large.setPixel(x, y, picture.pixel(x / zoom, y / zoom));
    // The source is read up to the last pixel, so the result is built apart and replaces it only
    // here.
    large.moveInto(picture);
}

// Bad arguments and a missing texture or face throw, and no picture is written. Lost faces do not
// stop the drawing as long as the texture has a face to show.
void Render(const std::string& archive, const std::string& argument, const std::string& out,
            const std::string& lightText, uint32_t zoom, SPlqRun& io) {
    CDocument& document = io.document;
    // The option's text tells whether a light was given, so 0,0 remains a usable position. Parsing
    // it ahead of the archive makes a malformed value fail before any file is read.
    const bool placeLight = !lightText.empty();
    const SLight light = placeLight ? ParseLight(lightText) : SLight{};
    const SFacePath fp = ParseFacePath(argument);
    // The result needs no test: in a tree without textures RequireTexture throws.
    ReadArchiveTree(document, archive);
    const STextureRef ref = RequireTexture(document, fp.path);
    // Only this texture's faces are unpacked.
    for (uint32_t i = 0; i < document.loadState.loadQueue.count(); ++i) {
        // Queue entries are matched by the texture's address, not its name, since textures in
        // different folders may share a name.
        SResource& entry = *document.loadState.loadQueue.at(i);
        if (entry.texture == ref.texture) UnpackTexture(entry, document.faceFile, document.archiveVersion, document.loadState);
    }
    document.faceFile.close();
    // Printed before the checks below, so that the reasons for lost faces are seen even when the
    // command then fails.
    if (!document.loadState.lostFaces.empty()) {
        std::istringstream lines(LostFaceLines(document.loadState.lostFaces, document.rootFolder));
        for (std::string line; std::getline(lines, line);) io.err << "plq: " << Latin1ToUtf8(line) << "\n";
    }
    if (ref.texture->faceCount == 0) throw PlqError("texture " + Latin1ToUtf8(fp.path) + " has no face to show");
    if (fp.face) RequireFace(*ref.texture, *fp.face, fp.path);

    CScreen screen;
    screen.showTexture(ref.texture, fp.face ? int(*fp.face) : CScreen::AllFaces);
    // With a canvas 128 high, Y 28 becomes 100. The height is cast to int so that a Y below the
    // picture gives a negative number: 200 becomes -72 instead of wrapping around.
    if (placeLight) {
        // The viewer's Move Normal-Light: the canvas counts rows from the bottom.
        screen.lightPos = SFloat3{float(light.x), float(int(screen.canvas.height) - light.y), 500.0f};
        // The canvas was drawn before the light moved, so it has to be drawn again.
        screen.renderScreens(true);
    }
    // Multiplied in 64 bits so that the product cannot wrap before the comparison. At zoom 16 a
    // side of 1024 gives 16384 and passes, 1025 gives 16400 and is refused. The test precedes
    // Enlarge, which allocates the large picture.
    if (uint64_t(screen.canvas.width) * zoom > MaxRenderSide || uint64_t(screen.canvas.height) * zoom > MaxRenderSide)
        throw PlqError("--zoom " + std::to_string(zoom) + " makes the picture larger than " +
                       std::to_string(MaxRenderSide) + " pixels a side");
    Enlarge(screen.canvas, zoom);
    WritePng(screen.canvas, out);
    // Like extract: what could be shown is written, and the status tells that faces were lost.
    if (!document.loadState.lostFaces.empty()) io.status = 1;
}

}  // namespace

// The callbacks run inside app.parse, after this function has returned, so `io` must outlive the
// parsing, as it does in RunPlq. What they throw reaches RunPlq's handlers.
void AddPictureCommands(CLI::App& app, SPlqRun& io) {
    struct SOptions {
        std::string archive, out, path, light;
        uint32_t size = 256, zoom = 1;
    };
    // Each callback holds a copy of this pointer, which keeps the option variables alive until
    // parsing. Both commands can share them because one run takes exactly one command.
    auto o = std::make_shared<SOptions>();

    CLI::App* c = app.add_subcommand("thumbnail", "Draw a PNG picture of an archive: the first textures' first faces in a grid");
    c->add_option("ARCHIVE", o->archive, "the archive")->required();
    c->add_option("OUT", o->out, "the PNG file to write")->required();
    c->add_option("--size", o->size, "the most either side may have, 1 to 4096 (default 256)")
        ->check(CLI::Range(1u, MaxThumbnailSize));
    c->footer("Up to 4 textures, in the order ls lists them, each by its first face, alpha over a checkerboard.\n"
              "One face keeps its aspect ratio; several make a SIZE x SIZE grid of 2 x 2 cells. Only the faces\n"
              "drawn are read and unpacked.");
    c->callback([o, &io] { Thumbnail(o->archive, o->out, o->size, io); });

    c = app.add_subcommand("render", "Draw a texture as the viewer shows it, into a PNG file");
    c->add_option("ARCHIVE", o->archive, "the archive")->required();
    c->add_option("PATH", o->path, "a texture (folders and name joined by /) for all its faces, or PATH:FACE for one face")
        ->required();
    c->add_option("OUT", o->out, "the PNG file to write")->required();
    // Kept as text, empty when not given; Render parses it.
    c->add_option("--light", o->light,
                  "X,Y: where the light over normal maps stands, in the picture's pixels from its top left corner, "
                  "as the viewer's Move Normal-Light places it (default: the viewer's light far above and to the right)");
    // The lower bound matters to Enlarge, where zoom 0 would give an empty picture.
    c->add_option("--zoom", o->zoom, "each pixel drawn as a Z x Z block, 1 to 16 (default 1)")->check(CLI::Range(1u, 16u));
    c->footer("Faces side by side in cells of up to 128 pixels, six faces as the cube cross, alpha over the\n"
              "checkerboard, normal maps lit; PATH:FACE shows one face at its own size. Exits 1 when faces of the\n"
              "texture failed to load (the others are shown).");
    c->callback([o, &io] { Render(o->archive, o->path, o->out, o->light, o->zoom, io); });
}
