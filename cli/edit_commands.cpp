// plq new, add, repack, content, mkdir, rm, mv and rename: each changes the archive and saves it
// the safe way (a temporary file renamed over the old one).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <tuple>

#include "document/document.h"
#include "document/import_transaction.h"
#include "document/operations.h"
#include "model/names.h"
#include "model/latin1.h"
#include "cli/add_cube.h"
#include "cli/add_faces.h"
#include "cli/session.h"
#include "codec/face_pack.h"
#include "cli/progress.h"
#include "codec/face_pack_pool.h"
#include "pictures/image_loader.h"
#include "pictures/import_walk.h"
#include "pictures/picture_import.h"
#include "io/tex_file.h"
#include "list/messages.h"

namespace fs = std::filesystem;

namespace {

void New(CDocument& document, const std::string& archive, bool force) {
    // The refusal comes before NewArchive touches the document. With --force the check is skipped
    // and the save replaces the file.
    if (!force && fs::exists(archive)) throw PlqError(archive + " exists already (use --force to replace it)");
    NewArchive(document, archive);
    SaveArchiveOrThrow(document);
}

// What the options of plq add are parsed into. Add reads folder, size, name and rename, while
// `into` and `cube` send the command to another function before Add is reached.
struct SAddOptions {
    std::string folder, size, name, into;
    bool rename = false;
    bool cube = false;
};

// One file to add and the folder it goes into.
struct SAddJob {
    std::string file;
    // Not owned: it points into the document's folder tree, which must keep the folder until the
    // job has run.
    CTexFolder* folder = nullptr;
    bool picture = false;
};

// A directory's name as a folder name: the names-from-file-names rule, cut to 8 characters.
std::string FolderNameOf(const std::string& directoryName) { return CutName(FileNameToLatin1(directoryName)); }

// A new empty folder `name` (free) of `parent`, part of the import.
CTexFolder* ImportedFolder(CTexFolder& parent, const std::string& name, CImportTransaction& transaction) {
    // The unique_ptr keeps the folder until the parent has accepted it. If insert refuses, the new
    // folder is freed on return and the one already there is used; otherwise release() leaves it
    // to the tree, and the transaction is told so that it counts as part of the import.
    auto made = std::make_unique<CTexFolder>();
    made->name = name;
    if (!parent.insert(made.get())) return parent.find(name);  // taken after all: that one
    CTexFolder* f = made.release();
    transaction.addFolder(parent, f);
    return f;
}

// The files of one FILE argument. A directory gives every picture and texture file below it, in
// folders mirroring its subdirectories (made as part of the import); what it holds besides is
// skipped with a line on stderr. A file named by itself is a picture by its extension and a
// texture file otherwise.
void CollectJobs(const std::string& argument, CTexFolder& target, std::vector<SAddJob>& jobs, SPlqRun& io,
                 CImportTransaction& transaction) {
    std::error_code ec;
    // A path that cannot be queried is treated as a file here, so a mistyped name becomes a job
    // and is refused when Add tries to read it.
    if (!fs::is_directory(argument, ec)) {
        jobs.push_back({argument, &target, IsPictureFileName(argument)});
        return;
    }
    std::vector<SImportFile> files;
    std::vector<SImportSkip> skipped;
    std::string error;
    if (!ListImportDirectory(argument, files, skipped, error)) throw PlqError(error + " (nothing was saved)");
    for (const SImportSkip& skip : skipped) io.err << "plq: skipped " << skip.path << ": " << skip.reason << "\n";
    for (const SImportFile& file : files) {
        CTexFolder* folder = &target;
        // Descends from the target one directory name at a time, reusing a folder that is there
        // already. Because names are cut to 8 characters, directories brickwall1 and brickwall2
        // both become brickwal: the second finds the folder made for the first, and their files
        // end up together.
        for (const std::string& directory : file.folders) {
            const std::string name = FolderNameOf(directory);
            CTexFolder* sub = folder->find(name);
            folder = sub ? sub : ImportedFolder(*folder, name, transaction);
        }
        jobs.push_back({file.path, folder, file.picture});
    }
}

// The name a picture gets in `folder`: --name or its file name; a taken name is refused, or with
// --rename advanced by the editor's rule until it is free.
std::string PictureName(const std::string& file, CTexFolder& folder, const SAddOptions& options) {
    // A name from --name goes through CheckedName, while one taken from the file name goes through
    // the names-from-file-names rule.
    const std::string name = options.name.empty() ? TextureNameFromPath(file) : CheckedName(options.name);
    const auto taken = [&](const std::string& n) { return folder.textures.find(n) != nullptr; };
    if (!taken(name)) return name;
    // The clash is checked against the folder as it is now, including textures added by earlier
    // jobs of the same command. Two pictures with the same file name from different directories
    // therefore clash as well when they go into one folder.
    if (!options.rename)
        throw PlqError(file + ": a texture named " + Latin1ToUtf8(name) +
                       " exists already (give --rename for the next free name, or a free one with --name); "
                       "nothing was saved");
    const auto free = FirstFreeName(name, taken);
    if (!free) throw PlqError(file + ": no free name for " + Latin1ToUtf8(name) + "; nothing was saved");
    return *free;
}

// One picture as the editor's "Image(s)..." imports it, under the name PictureName gives.
CTexture* AddPicture(const std::string& file, CTexFolder& folder, const SAddOptions& options) {
    return ImportPictureAs(file, PictureName(file, folder, options), folder, options.size);
}

// Imports texture files, pictures and directories of them; the archive is saved only when every
// file was taken.
void Add(const std::string& archive, const std::vector<std::string>& arguments, const SAddOptions& options,
         SPlqRun& io) {
    CDocument& document = io.document;
    std::error_code ec;
    // One name cannot serve several files, and a directory may hold many, so both are refused
    // before the archive is opened.
    if (!options.name.empty() && (arguments.size() != 1 || fs::is_directory(arguments[0], ec)))
        throw PlqError("--name needs exactly one file");
    OpenArchive(archive, io);
    CTexFolder& target = FolderAt(document, options.folder, true);
    // The folders, textures and faces of the import: one step, or nothing when a file is refused.
    CImportTransaction transaction(document);
    std::vector<SAddJob> jobs;
    // Jobs for all the arguments are collected before the first file is read, so the progress
    // display knows its total and an unreadable directory is refused early.
    for (const std::string& argument : arguments) CollectJobs(argument, target, jobs, io, transaction);

    CProgress progress(io.err, io.showProgress(), jobs.size());
    // What was added is told once it is saved: a refusal further on adds nothing at all.
    std::vector<std::string> added;
    // The pictures' faces are packed together at the end, on every core.
    std::vector<SFace*> pictureFaces;
    for (const SAddJob& job : jobs) {
        progress.step(job.file);
        CTexture* t = nullptr;
        if (job.picture) {
            t = AddPicture(job.file, *job.folder, options);
            // Registered right after it is made, so that a refusal of a later file finds this
            // texture already in the transaction.
            transaction.addTexture(*job.folder, t);
            // ImportPictureAs leaves the picture's face unpacked. The pointer must stay valid
            // until PackFaces below, so the texture may not be removed or its faces moved in
            // between.
            pictureFaces.push_back(&t->faces[0]);
        } else {
            // Unlike a picture, a texture file is given the compression mode as it is read, so its
            // faces do not join the pictures' packing run.
            t = ReadTexFile(job.file, *job.folder, document.compressionMode);
            if (!t) throw PlqError("not added: " + job.file + " (nothing was saved)");
            transaction.addTexture(*job.folder, t);
        }
        added.push_back(job.file + " -> " + Latin1ToUtf8(TexturePath(document.rootFolder, *t)));
    }
    progress.finish();
    // PackFaces gives one flag per face. A single false stops the command before commit(), so
    // neither the transaction nor the save goes through.
    const std::vector<bool> packed = PackFaces(pictureFaces, document.compressionMode);
    if (std::find(packed.begin(), packed.end(), false) != packed.end())
        throw PlqError("a picture could not be packed (nothing was saved)");
    // The commit must come before the save, and after the last check that can still refuse a file.
    transaction.commit();
    SaveArchiveOrThrow(document);
    for (const std::string& line : added) io.out << line << "\n";
}

// A face to pack and what a failure to pack it names.
struct SRepackItem {
    SFace* face;
    std::string label;
    CTexture* texture;
};

// Gathers the faces of the textures in `start` and the folders below it, in walk order. The items
// hold pointers into the textures, so no face may be added or removed before they are packed.
void CollectFaces(CTexFolder& start, std::vector<SRepackItem>& items) {
    WalkFolders(start, [&](CTexFolder& folder, const std::vector<CTexFolder*>&) {
        for (uint32_t i = 0; i < folder.textures.count(); ++i) {
            CTexture& t = *folder.textures.at(i);
            for (uint32_t f = 0; f < t.faceCount; ++f) items.push_back({&t.faces[f], "a face of " + Latin1ToUtf8(t.name), &t});
        }
        return WalkStep::Continue;
    });
}

// The faces are gathered first and packed together on every core; a face named twice is packed
// once.
void Repack(const std::string& archive, const std::vector<std::string>& paths, SPlqRun& io) {
    CDocument& document = io.document;
    OpenArchive(archive, io);
    std::vector<SRepackItem> items;
    // Without paths the whole archive is packed again. The loop below then has nothing to do, and
    // the set is not needed, since the walk meets a face once.
    if (paths.empty()) CollectFaces(document.rootFolder, items);
    std::set<const SFace*> named;
    for (const std::string& argument : paths) {
        const SFacePath fp = ParseFacePath(argument);
        CTexture& t = *RequireTexture(document, fp.path).texture;
        // A face number out of range is refused here; without this check the loop below would
        // match nothing and the argument would be ignored silently.
        if (fp.face) RequireFace(t, *fp.face, fp.path);
        // insert().second is false for a face that was seen before. Given walls/brick and then
        // walls/brick:2, the first argument takes all the faces and the second adds nothing, so a
        // failure on face 2 is reported under walls/brick.
        for (uint32_t f = 0; f < t.faceCount; ++f)
            if ((!fp.face || *fp.face == f) && named.insert(&t.faces[f]).second) items.push_back({&t.faces[f], argument, &t});
    }
    std::vector<SFace*> faces;
    std::vector<CTexture*> textures;
    // `faces` is built in the order of `items`, which lets packed[i] be matched with
    // items[i].label below. A texture is listed once however many of its faces are packed.
    for (const SRepackItem& item : items) {
        faces.push_back(item.face);
        if (std::find(textures.begin(), textures.end(), item.texture) == textures.end()) textures.push_back(item.texture);
    }
    ChangeFaces(document, "Recompress", textures, [&] {
        // The packing runs inside the change so that it is covered by the "Recompress" step.
        // Throwing from here also skips the save.
        const std::vector<bool> packed = PackFaces(faces, document.compressionMode);
        for (size_t i = 0; i < packed.size(); ++i)
            if (!packed[i]) throw PlqError("cannot pack " + items[i].label);
    });
    SaveArchiveOrThrow(document);
}

void Content(const std::string& archive, const std::optional<std::string>& text, const std::optional<std::string>& file,
             SPlqRun& io) {
    CDocument& document = io.document;
    OpenArchive(archive, io);
    // Printing changes nothing, so this branch returns without saving.
    if (!text && !file) {
        // Shown as UTF-8 when it is, otherwise as Latin-1.
        const std::string& c = document.contentText;
        io.out << DisplayText(c);
        // The newline is for the terminal and is not part of the stored text: "abc" and "abc\n"
        // print alike, and an empty text prints nothing.
        if (!c.empty() && c.back() != '\n') io.out << "\n";
        return;
    }
    if (text) {
        SetContentText(document, *text);
    } else {
        // Binary mode keeps the file's bytes as they are, line endings included. A file that
        // cannot be opened is refused before the document's text is replaced.
        std::ifstream in(*file, std::ios::binary);
        if (!in) throw PlqError("cannot read " + *file);
        SetContentText(document, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    SaveArchiveOrThrow(document);
}

void Mkdir(const std::string& archive, const std::string& path, SPlqRun& io) {
    CDocument& document = io.document;
    OpenArchive(archive, io);
    const std::string stored = Utf8ToLatin1(path);
    // FolderAt accepts a folder that exists, as plq add needs, so without this check a repeated
    // mkdir would pass unnoticed. FindFolder is given the stored Latin-1 path, whereas FolderAt
    // takes it as typed.
    if (FindFolder(document, stored) && !stored.empty()) throw PlqError("folder " + path + " exists already");
    FolderAt(document, path, true);
    SaveArchiveOrThrow(document);
}

// A path that names a folder: with a trailing "/", or when no texture has that path.
bool NamesFolder(CDocument& document, const std::string& path) {
    // A texture wins over a folder of the same path unless the path ends in "/". True does not
    // mean that the folder exists: a path that names nothing also gives true, and the callers then
    // report it when FindFolder fails. An empty path gives false and goes on to the texture
    // lookup.
    return !path.empty() && (path.back() == '/' || !FindTexture(document, path).texture);
}

// The climb in Mv ends only because the root has no parent and gives null here; Rm, Mv and Rename
// use the same null to refuse the root.
CTexFolder* ParentOf(CDocument& document, CTexFolder& folder) { return document.rootFolder.findParentOf(&folder); }

void Rm(const std::string& archive, const std::string& argument, SPlqRun& io) {
    CDocument& document = io.document;
    OpenArchive(archive, io);
    const SFacePath fp = ParseFacePath(argument);
    // A path with a face number can only mean a texture, so the folder question is not asked for
    // it.
    if (!fp.face && NamesFolder(document, fp.path)) {
        CTexFolder* folder = FindFolder(document, fp.path);
        // A missing folder and the root both leave `parent` null, so one refusal covers the two.
        CTexFolder* parent = folder ? ParentOf(document, *folder) : nullptr;
        if (!parent) throw PlqError("no folder or texture " + argument);
        DeleteFolder(document, *parent, *folder);
    } else {
        STextureRef ref = RequireTexture(document, fp.path);
        if (fp.face) {
            // The index must be checked before DeleteFace, which is handed the bare number.
            RequireFace(*ref.texture, *fp.face, fp.path);
            DeleteFace(document, *ref.texture, *fp.face);
        } else {
            DeleteTexture(document, *ref.folder, *ref.texture);
        }
    }
    SaveArchiveOrThrow(document);
}

// Gives `name` the editor's next candidates while `taken`; throws when they run out.
void Mv(const std::string& archive, const std::string& path, const std::string& folderPath, SPlqRun& io) {
    CDocument& document = io.document;
    OpenArchive(archive, io);
    // With false the destination must exist already: unlike add and mkdir, a move makes no
    // folders.
    CTexFolder& target = FolderAt(document, folderPath, false);
    const std::string stored = Utf8ToLatin1(path);
    if (NamesFolder(document, stored)) {
        CTexFolder* folder = FindFolder(document, stored);
        CTexFolder* parent = folder ? ParentOf(document, *folder) : nullptr;
        if (!parent) throw PlqError("no folder or texture " + path);
        // Climbs from the target to the root. Meeting the moved folder on the way means that the
        // target lies inside it or is the folder itself, and the move would cut that branch off
        // from the tree. Moving a into a/b visits b, then a, and is refused.
        for (CTexFolder* f = &target; f; f = ParentOf(document, *f))
            if (f == folder) throw PlqError("cannot move a folder into itself");
        // It is in the target already, so there is nothing to move and the archive is not written
        // again.
        if (parent == &target) return;
        // A false result means that no free name was left in the target. The folder is still there
        // then, so its name can be read for the message.
        if (!MoveFolder(document, *parent, folder, target)) throw PlqError("no free name for " + Latin1ToUtf8(folder->name));
    } else {
        STextureRef ref = RequireTexture(document, stored);
        if (ref.folder == &target) return;
        if (!MoveTexture(document, *ref.folder, ref.texture, target))
            throw PlqError("no free name for " + Latin1ToUtf8(ref.texture->name));
    }
    SaveArchiveOrThrow(document);
}

// The editor's rename: "\" removed, the first 8 characters, at least 3, no clash in the folder.
// plq takes the tree's rule: at least MinTypedNameLength characters.

void Rename(const std::string& archive, const std::string& path, const std::string& typed, SPlqRun& io) {
    CDocument& document = io.document;
    const std::string name = Utf8ToLatin1(typed);
    // The new name is checked before the archive is opened; both forms are passed, the stored one
    // and the one the user typed.
    RequireAddressable(name, typed);
    OpenArchive(archive, io);
    const std::string stored = Utf8ToLatin1(path);
    SRenameResult result;
    // Used in the clash message, and changed to "folder" when the path turns out to name one.
    const char* kind = "texture";
    if (NamesFolder(document, stored)) {
        CTexFolder* folder = FindFolder(document, stored);
        CTexFolder* parent = folder ? ParentOf(document, *folder) : nullptr;
        if (!parent) throw PlqError("no folder or texture " + path);
        result = RenameFolder(document, *parent, *folder, name, MinTypedNameLength);
        kind = "folder";
    } else {
        STextureRef ref = RequireTexture(document, stored);
        result = RenameTexture(document, *ref.folder, *ref.texture, name, MinTypedNameLength);
    }
    // Only Renamed leaves the switch normally. The other outcomes throw, so the save below is
    // reached with a changed name and not otherwise.
    switch (result.outcome) {
    case RenameOutcome::TooShort: throw PlqError("new names have at least " + std::to_string(MinTypedNameLength) + " characters");
    case RenameOutcome::Taken:
    case RenameOutcome::Unchanged:  // its own name is taken too: by itself
        throw PlqError(std::string("the folder already holds a ") + kind + " named " + Latin1ToUtf8(TypedName(name)));
    case RenameOutcome::Renamed: break;
    }
    SaveArchiveOrThrow(document);
}

}  // namespace

// Registers the editing subcommands. Nothing runs here: the callbacks are called later by the
// parser, after it has filled the options. `c` is reused for one subcommand after another, so an
// option must be added between its own add_subcommand and the next.
void AddEditCommands(CLI::App& app, SPlqRun& io) {
    struct SOptions {
        std::string archive, path, target, name;
        SAddOptions add;
        std::vector<std::string> files;
        std::string mode;
        std::optional<std::string> text, file;
        bool force = false;
    };
    // Shared by the subcommands registered here. The callbacks outlive this function, so they hold
    // the options by shared_ptr; `io` is held by reference and must live until parsing is over.
    auto o = std::make_shared<SOptions>();
    // Positional arguments are filled in the order they are added, so this must be called before a
    // command adds its PATH or FILE.
    auto archiveArg = [o](CLI::App* c) { c->add_option("ARCHIVE", o->archive, "the archive")->required(); };
    auto modeOption = [o](CLI::App* c) { AddModeOption(c, o->mode); };
    // Sets the document's compression mode before the command body runs, because Add, AddFacesInto
    // and Repack take the mode from the document and not from the options.
    auto withMode = [o, &io](auto body) {
        return [o, body, &io] {
            ApplyMode(io.document, o->mode);
            body();
        };
    };

    CLI::App* c = app.add_subcommand("new", "Create an empty archive");
    archiveArg(c);
    c->add_flag("--force", o->force, "replace an existing file");
    c->callback([o, &io] { New(io.document, o->archive, o->force); });

    c = app.add_subcommand("add", "Add texture files (.tex), pictures (bmp, jpg, jpeg, png, tga, dds, webp) and directories of them as "
                                  "new textures, or with --into files as faces of one texture");
    archiveArg(c);
    c->add_option("FILE", o->files,
                  "texture files, pictures and directories; a directory adds every picture and texture file below "
                  "it, its subdirectories becoming folders; a picture's alpha comes from NAME.alpha.EXT beside it")
        ->required();
    auto* folder = c->add_option("--folder", o->add.folder, "the folder to add to (created when missing; default the root)");
    c->add_option("--size", o->add.size,
                  "WxH for pictures, powers of two of at least 64 (default: each side brought up to one)");
    auto* name = c->add_option("--name", o->add.name, "the texture name for one picture (default: its file name, cut to 8)");
    auto* rename = c->add_flag("--rename", o->add.rename,
                               "give a picture whose name is taken in its folder the next free name (wall -> wall0 -> "
                               "wall1 ...) instead of refusing");
    // The path given here already holds the folder and the name, and a texture that exists is the
    // target rather than a clash, so --folder, --name and --rename would have no meaning beside
    // it.
    auto* into = c->add_option("--into", o->add.into,
                               "PATH: make the files (no directories) faces of this one texture (folders and name "
                               "joined by /), in the order given, after the faces it has; made when missing")
                     ->type_name("PATH")
                     ->excludes(folder)
                     ->excludes(name)
                     ->excludes(rename);
    c->add_flag("--cube", o->add.cube,
                "make one cube-map texture of one picture (a horizontal or vertical cross, 4:3 or 3:4, or a "
                "strip, 6:1 or 1:6) or of six pictures named by their directions (posx/negx/..., px/nx/..., "
                "right/left/top/bottom/front/back, +x/-x/...)")
        ->excludes(into);
    modeOption(c);
    c->footer("A texture holds at most 255 faces: --into refuses files that would take it past that.");
    c->callback(withMode([o, into, &io] {
        // The values in braces are matched by position, so their order must follow the fields of
        // the type AddCubeMap takes.
        if (o->add.cube)
            AddCubeMap(o->archive, o->files, {o->add.folder, o->add.size, o->add.name, o->add.rename}, io);
        else if (into->count())
            AddFacesInto(o->archive, o->files, o->add.into, o->add.size, io);
        else
            Add(o->archive, o->files, o->add, io);
    }));

    c = app.add_subcommand("repack", "Pack faces again with --mode");
    archiveArg(c);
    // Not required on purpose: an empty list is how Repack is told to take the whole archive.
    c->add_option("PATH", o->files, "textures (PATH or PATH:FACE); default every face");
    modeOption(c);
    c->callback(withMode([o, &io] { Repack(o->archive, o->files, io); }));

    c = app.add_subcommand("content", "Print the content text, or set it");
    archiveArg(c);
    auto* set = c->add_option("--set", o->text, "the new content text");
    // Excluding --set means that Content gets at most one of the two sources and need not rank
    // them.
    c->add_option("--file", o->file, "read the new content text from a file")->excludes(set);
    c->callback([o, &io] { Content(o->archive, o->text, o->file, io); });

    c = app.add_subcommand("mkdir", "Create a folder (and its missing parents)");
    archiveArg(c);
    c->add_option("PATH", o->path, "folder path, names joined by /")->required();
    c->callback([o, &io] { Mkdir(o->archive, o->path, io); });

    c = app.add_subcommand("rm", "Remove a texture, one face of it, or a folder with everything in it");
    archiveArg(c);
    c->add_option("PATH", o->path, "PATH, PATH:FACE, or a folder path (a trailing / means the folder)")->required();
    c->callback([o, &io] { Rm(o->archive, o->path, io); });

    c = app.add_subcommand("mv", "Move a texture or folder into a folder (clashing names get the next free name)");
    archiveArg(c);
    c->add_option("PATH", o->path, "texture or folder")->required();
    // The root has to be given explicitly, as "" or /, since the destination has no default.
    c->add_option("FOLDERPATH", o->target, "destination folder (\"\" or / is the root)")->required();
    c->callback([o, &io] { Mv(o->archive, o->path, o->target, io); });

    c = app.add_subcommand("rename", "Rename a texture or folder (3 to 8 characters)");
    archiveArg(c);
    c->add_option("PATH", o->path, "texture or folder")->required();
    c->add_option("NEWNAME", o->name, "the new name")->required();
    c->callback([o, &io] { Rename(o->archive, o->path, o->name, io); });
}
