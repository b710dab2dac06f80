#include "io/archive_format.h"

#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "model/names.h"
#include "codec/face_pack.h"
#include "io/load_queue.h"
#include "list/work_cancel.h"

namespace {

constexpr uint64_t ChunkBytes(uint64_t dataSize) { return 8 + dataSize + (dataSize & 1); }

bool WriteTexture(CRiffFile& file, CTexture& t) {
    if (!file.addChunk("ID  ", MakeNameField(t.name).data(), 8)) return false;
    for (uint32_t i = 0; i < t.faceCount; ++i) {
        SFace& face = t.faces[i];
        ThrowIfWorkCancelled();  // a cancelled save stops at the next face; its temporary file goes
        if (!face.packed || !file.addChunk("FACE", face.packed, face.packedSize)) return false;
    }
    return true;
}

// One handler per chunk identifier; `pending` is the folder named by the last "FLDR".
struct SFolderReader {
    CRiffFile& file;
    CTexFolder& folder;
    uint32_t version;
    CVector<SResource>& queue;
    const FaceFound& found;
    SResource* entry = nullptr;
    uint32_t entryIndex = 0;  // of `entry` in the load queue
    CTexFolder* pending = nullptr;

    void readTextureId() {
        char buffer[9] = {};
        const char* field = buffer;
        if (version > 257) {
            file.get(buffer, 8);
        } else {
            file.get(buffer, 9);
            field = buffer + 1;
        }
        char name8[8];
        std::memcpy(name8, field, 8);
        std::string name = NameFromField(name8);
        if (!freeName(name8, name)) {
            entry = nullptr;  // its faces are ignored like faces before any "ID  "
            return;
        }
        auto* e = new SResource;
        entryIndex = queue.count();
        queue.push(e);
        CTexture* t = folder.textures.findOrCreate(name);
        e->texture = t;
        t->marked = false;
        t->parent = &folder;
        e->faceCount = 0;
        entry = e;
    }

    // Makes `name` free in this folder with the duplicate rule. The rule can cycle (a folder that
    // holds ab00 to ab99); then the texture keeps its first two bytes and gets the first free
    // six-digit number, so no texture of the file is lost. False only when even those are taken.
    bool freeName(char* name8, std::string& name) {
        std::unordered_set<std::string> tried;
        while (folder.textures.find(name)) {
            if (!tried.insert(name).second) {
                for (uint32_t n = 0; n < 1000000; ++n) {
                    char candidate[16];
                    std::snprintf(candidate, sizeof candidate, "%.2s%06u", name8, n);
                    name = NameFromField(candidate);
                    if (!folder.textures.find(name)) return true;
                }
                return false;
            }
            AdvanceName(name8);
            name = NameFromField(name8);
        }
        return true;
    }

    void readFace(bool norm) {
        // Beyond 255 face chunks the entry's tables are full; the extra faces are ignored.
        if (!entry || entry->faceCount >= SResource::MaxFaces) return;
        const SChunk c = file.currentChunk();
        const uint8_t k = entry->faceCount;
        entry->chunkOffset.push_back(c.dataPosition);
        entry->chunkSize.push_back(c.dataSize);
        entry->normFlag.push_back(norm ? 1 : 0);
        entry->faceCount = uint8_t(k + 1);
        if (found) found(entryIndex, k, c.dataPosition, c.dataSize);
    }

    void readFolderName() {
        char buffer[8] = {};
        file.get(buffer, 8);
        pending = folder.findOrCreate(NameFromField(buffer));
        pending->markAll = true;
    }

    void readList() {
        if (!pending) return;
        if (file.enter()) {
            ReadFolder(file, *pending, version, queue, found);
            file.dropBack();
        }
        pending = nullptr;
    }

    void run() {
        if (!file.first()) return;
        do {
            if (file.is("ID  "))
                readTextureId();
            else if (file.is("FACE"))
                readFace(false);
            else if (file.is("NORM"))
                readFace(true);
            else if (file.is("FLDR"))
                readFolderName();
            else if (file.is("LIST"))
                readList();
        } while (file.nextChunk());
    }
};

}  // namespace

bool WriteFolder(CRiffFile& file, CTexFolder& folder) {
    // The first failed write ends the walk: a full disk stays full, and the file is discarded.
    for (uint32_t i = 0; i < folder.textures.count(); ++i)
        if (!WriteTexture(file, *folder.textures.at(i))) return false;
    for (uint32_t i = 0; i < folder.count(); ++i) {
        CTexFolder& sub = *folder.at(i);
        if (!file.addChunk("FLDR", MakeNameField(sub.name).data(), 8) || !file.addChunk("LIST", nullptr, 0) ||
            !file.enter())
            return false;
        const bool written = WriteFolder(file, sub);
        file.dropBack();
        if (!written) return false;
    }
    return true;
}

void ReadFolder(CRiffFile& file, CTexFolder& folder, uint32_t archiveVersion, CVector<SResource>& queue,
                const FaceFound& found) {
    SFolderReader{file, folder, archiveVersion, queue, found}.run();
}

namespace {
uint64_t FolderContentSize(const CTexFolder& folder) {
    uint64_t total = 0;
    for (uint32_t i = 0; i < folder.textures.count(); ++i) {
        const CTexture& t = *folder.textures.at(i);
        total += ChunkBytes(8);
        for (uint32_t f = 0; f < t.faceCount; ++f) total += ChunkBytes(t.faces[f].packedSize);
    }
    for (uint32_t i = 0; i < folder.count(); ++i)
        total += ChunkBytes(8) + ChunkBytes(FolderContentSize(*folder.at(i)));
    return total;
}
}  // namespace

uint64_t ArchiveFileSize(const CTexFolder& root, uint64_t contentLength) {
    return 8 + ChunkBytes(4) + ChunkBytes(contentLength) + FolderContentSize(root);
}
