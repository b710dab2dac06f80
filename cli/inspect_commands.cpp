// plq ls, verify and extract.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <nlohmann/json.hpp>

#include "document/document.h"
#include "cli/face_writers.h"
#include "cli/interrupt.h"
#include "model/latin1.h"
#include "cli/progress.h"
#include "cli/session.h"
#include "codec/face_pack.h"
#include "codec/worker_pool.h"
#include "document/texture_unpack.h"
#include "io/face_check.h"
#include "io/load_queue.h"
#include "io/archive_format.h"
#include "io/export_plan.h"
#include "io/tex_file.h"
#include "list/byte_reader.h"
#include "list/messages.h"
#include "list/work_cancel.h"
#include "imaging/cube_layout.h"
#include "pictures/cube_pictures.h"
#include "pictures/dds_files.h"
#include "pictures/picture_import.h"

namespace fs = std::filesystem;

namespace {

const char* MethodName(uint8_t method) {
    switch (method) {
    case MethodRaw: return "raw";
    case MethodSector: return "sector";
    case MethodBz2: return "bzip2";
    default: return "unknown";
    }
}

std::string Hex8(uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// What ls shows of one stored face: the record header as it lies in the file.
struct SStoredFace {
    SFaceHeader header;
    uint32_t size = 0;
    bool readable = false;
};

// Reads the headers of every queued face straight from the file, without unpacking anything.
// Older archives (version 258 and below) keep a 3-byte header without CRC: those faces are
// converted as the editor's load converts them, so ls shows the records a save would write.
std::unordered_map<const CTexture*, std::vector<SStoredFace>> StoredFaces(CDocument& document) {
    std::unordered_map<const CTexture*, std::vector<SStoredFace>> faces;
    for (uint32_t i = 0; i < document.loadState.loadQueue.count(); ++i) {
        SResource& entry = *document.loadState.loadQueue.at(i);
        std::vector<SStoredFace>& list = faces[entry.texture];
        if (document.archiveVersion > LastOlderFaceFormatVersion) {
            for (uint32_t f = 0; f < entry.faceCount; ++f) {
                SStoredFace face;
                uint8_t header[FaceHeaderSize];
                face.size = entry.chunkSize[f];
                face.readable = face.size >= FaceHeaderSize && uint64_t(entry.chunkOffset[f]) + face.size <= document.faceFile.size() &&
                                document.faceFile.read(entry.chunkOffset[f], header, FaceHeaderSize);
                if (face.readable) face.header = SFaceHeader::read(header);
                list.push_back(face);
            }
        } else {
            UnpackTexture(entry, document.faceFile, document.archiveVersion, document.loadState);
            CTexture& t = *entry.texture;
            for (uint32_t f = 0; f < t.faceCount; ++f) {
                list.push_back({SFaceHeader::read(t.faces[f].packed), t.faces[f].packedSize, true});
                delete t.faces[f].image;
                t.faces[f].image = nullptr;
            }
        }
    }
    return faces;
}

nlohmann::ordered_json FaceJson(const SStoredFace& f) {
    if (!f.readable) return {{"size", f.size}, {"method", "unreadable"}};
    return {{"width", f.header.width()},         {"height", f.header.height()},
            {"channels", f.header.bytesPerPixel}, {"normal", f.header.normal()},
            {"method", MethodName(f.header.method())}, {"size", f.size},
            {"crc", Hex8(f.header.crc)}};
}

nlohmann::ordered_json FolderJson(const CTexFolder& folder, const std::unordered_map<const CTexture*, std::vector<SStoredFace>>& faces) {
    nlohmann::ordered_json j = {{"name", Latin1ToUtf8(folder.name)}, {"folders", nlohmann::ordered_json::array()},
                        {"textures", nlohmann::ordered_json::array()}};
    for (uint32_t i = 0; i < folder.count(); ++i) j["folders"].push_back(FolderJson(*folder.at(i), faces));
    for (uint32_t i = 0; i < folder.textures.count(); ++i) {
        const CTexture* t = folder.textures.at(i);
        nlohmann::ordered_json tj = {{"name", Latin1ToUtf8(t->name)}, {"faces", nlohmann::ordered_json::array()}};
        auto it = faces.find(t);
        if (it != faces.end())
            for (const SStoredFace& f : it->second) tj["faces"].push_back(FaceJson(f));
        j["textures"].push_back(tj);
    }
    return j;
}

void PrintTextures(std::ostream& out, const CTexFolder& folder,
                   const std::unordered_map<const CTexture*, std::vector<SStoredFace>>& faces, const std::string& indent) {
    for (uint32_t i = 0; i < folder.textures.count(); ++i) {
        const CTexture* t = folder.textures.at(i);
        auto it = faces.find(t);
        const size_t count = it == faces.end() ? 0 : it->second.size();
        out << indent << Latin1ToUtf8(t->name) << "  (" << count << (count == 1 ? " face)\n" : " faces)\n");
        for (size_t f = 0; f < count; ++f) {
            const SStoredFace& face = it->second[f];
            out << indent << "  " << f << ": ";
            if (!face.readable) {
                out << "unreadable, " << face.size << " bytes\n";
                continue;
            }
            const SFaceHeader& h = face.header;
            out << h.width() << "x" << h.height() << "x" << int(h.bytesPerPixel) << (h.normal() ? " normal" : "") << " "
                << MethodName(h.method()) << " " << face.size << " bytes crc " << Hex8(h.crc) << "\n";
        }
    }
}

// Each folder's name above its textures and subfolders, indented two spaces a level.
void PrintFolder(std::ostream& out, const CTexFolder& start,
                 const std::unordered_map<const CTexture*, std::vector<SStoredFace>>& faces, const std::string& indent) {
    WalkFolders(start, [&](const CTexFolder& folder, const std::vector<const CTexFolder*>& trail) {
        std::string inner = indent;
        for (size_t level = 1; level < trail.size(); ++level) inner += "  ";
        if (!trail.empty()) {
            out << inner << Latin1ToUtf8(folder.name) << "/\n";
            inner += "  ";
        }
        PrintTextures(out, folder, faces, inner);
        return WalkStep::Continue;
    });
}

// One texture path a line (folders and name joined by "/"), in the order ls shows them: what
// shell completion offers after an archive.
void PrintTexturePaths(std::ostream& out, const CTexFolder& start) {
    WalkFolders(start, [&](const CTexFolder& folder, const std::vector<const CTexFolder*>& trail) {
        std::string prefix;
        for (const CTexFolder* step : trail) prefix += Latin1ToUtf8(step->name) + "/";
        for (uint32_t i = 0; i < folder.textures.count(); ++i) out << prefix << Latin1ToUtf8(folder.textures.at(i)->name) << "\n";
        return WalkStep::Continue;
    });
}

// One folder path a line, each with a "/" at its end, below the root, parents before their
// subfolders: what shell completion offers where a folder is wanted.
void PrintFolderPaths(std::ostream& out, const CTexFolder& start) {
    WalkFolders(start, [&](const CTexFolder&, const std::vector<const CTexFolder*>& trail) {
        std::string path;
        for (const CTexFolder* step : trail) path += Latin1ToUtf8(step->name) + "/";
        if (!path.empty()) out << path << "\n";
        return WalkStep::Continue;
    });
}

void Ls(const std::string& archive, bool json, bool paths, bool folders, SPlqRun& io) {
    CDocument& document = io.document;
    ReadArchiveTree(document, archive);
    if (paths || folders) {
        document.faceFile.close();
        if (paths)
            PrintTexturePaths(io.out, document.rootFolder);
        else
            PrintFolderPaths(io.out, document.rootFolder);
        return;
    }
    const auto faces = StoredFaces(document);
    document.faceFile.close();
    if (json) {
        nlohmann::ordered_json j = {{"version", document.archiveVersion},
                            {"content", Latin1ToUtf8(document.contentText)},
                            {"root", FolderJson(document.rootFolder, faces)}};
        io.out << j.dump(2) << "\n";
        return;
    }
    io.out << "version " << document.archiveVersion << "\n";
    if (!document.contentText.empty()) io.out << "content: " << DisplayText(document.contentText) << "\n";
    PrintFolder(io.out, document.rootFolder, faces, "");
}

// Older archives convert each face through the shared pack buffer, as the editor's load does:
// one texture after the other, on this thread.
std::vector<std::vector<SFaceReport>> VerifyOlderFormat(CDocument& document) {
    const uint32_t textures = document.loadState.loadQueue.count();
    std::vector<std::vector<SFaceReport>> reports(textures);
    for (uint32_t i = 0; i < textures; ++i) {
        SResource& entry = *document.loadState.loadQueue.at(i);
        UnpackTexture(entry, document.faceFile, document.archiveVersion, document.loadState, &reports[i]);
        CTexture& t = *entry.texture;
        while (t.faceCount) t.removeFace(uint8_t(t.faceCount - 1));
    }
    return reports;
}

// Current-format faces are checked while the tree walk still runs: the walk (on worker 0) hands
// each face over as it queues it, and the other workers check them meanwhile, so that reading
// the tree, thousands of small reads, does not hold up the checking. Once the walk is done, the
// faces not yet taken are ordered largest first, so that no worker is left alone with a big
// face at the end, and worker 0 joins in. Each worker reads into and decodes into buffers it
// keeps (CFaceChecker): no face's pixels or record are kept.
class CFaceCheckQueue {
public:
    struct SJob {
        uint32_t texture, face, offset, size;
        SFaceReport report;
    };

    void add(const SJob& job) {
        bool wake;
        {
            const std::lock_guard lock(mutex_);
            jobs_.push_back(job);
            wake = waiting_ > 0;
        }
        if (wake) more_.notify_one();
    }
    // No more jobs will come.
    void close() {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
            std::stable_sort(jobs_.begin() + std::ptrdiff_t(next_), jobs_.end(),
                             [](const SJob& a, const SJob& b) { return a.size > b.size; });
        }
        more_.notify_all();
    }
    // The next job, waiting for one while the walk goes on; null once every job is taken. A job
    // stays where it is once taken (a deque does not move its elements when it grows).
    SJob* take() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        more_.wait(lock, [&] { return next_ < jobs_.size() || closed_; });
        --waiting_;
        return next_ < jobs_.size() ? &jobs_[next_++] : nullptr;
    }
    // After every worker has finished.
    const std::deque<SJob>& jobs() const { return jobs_; }

private:
    std::mutex mutex_;
    std::condition_variable more_;
    std::deque<SJob> jobs_;
    size_t next_ = 0;
    uint32_t waiting_ = 0;  // workers asleep in take()
    bool closed_ = false;
};

void CheckFace(CFaceChecker& checker, const CFile& file, CFaceCheckQueue::SJob& job) {
    job.report.chunkIndex = job.face;
    // The decoder's own words about this face (Sector faults) belong to its report line, not to
    // whichever face another worker is checking at the time.
    const CMessageCapture capture;
    job.report.failure = checker.check(file, job.offset, job.size, job.report.detail);
    for (const SMessage& m : capture.messages())
        job.report.detail += (job.report.detail.empty() ? "" : "; ") + m.text;
}

// Reads the archive's tree and checks every face: current-format faces as described above, older
// ones after the walk (VerifyOlderFormat). Reports by queue entry, faces in order.
std::vector<std::vector<SFaceReport>> ReadAndCheck(CDocument& document, const std::string& archive, std::string& damage) {
    CFaceCheckQueue queue;
    CFile file;  // the checkers' own handle: the walk keeps the other one busy
    const FaceFound found = [&](uint32_t entry, uint32_t face, uint32_t offset, uint32_t size) {
        if (document.archiveVersion <= LastOlderFaceFormatVersion) return;
        if (!file.isOpen()) file.open(archive);  // before the first job is handed over
        queue.add({entry, face, offset, size, {}});
    };
    const uint32_t workers = UsableCores();
    std::unique_ptr<CFaceChecker[]> checkers(new CFaceChecker[workers]);
    RunWorkers(workers, [&](uint32_t w) {
        if (w == 0) {
            try {
                ReadArchiveTree(document, archive, found, &damage);
            } catch (...) {
                queue.close();
                throw;
            }
            queue.close();
        }
        while (CFaceCheckQueue::SJob* job = queue.take()) CheckFace(checkers[w], file, *job);
    });
    if (document.archiveVersion <= LastOlderFaceFormatVersion) return VerifyOlderFormat(document);

    std::vector<std::vector<SFaceReport>> reports(document.loadState.loadQueue.count());
    for (uint32_t i = 0; i < reports.size(); ++i) reports[i].resize(document.loadState.loadQueue.at(i)->faceCount);
    for (const CFaceCheckQueue::SJob& job : queue.jobs()) reports[job.texture][job.face] = job.report;
    return reports;
}

void Verify(const std::string& archive, SPlqRun& io) {
    CDocument& document = io.document;
    std::string damage;
    const std::vector<std::vector<SFaceReport>> reports = ReadAndCheck(document, archive, damage);
    if (!damage.empty()) io.err << "plq: " << archive << ": " << damage << "\n";
    const uint32_t textures = document.loadState.loadQueue.count();
    document.faceFile.close();

    uint32_t good = 0, bad = 0;
    for (uint32_t i = 0; i < textures; ++i) {
        for (const SFaceReport& r : reports[i]) {
            if (r.failure == FaceFailure::None) {
                ++good;
                continue;
            }
            ++bad;
            io.out << Latin1ToUtf8(TexturePath(document.rootFolder, *document.loadState.loadQueue.at(i)->texture)) << ":" << r.chunkIndex
                   << ": " << FaceFailureText(r.failure) << (r.detail.empty() ? "" : " (" + r.detail + ")") << "\n";
        }
    }
    io.out << (good + bad) << " faces, " << good << " good, " << bad << " failed\n";
    io.status = bad || !damage.empty() ? 1 : 0;
}

// Every face of `folder` and below, with the directory it goes to.
void CollectAll(CTexFolder& start, const fs::path& base, std::vector<std::tuple<CTexture*, uint32_t, fs::path>>& out) {
    WalkFolders(start, [&](CTexFolder& folder, const std::vector<CTexFolder*>& trail) {
        fs::path dir = base;
        for (const CTexFolder* step : trail) dir /= SafeFileName(step->name);
        for (uint32_t i = 0; i < folder.textures.count(); ++i) {
            CTexture* t = folder.textures.at(i);
            for (uint32_t f = 0; f < t->faceCount; ++f) out.emplace_back(t, f, dir);
        }
        return WalkStep::Continue;
    });
}

// The directory below `base` that mirrors the folders of a texture path (its last element is the
// texture's name).
fs::path MirroredDir(const fs::path& base, const std::string& texturePath) {
    fs::path dir = base;
    std::vector<std::string> elements = SplitFolderPath(texturePath, '/');
    elements.pop_back();
    for (const std::string& name : elements)
        if (!name.empty()) dir /= SafeFileName(name);
    return dir;
}

// A job that writes a six-face texture whole, as one DDS cube map.
constexpr uint32_t WholeCube = UINT32_MAX;

// The jobs with each run of all six faces of a six-face texture made one cube-map job: a
// texture asked for whole goes to DDS as a cube map, a face asked for alone as that face.
std::vector<std::tuple<CTexture*, uint32_t, fs::path>> GroupCubeMaps(
    const std::vector<std::tuple<CTexture*, uint32_t, fs::path>>& jobs) {
    std::vector<std::tuple<CTexture*, uint32_t, fs::path>> grouped;
    for (size_t i = 0; i < jobs.size();) {
        CTexture* texture = std::get<0>(jobs[i]);
        // The export's rule decides what is one file; a run of all its faces asks for the whole.
        const std::vector<SDdsTextureFile> files = DdsFilesOfTexture(*texture);
        bool whole = files.size() == 1 && files[0].cube && i + 6 <= jobs.size();
        for (uint32_t f = 0; whole && f < 6; ++f)
            whole = std::get<0>(jobs[i + f]) == texture && std::get<1>(jobs[i + f]) == f;
        if (whole) {
            grouped.emplace_back(texture, WholeCube, std::get<2>(jobs[i]));
            i += 6;
        } else {
            grouped.push_back(jobs[i++]);
        }
    }
    return grouped;
}

// Where a job's file goes, relative to the output directory: the mirrored folders, then `name`.
std::string RelativeStem(const fs::path& dir, const std::string& outDir, const std::string& name) {
    const fs::path relative = dir.lexically_relative(outDir);
    if (relative.empty() || relative == ".") return name;
    return (relative / name).string();
}

// The names the files of an extract get: taken names within the extract are given the next free
// ending (said on stderr); files already there are replaced only with --force.
SExportPlan PlanExtract(const std::string& outDir, const std::vector<SExportItem>& items, bool force, SPlqRun& io) {
    const SExportPlan plan = PlanExport(outDir, items, ExistingFiles::Replace);
    if (!force && !plan.existing.empty())
        throw PlqError(ExistingFilesText(plan) + " Give --force to replace them; nothing was written");
    if (!plan.renamed.empty()) io.err << "plq: " << RenamedFilesText(plan) << "\n";
    return plan;
}

// --format dds: every file as one job (pixels of several files compressed together on every
// core), written only once all are made; Ctrl-C stops it and leaves no new file.
void ExtractDds(const std::vector<std::tuple<CTexture*, uint32_t, fs::path>>& jobs, const SExportPlan& plan,
                SPlqRun& io) {
    CDocument& document = io.document;
    std::vector<SDdsFileJob> files;
    std::vector<std::string> labels;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const auto& [texture, face, dir] = jobs[i];
        const bool cube = face == WholeCube;
        SDdsFileJob file;
        file.path = plan.path(i, ".dds");
        std::error_code ec;
        fs::create_directories(fs::path(file.path).parent_path(), ec);
        if (cube)
            for (uint32_t f = 0; f < texture->faceCount; ++f) file.faces.push_back(texture->faces[f].image);
        else
            file.faces.push_back(texture->faces[face].image);
        files.push_back(std::move(file));
        labels.push_back(Latin1ToUtf8(texture->name) + (cube ? std::string() : ":" + std::to_string(face)));
    }
    std::vector<std::string> errors;
    {
        CProgress progress(io.err, io.showProgress(), files.size());
        CCancelOnInterrupt interrupt;
        try {
            errors = SaveDdsFiles(files, DdsExtractOptions(), [&](size_t first, size_t end) {
                for (size_t i = first; i < end; ++i) progress.step(labels[i]);
            });
        } catch (const CWorkCancelled&) {
            progress.finish();
            throw PlqError("interrupted: no file written");
        }
    }
    uint32_t failed = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        if (errors[i].empty()) {
            io.out << files[i].path << "\n";
            continue;
        }
        ShowMessage("message", "Unable to save DDS (" + errors[i] + "): " + files[i].path);
        ++failed;
    }
    if (failed) throw PlqError(std::to_string(failed) + " face(s) could not be written");
    if (document.lostFaces) io.status = 1;
}

void Extract(const std::string& archive, const std::vector<std::string>& paths, const std::string& outDir,
             const std::string& format, bool force, SPlqRun& io) {
    CDocument& document = io.document;
    const SFaceFormat* writer = FindFaceFormat(format);
    if (!writer) throw PlqError("unknown format: " + format);
    OpenArchive(archive, io);
    std::vector<std::tuple<CTexture*, uint32_t, fs::path>> jobs;
    if (paths.empty()) CollectAll(document.rootFolder, outDir, jobs);
    for (const std::string& argument : paths) {
        const SFacePath fp = ParseFacePath(argument);
        STextureRef ref = RequireTexture(document, fp.path);
        const fs::path dir = MirroredDir(outDir, fp.path);
        if (fp.face) {
            RequireFace(*ref.texture, *fp.face, fp.path);
            jobs.emplace_back(ref.texture, *fp.face, dir);
        } else {
            for (uint32_t f = 0; f < ref.texture->faceCount; ++f) jobs.emplace_back(ref.texture, f, dir);
        }
    }
    const bool dds = writer->write == FindFaceFormat("dds")->write;
    if (dds) jobs = GroupCubeMaps(jobs);
    const bool bitmaps = writer->write == FindFaceFormat("bmp")->write;
    std::vector<SExportItem> items;
    for (auto& [texture, face, dir] : jobs) {
        const bool cube = face == WholeCube;
        const std::string name = cube ? SafeFileName(texture->name) : ExportFileName(*texture, face);
        std::vector<std::string> suffixes = {writer->extension};
        if (bitmaps && texture->faces[face].image) suffixes = BitmapExportSuffixes(*texture->faces[face].image);
        items.push_back({RelativeStem(dir, outDir, name), suffixes});
    }
    const SExportPlan plan = PlanExtract(outDir, items, force, io);
    if (dds) {
        ExtractDds(jobs, plan, io);
        return;
    }
    uint32_t failed = 0;
    CProgress progress(io.err, io.showProgress(), jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        auto& [texture, face, dir] = jobs[i];
        const bool cube = face == WholeCube;
        progress.step(Latin1ToUtf8(texture->name) + (cube ? std::string() : ":" + std::to_string(face)));
        const std::string path = plan.path(i, writer->extension);
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
        const bool written = cube ? WriteDdsCube(*texture, path) : writer->write(*texture, texture->faces[face], path);
        progress.finish();
        if (written)
            io.out << path << "\n";
        else
            ++failed;
    }
    if (failed) throw PlqError(std::to_string(failed) + " face(s) could not be written");
    // Faces the load dropped were named on stderr; the others are written all the same, and the
    // status tells a script that the output is not the whole archive, as verify's does.
    if (document.lostFaces) io.status = 1;
}

// --cube: each cube map named (every one when none is) as one PNG picture in `layout`, NAME.png
// in the directory mirroring its folders, or with `sixFiles` as six pictures NAME_posx.png ...
// NAME_negz.png.
void ExtractCubes(const std::string& archive, const std::vector<std::string>& paths, const std::string& outDir,
                  CubeLayout layout, bool sixFiles, bool force, SPlqRun& io) {
    CDocument& document = io.document;
    OpenArchive(archive, io);
    std::vector<std::pair<CTexture*, fs::path>> jobs;
    if (paths.empty()) {
        std::vector<std::tuple<CTexture*, uint32_t, fs::path>> faces;
        CollectAll(document.rootFolder, outDir, faces);
        for (auto& [texture, face, dir] : faces)
            if (face == 0 && texture->isCubeMap()) jobs.emplace_back(texture, dir);
        if (jobs.empty()) throw PlqError("the archive holds no cube map (a texture of six faces)");
    }
    for (const std::string& argument : paths) {
        STextureRef ref = RequireTexture(document, argument);
        jobs.emplace_back(ref.texture, MirroredDir(outDir, argument));
    }
    std::vector<SExportItem> items;
    for (auto& [texture, dir] : jobs) {
        const std::string stem = RelativeStem(dir, outDir, SafeFileName(texture->name));
        if (!sixFiles) items.push_back({stem, {".png"}});
        else
            for (const std::string& face : CubeFaceStems(stem)) items.push_back({face, {".png"}});
    }
    const SExportPlan plan = PlanExtract(outDir, items, force, io);
    const size_t perCube = sixFiles ? 6 : 1;
    for (size_t j = 0; j < jobs.size(); ++j) {
        CTexture* texture = jobs[j].first;
        std::vector<std::string> files;
        for (size_t k = 0; k < perCube; ++k) files.push_back(plan.path(j * perCube + k, ".png"));
        std::error_code ec;
        fs::create_directories(fs::path(files[0]).parent_path(), ec);
        std::string reason;
        const bool written = sixFiles ? ExportCubeFaces(*texture, files, reason)
                                      : ExportCubePicture(*texture, layout, files[0], reason);
        if (!written) throw PlqError(Latin1ToUtf8(TexturePath(document.rootFolder, *texture)) + ": " + reason);
        for (const std::string& file : files) io.out << file << "\n";
    }
    if (document.lostFaces) io.status = 1;
}

}  // namespace

void AddInspectCommands(CLI::App& app, SPlqRun& io) {
    struct SOptions {
        std::string archive, out = ".", format = "tex", bc, cube, quality;
        bool noMips = false, force = false;
        bool json = false, texturePaths = false, folderPaths = false;
        std::vector<std::string> paths;
    };
    auto options = std::make_shared<SOptions>();

    CLI::App* ls = app.add_subcommand("ls", "List the folders, textures and faces as stored");
    ls->add_option("ARCHIVE", options->archive, "the archive")->required();
    auto* json = ls->add_flag("--json", options->json, "one JSON object: version, content and the folder tree");
    auto* paths =
        ls->add_flag("--paths", options->texturePaths, "only the textures' paths, one a line (folders and name joined by /)")
            ->excludes(json);
    ls->add_flag("--folders", options->folderPaths, "only the folders' paths, one a line, each ending in /")
        ->excludes(json)
        ->excludes(paths);
    ls->callback([options, &io] { Ls(options->archive, options->json, options->texturePaths, options->folderPaths, io); });

    CLI::App* verify = app.add_subcommand("verify", "Unpack every face as the editor does; exit 1 when one fails");
    verify->add_option("ARCHIVE", options->archive, "the archive")->required();
    verify->callback([options, &io] { Verify(options->archive, io); });

    CLI::App* extract = app.add_subcommand("extract", "Write faces to files, mirroring the folders under --out; exit 1 when faces failed to load");
    extract->add_option("ARCHIVE", options->archive, "the archive")->required();
    extract->add_option("PATH", options->paths, "textures as folder/.../name, optionally :FACE; default every face");
    extract->add_option("--out", options->out, "the directory to write into (default: the current one)");
    std::vector<std::string> names;
    for (const SFaceFormat& f : FaceFormats()) names.push_back(f.name);
    extract->add_option("--format", options->format,
                        "tex (texture file, the default), raw (pixel bytes), bmp (bitmap, plus NAME.alpha.bmp for alpha), "
                        "png or dds (a six-face texture taken whole becomes one cube map)")
        ->check(CLI::IsMember(names));
    auto* format = extract->get_option("--format");
    extract->add_option("--bc", options->bc,
                        "with --format dds: block compression 1, 2, 3, 4 or 5, or none for BGRA/BGR/L8 (default: 5 for "
                        "normal maps, 3 for faces with alpha, 1 otherwise)")
        ->check(CLI::IsMember({"1", "2", "3", "4", "5", "none"}));
    extract->add_flag("--no-mips", options->noMips, "with --format dds: the top level only, no mip chain");
    extract
        ->add_option("--quality", options->quality,
                     "with --format dds: fast (the default: principal axis and least squares, as fast compressors "
                     "do) or high (an exhaustive cluster fit, a few tenths of a dB better and about fifty times slower)")
        ->check(CLI::IsMember({"fast", "high"}));
    extract
        ->add_option("--cube", options->cube,
                     "write each cube map (a texture of six faces) as PNG pictures of its faces' own pixels: "
                     "cross (a horizontal cross, 4:3), strip (a horizontal strip, +X -X +Y -Y +Z -Z) or faces (six "
                     "pictures NAME_posx.png ... NAME_negz.png, which add --cube reads back)")
        ->check(CLI::IsMember({"cross", "strip", "faces"}))
        ->excludes(format);
    extract->add_flag("--force", options->force,
                      "replace files already there (without it plq refuses and writes nothing); names taken within "
                      "the extract get -1, -2, ... either way");
    extract->callback([options, &io] {
        if ((!options->bc.empty() || options->noMips || !options->quality.empty()) && options->format != "dds")
            throw PlqError("--bc, --no-mips and --quality go with --format dds");
        if (!options->cube.empty()) {
            ExtractCubes(options->archive, options->paths, options->out,
                         options->cube == "cross" ? CubeLayout::HorizontalCross : CubeLayout::HorizontalStrip,
                         options->cube == "faces", options->force, io);
            return;
        }
        SDdsWriteOptions& dds = DdsExtractOptions();
        dds = SDdsWriteOptions{};
        dds.mips = !options->noMips;
        dds.uncompressed = options->bc == "none";
        if (!options->bc.empty() && options->bc != "none") dds.format = DdsWritableFormat("BC" + options->bc);
        dds.quality = options->quality == "high" ? DdsQuality::High : DdsQuality::Fast;
        Extract(options->archive, options->paths, options->out, options->format, options->force, io);
    });
}
