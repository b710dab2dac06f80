#include "document/archive_import.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <unordered_map>

#include "document/document.h"
#include "document/import_transaction.h"
#include "io/archive_format.h"
#include "io/load_queue.h"
#include "list/exception.h"
#include "model/latin1.h"
#include "model/names.h"

namespace {

constexpr uint32_t MinTargetNameLength = 3;

// Every texture of the second tree with the folder that holds it, found in one walk rather than
// one search of the whole tree per queue entry.
std::unordered_map<const CTexture*, CTexFolder*> TextureHolders(CTexFolder& start) {
    std::unordered_map<const CTexture*, CTexFolder*> holders;
    WalkFolders(start, [&](CTexFolder& folder, const std::vector<CTexFolder*>&) {
        for (uint32_t i = 0; i < folder.textures.count(); ++i) holders.emplace(folder.textures.at(i), &folder);
        return WalkStep::Continue;
    });
    return holders;
}

// The next free name after a taken one. NextName can come round to a name it gave before (a
// target holding ab00 to ab99); then the first free "xx" + six digits, so nothing is left out
// for want of a name.
std::optional<std::string> FreeName(const std::string& name, const std::function<bool(const std::string&)>& taken) {
    if (std::optional<std::string> next = FirstFreeName(name, taken)) return next;
    for (uint32_t n = 0; n < 1000000; ++n) {
        char candidate[16];
        std::snprintf(candidate, sizeof candidate, "%.2s%06u", name.c_str(), n);
        if (!taken(candidate)) return std::string(candidate);
    }
    return std::nullopt;
}

// Moves every element of `from` into `into` under a free name, through `add` (which hands it to the
// import's transaction); what finds none stays in `from`.
template <class Vector, class Add>
void MoveAll(Vector& from, Vector& into, std::vector<std::string>& unplaced, Add&& add) {
    for (uint32_t i = 0; i < from.count();) {
        auto* element = from.at(i);
        const std::optional<std::string> name =
            FreeName(element->name, [&](const std::string& n) { return into.find(n) != nullptr; });
        if (!name) {
            unplaced.push_back(element->name);
            ++i;
            continue;
        }
        from.extractAt(i);
        element->name = *name;
        add(element);
    }
}

// Puts `x`, which no tree holds, into `into` under `name` (free there); freed when that fails.
template <class Vector, class Element>
Element* PutInto(Vector& into, Element* x, const std::string& name) {
    std::unique_ptr<Element> held(x);
    held->name = name;
    if (!into.insert(x)) throw new CException(__FILE__, __func__, __LINE__, ("name taken: " + name).c_str());
    return held.release();
}

}  // namespace

void ResetImportState(CDocument& document) {
    document.importState.importRoot.clear();
    document.importState.importRoot.name = "root";
    document.importState.importRoot.markAll = true;
    document.importState.importCurrent = nullptr;
    document.importState.importFileName.clear();
    document.importState.importFileOpen = false;
    document.importState.archiveVersion = 0;
}

void AbandonImport(CDocument& document) {
    EmptyLoadQueue(document);
    document.importState.importCurrent = nullptr;
    document.importState.importRoot.clear();
}

void ReadImportArchive(CDocument& document) {
    SImportState& s = document.importState;
    s.importCurrent = nullptr;
    s.importRoot.clear();
    s.importRoot.markAll = true;
    s.importRoot.name = "root";
    s.importFileOpen = document.chunkFile.open(s.importFileName);
    EmptyLoadQueue(document);
    if (s.importFileOpen) {
        // Any version is read: the faces of a newer file are checked by their CRC when loaded.
        s.archiveVersion = ReadVersionChunk(document.chunkFile);
        document.chunkFile.first();
        ReadFolder(document.chunkFile, s.importRoot, s.archiveVersion, document.loadState.loadQueue);
        document.chunkFile.close();
    }
    s.importCurrent = &s.importRoot;
}

bool IsPicked(const CTexture& texture, const CTexFolder& holder) { return texture.marked || holder.markAll; }

void DropUnpickedTextures(CDocument& document) {
    CTexFolder& root = document.importState.importRoot;
    auto holders = TextureHolders(root);
    CVector<SResource>& queue = document.loadState.loadQueue;
    const uint32_t total = queue.count();
    for (uint32_t i = 0; i < total; ++i) {
        if (holders.count(queue.at(i)->texture)) continue;
        const std::string message =
            "invalid target (" + std::to_string(i + 1) + "/" + std::to_string(total) + ")";
        throw new CException(__FILE__, "TForm7::Button1Click", __LINE__, message.c_str());
    }
    for (uint32_t i = 0; i < queue.count();) {
        CTexture* texture = queue.at(i)->texture;
        const auto held = holders.find(texture);
        if (held != holders.end() && IsPicked(*texture, *held->second)) {
            ++i;
            continue;
        }
        if (held != holders.end()) {  // a second entry of a texture already dropped has none
            held->second->textures.remove(texture);
            holders.erase(held);
        }
        queue.removeAt(i);
    }
    root.pruneEmpty();
    // A folder the check list showed may be gone now.
    document.importState.importCurrent = &root;
}

std::string ImportTargetName(const std::string& mainFolder) {
    std::string name;
    for (char c : mainFolder)
        if (c != '\\') name += c;
    return name.size() < MinTargetNameLength ? std::string() : CutName(name);
}

CTexFolder* ImportTarget(CTexFolder& root, const std::string& mainFolder) {
    const std::string name = ImportTargetName(mainFolder);
    return name.empty() ? &root : root.findOrCreate(name);
}

SMergeResult MergeImport(CDocument& document, CTexFolder& root, const std::string& mainFolder) {
    SMergeResult result;
    CTexFolder& from = document.importState.importRoot;
    const std::string& file = document.importState.importFileName;
    // Anything that stops the merge half-way takes back what it had moved (and frees it).
    CImportTransaction transaction(document);
    const std::string targetName = ImportTargetName(mainFolder);
    result.target = targetName.empty() ? &root : root.find(targetName);
    if (!result.target) {
        result.target = PutInto(root, new CTexFolder, targetName);
        transaction.addFolder(root, result.target);
    }
    CTexFolder& target = *result.target;
    MoveAll<CTexFolder::SubfolderVector>(from, target, result.unplaced, [&](CTexFolder* f) {
        transaction.addFolder(target, PutInto(target, f, f->name));
    });
    MoveAll(from.textures, target.textures, result.unplaced, [&](CTexture* t) {
        PutInto(target.textures, t, t->name)->parent = &target;
        transaction.addTexture(target, t);
    });
    // Textures carry the folder they were read into; they now belong to the open archive.
    WalkFolders(target, [](CTexFolder& folder, const std::vector<CTexFolder*>&) {
        for (uint32_t i = 0; i < folder.textures.count(); ++i) folder.textures.at(i)->parent = &folder;
        return WalkStep::Continue;
    });
    transaction.commit("Import " + Utf8ToLatin1(file.substr(file.rfind('/') + 1)));
    document.importState.importCurrent = &from;
    return result;
}
