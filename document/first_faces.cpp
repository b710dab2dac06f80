#include "document/first_faces.h"

#include <unordered_map>

#include "document/document.h"
#include "document/texture_unpack.h"
#include "io/load_queue.h"
#include "list/face_memory.h"

std::vector<SFirstFace> UnpackFirstFaces(const CDocument& document, uint32_t count, std::vector<std::string>& skipped) {
    // Where each texture's records lie: the queue is in file order, the tree in name order.
    std::unordered_map<const CTexture*, const SResource*> entries;
    for (uint32_t i = 0; i < document.loadState.loadQueue.count(); ++i) {
        const SResource* entry = document.loadState.loadQueue.at(i);
        entries[entry->texture] = entry;
    }
    std::vector<SFirstFace> found;
    if (count == 0) return found;
    const CTexFolder& root = document.rootFolder;
    WalkFolders(root, [&](const CTexFolder& folder, const std::vector<const CTexFolder*>& trail) {
        for (uint32_t i = 0; i < folder.textures.count(); ++i) {
            const CTexture* texture = folder.textures.at(i);
            const auto it = entries.find(texture);
            if (it == entries.end() || it->second->faceCount == 0) continue;
            SFace slot;
            std::string detail;
            const FaceFailure failure = UnpackRecordedFace(*it->second, 0, document.faceFile, document.archiveVersion, slot, detail);
            // Only the pixels are drawn; the record is not kept.
            ReleaseFaceBytes(slot.packed);
            std::unique_ptr<CImage> image(slot.image);
            // A Sector fault keeps what the decoder painted, as the editor's load does (the
            // decoder has said so itself).
            if (!image) {
                std::string path;
                for (const CTexFolder* step : trail) path += step->name + "/";
                skipped.push_back(path + texture->name + ":0: " + FaceFailureText(failure) +
                                  (detail.empty() ? "" : " (" + detail + ")"));
                continue;
            }
            found.push_back({texture, std::move(image)});
            if (found.size() == count) return WalkStep::Stop;
        }
        return WalkStep::Continue;
    });
    return found;
}
