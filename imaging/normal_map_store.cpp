/*
 * Moves a run's results from the store into the model: storeResults picks the source texture or a
 * newly named one beside it, and appendResults puts flagged copies of the images there and packs
 * them.
 */
#include "imaging/normal_map_store.h"

#include <vector>

#include "codec/face_pack_pool.h"
#include "model/names.h"

uint32_t appendResults(CTexture& target, bool asNormalMaps, CompressionMode mode, const SOutput& output) {
    std::vector<SFace*> appended;
    for (uint32_t i = 0; i < output.count && i < SOutput::Capacity; ++i) {
        if (target.isFull()) break;
        // The clone leaves the store's own image untouched by the flag set next.
        CImage* copy = output.images[i].clone();
        copy->normalMap = asNormalMaps;
        appended.push_back(target.appendFace(copy));
    }
    // Packing waits until the loop is done so that PackFaces gets all new faces in one call.
    PackFaces(appended, mode);
    return uint32_t(appended.size());
}

std::optional<std::string> derivedTextureName(const CTexFolder& folder, const std::string& sourceName) {
    std::string name = sourceName;
    const bool endsInDigit = !name.empty() && name.back() >= '0' && name.back() <= '9';
    // "WALL" starts the search at "WALL0", while "WALL1" starts it at "WALL1" itself.
    if (name.size() < MaxNameLength && !endsInDigit) name += '0';
    return FirstFreeName(name, [&](const std::string& n) { return folder.textures.find(n) != nullptr; });
}

CTexture* storeResults(CTexFolder& folder, CTexture& source, bool wholeTexture, bool asNormalMaps,
                       CompressionMode mode, const SOutput& output) {
    CTexture* target = &source;
    if (wholeTexture) {
        const std::optional<std::string> name = derivedTextureName(folder, source.name);
        // Leaving before findOrCreate keeps the folder unchanged when no name is free.
        if (!name) return nullptr;
        target = folder.textures.findOrCreate(*name);
        target->parent = &folder;
    }
    appendResults(*target, asNormalMaps, mode, output);
    return target;
}
