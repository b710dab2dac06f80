#include "document/import_transaction.h"

#include <utility>

namespace {
std::function<void(uint32_t)> additionHook;
}  // namespace

void SetImportAdditionHook(std::function<void(uint32_t additions)> hook) { additionHook = std::move(hook); }

// The description is chosen at commit, once the textures are known.
CImportTransaction::CImportTransaction(CDocument& document) : edit_(document, "Import") {}

void CImportTransaction::addTexture(CTexFolder& folder, CTexture* t) {
    edit_.adoptTexture(folder, t);
    // The edit holds the texture from here on: a failure below still takes it back.
    imported_.textures.push_back({&folder, t});
    added();
}

void CImportTransaction::addFolder(CTexFolder& parent, CTexFolder* f) {
    edit_.adoptFolder(parent, f);
    imported_.folders.push_back({&parent, f});
    added();
}

void CImportTransaction::addFaces(CTexture& t, uint8_t first) {
    if (first >= t.faceCount) return;
    edit_.adoptFaces(t, first);
    imported_.appendedFaces.push_back({&t, first});
    added();
}

void CImportTransaction::added() {
    if (additionHook)
        additionHook(uint32_t(imported_.textures.size() + imported_.folders.size() + imported_.appendedFaces.size()));
}

bool CImportTransaction::commit(const std::string& describe) {
    if (!edit_.empty()) edit_.setDescription(!describe.empty() ? describe : ImportDescription(imported_.textures));
    return edit_.commit();
}
