/*
 * Compresses DDS files in batches and holds each result in a staged temporary until the whole job
 * is through. The job moves in three passes: temporaries are set up for every path, runs of files
 * are encoded and staged, and only then are the staged ones committed. One error text per file
 * links the passes: a file whose text is set is not staged, and an unstaged file is not committed,
 * so one failure does not stop the others. A separate helper splits a texture into the files an
 * export would write.
 */
#include "pictures/dds_files.h"

#include "io/replace_file.h"
#include "io/tex_file.h"

std::vector<std::string> SaveDdsFiles(const std::vector<SDdsFileJob>& files, const SDdsWriteOptions& options,
                                      const DdsFilesProgress& progress, uint64_t runPixels) {
    std::vector<std::string> errors(files.size());
    // Each file waits in its temporary (io/replace_file.h) until every one is made; a cancel or
    // any other exception unwinds through `staged`, which removes them all.
    std::vector<CStagedFile> staged;
    staged.reserve(files.size());
    for (const SDdsFileJob& file : files) staged.emplace_back(file.path);
    for (size_t first = 0; first < files.size();) {
        // A run of files: at least one, then more while their pixels stay under runPixels.
        size_t end = first;
        uint64_t pixels = 0;
        std::vector<std::vector<const CImage*>> run;
        // The first file always enters, so the loop advances even when one file alone exceeds
        // runPixels. The limit is tested before adding, so the last file may overshoot it: with
        // 4194304, four 1024 x 1024 faces reach the limit exactly and a fifth waits for the next
        // run.
        while (end < files.size() && (end == first || pixels < runPixels)) {
            for (const CImage* face : files[end].faces)
                if (face) pixels += uint64_t(face->width) * face->height;
            run.push_back(files[end].faces);
            ++end;
        }
        if (progress) progress(first, end);
        for (size_t i = first; i < end; ++i)
            for (const CImage* face : files[i].faces)
                if (!face) errors[i] = "a face could not be loaded";
        std::vector<std::vector<uint8_t>> bytes;
        std::vector<std::string> runErrors;
        EncodeDdsFiles(run, options, bytes, runErrors);
        // The run's results count from its own start, hence i - first. A null-face error set above
        // takes precedence over the encoder's result.
        for (size_t i = first; i < end; ++i) {
            if (!errors[i].empty()) continue;
            if (!runErrors[i - first].empty()) errors[i] = runErrors[i - first];
            else {
                const SReplaceResult r = staged[i].stage(bytes[i - first].data(), bytes[i - first].size());
                if (!r.ok) errors[i] = r.reason.empty() ? "cannot write the file" : r.reason;
            }
        }
        first = end;
    }
    // Every file is made: each takes its name now.
    for (size_t i = 0; i < files.size(); ++i) {
        if (!staged[i].staged()) continue;
        const SReplaceResult r = staged[i].commit();
        if (!r.ok) errors[i] = r.reason.empty() ? "cannot write the file" : r.reason;
    }
    return errors;
}

// The face pointers are borrowed from the texture, so it must outlive the returned list.
std::vector<SDdsTextureFile> DdsFilesOfTexture(const CTexture& texture) {
    std::vector<SDdsTextureFile> files;
    if (texture.isCubeMap()) {
        SDdsTextureFile& cube = files.emplace_back();
        for (uint32_t f = 0; f < texture.faceCount; ++f) cube.faces.push_back(texture.faces[f].image);
        cube.name = SafeFileName(texture.name);
        cube.cube = true;
        return files;
    }
    for (uint32_t f = 0; f < texture.faceCount; ++f)
        files.push_back({{texture.faces[f].image}, ExportFileName(texture, f), false, f});
    return files;
}
