// plq thumbnail: a picture of an archive for file managers (see imaging/thumbnail.h), read from
// the archive's tree and the few face records it draws, without loading the rest.
#include <memory>
#include <vector>

#include "cli/session.h"
#include "document/document.h"
#include "document/first_faces.h"
#include "imaging/thumbnail.h"
#include "model/latin1.h"
#include "pictures/png_writer.h"

namespace {

constexpr uint32_t MaxThumbnailSize = 4096;

void WritePng(const CImage& picture, const std::string& path) {
    std::string error;
    if (!SavePng(picture, path, error)) throw PlqError("cannot write " + path + ": " + error);
}

void Thumbnail(const std::string& archive, const std::string& out, uint32_t size, SPlqOutput& io) {
    std::vector<SFirstFace> faces;
    if (ReadArchiveTree(archive)) {
        std::vector<std::string> skipped;
        faces = UnpackFirstFaces(ThumbnailFaces, skipped);
        for (const std::string& line : skipped) io.err << "plq: " << Latin1ToUtf8(line) << "\n";
    }
    faceFile.close();
    if (faces.empty()) throw PlqError(archive + " has no face to draw");
    std::vector<const CImage*> images;
    for (const SFirstFace& f : faces) images.push_back(f.image.get());
    CImage picture;
    if (!DrawThumbnail(images, size, picture)) throw PlqError("cannot draw the thumbnail of " + archive);
    WritePng(picture, out);
}

}  // namespace

void AddPictureCommands(CLI::App& app, SPlqOutput& io) {
    struct SOptions {
        std::string archive, out;
        uint32_t size = 256;
    };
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
}
