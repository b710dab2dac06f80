// Random sequences of every operation over a random archive: undoing each step gives back the
// archive byte for byte as it was before that step, and redoing them all gives the result of the
// sequence again. PELMORA_HISTORY_SEED picks another sequence, PELMORA_HISTORY_STEPS a longer one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "codec/face_pack.h"
#include "codec/face_unpack.h"
#include "document/archive_import.h"
#include "document/document.h"
#include "document/history.h"
#include "document/import_transaction.h"
#include "document/operations.h"
#include "imaging/blend.h"
#include "imaging/channel_swap.h"
#include "imaging/face_transforms.h"
#include "imaging/normal_map.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

// A variable that is unset or empty gives the fallback. Text without leading digits reads as 0,
// since strtoull reports no error here.
uint64_t EnvNumber(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

// Random operations on one document.
class CRandomEditor {
public:
    // The seed fixes the whole sequence for one build. Another standard library may map the same
    // generator output to other numbers, so a failing seed need not fail elsewhere.
    CRandomEditor(CDocument& document, uint64_t seed) : document(document), draw_(seed) {}

    // Gives 0 to n - 1. For n = 0 it returns 0, because n - 1 would wrap to the largest uint32_t;
    // the caller must then not use the result as an index.
    uint32_t below(uint32_t n) { return n ? std::uniform_int_distribution<uint32_t>(0, n - 1)(draw_) : 0; }
    bool coin() { return below(2) == 1; }

    // Names from a small alphabet, so that renames and moves meet taken names.
    std::string name(size_t minimum = 1) {
        // The length is minimum to minimum + 3 letters out of a, b and c. With minimum 1 that
        // makes 3 + 9 + 27 + 81 = 120 possible names, few enough to clash often.
        std::string n;
        const size_t length = minimum + below(uint32_t(4));
        for (size_t i = 0; i < length; ++i) n += char('a' + below(3));
        return n;
    }

    // A small image of 4, 8 or 16 by 4 or 8 pixels with 1 to 4 channels. Its bytes follow a simple
    // pattern that wraps at 256, and about a quarter of the three-channel images are marked as
    // normal maps.
    CImage* image() {
        const uint8_t channels = uint8_t(1 + below(4));
        auto* img = new CImage(4u << below(3), 4u << below(2), channels);
        const uint8_t base = uint8_t(below(256));
        for (uint64_t i = 0; i < img->byteSize(); ++i) img->data[i] = uint8_t(base + (i % 5) * 17 + (i / 7));
        img->normalMap = channels == 3 && below(4) == 0;
        return img;
    }

    // The face carries bare pointers to its image and record. Whoever calls this passes them on by
    // inserting the face into a texture, as texture() and the import in step() do.
    SFace face() {
        SFace f;
        f.image = image();
        EXPECT_TRUE(PackFace(f, CompressionMode(below(4))));
        return f;
    }

    // The texture is in no folder yet: the caller either inserts it and sets its parent, or
    // deletes it.
    CTexture* texture(const std::string& n) {
        auto* t = new CTexture;
        t->name = n;
        // Counting down draws the number of faces once. As an upper bound in the loop condition,
        // below(3) would be drawn anew on each turn.
        for (uint32_t i = 1 + below(3); i > 0; --i) {
            const SFace f = face();
            t->insertFace(t->faceCount, f);
        }
        return t;
    }

    // Fills the tree directly, without leaving steps in the history. The depth is the number of
    // levels still allowed below this folder, so fill(root, 2) makes subfolders at most two levels
    // deep.
    void fill(CTexFolder& folder, int depth) {
        for (uint32_t i = 2 + below(3); i > 0; --i)
            if (!folder.textures.find(name())) {
                CTexture* t = texture(name());
                // A texture whose name is taken is dropped, so a folder can end up with fewer
                // textures than were drawn.
                if (folder.textures.find(t->name)) {
                    delete t;
                    continue;
                }
                folder.textures.insert(t);
                t->parent = &folder;
            }
        if (depth == 0) return;
        for (uint32_t i = 1 + below(2); i > 0; --i) {
            const std::string n = name();
            if (!folder.find(n)) fill(*folder.findOrCreate(n), depth - 1);
        }
    }

    struct SPlace {
        CTexFolder* parent;  // null for the root
        CTexFolder* folder;
    };
    std::vector<SPlace> folders() {
        // The root comes first, with a null parent, so it can be a target while the operations
        // that need a parent skip it. Each visited folder then adds its direct children, which
        // lists every folder once together with its parent.
        std::vector<SPlace> all{{nullptr, &document.rootFolder}};
        WalkFolders(document.rootFolder, [&](CTexFolder& f, const std::vector<CTexFolder*>&) {
            for (uint32_t i = 0; i < f.count(); ++i) all.push_back({&f, f.at(i)});
            return WalkStep::Continue;
        });
        return all;
    }
    struct STextureAt {
        CTexFolder* folder;
        CTexture* texture;
    };
    std::vector<STextureAt> textures() {
        std::vector<STextureAt> all;
        for (const SPlace& p : folders())
            for (uint32_t i = 0; i < p.folder->textures.count(); ++i) all.push_back({p.folder, p.folder->textures.at(i)});
        return all;
    }
    // The list must not be empty, since below(0) gives index 0. That holds for folders, where the
    // root is present; step() checks the textures before it picks.
    template <class T>
    T pick(const std::vector<T>& from) { return from[below(uint32_t(from.size()))]; }

    // Ascending positions, each taken with a chance of one in three. The list can be empty, and
    // the operation then has nothing to do.
    std::vector<uint32_t> positions(uint32_t count) {
        std::vector<uint32_t> p;
        for (uint32_t i = 0; i < count; ++i)
            if (below(3) == 0) p.push_back(i);
        return p;
    }

    // One random operation; false when the drawn kind had nothing to act on.
    bool step() {
        // Collected anew for each step, because an earlier operation may have deleted or moved
        // what an old list points to.
        const std::vector<SPlace> fs = folders();
        const std::vector<STextureAt> ts = textures();
        const SPlace f = pick(fs);
        const bool hasTexture = !ts.empty();
        const STextureAt t = hasTexture ? pick(ts) : STextureAt{nullptr, nullptr};
        // Drawn independently, so u can be the same texture as t. Merges into itself and face
        // moves within one texture are tried this way.
        const STextureAt u = hasTexture ? pick(ts) : STextureAt{nullptr, nullptr};
        const bool hasFaces = hasTexture && t.texture->faceCount > 0;
        switch (below(25)) {
        case 0:
            return hasTexture &&
                   RenameTexture(document, *t.folder, *t.texture, name(), coin() ? 3 : 0).outcome == RenameOutcome::Renamed;
        case 1: return f.parent && RenameFolder(document, *f.parent, *f.folder, name(2), 3).outcome == RenameOutcome::Renamed;
        case 2: return hasTexture && DeleteTexture(document, *t.folder, *t.texture);
        case 3: return hasFaces && DeleteFace(document, *t.texture, below(t.texture->faceCount));
        // The list includes the root, so a folder is deleted just when at least three subfolders
        // exist. This keeps the tree from running empty over a long sequence.
        case 4: return f.parent && fs.size() > 3 && DeleteFolder(document, *f.parent, *f.folder);
        // However many textures go, the batch has to count as one step, because the test expects
        // the undo count to grow by exactly one. The same holds for the other operations on
        // position lists.
        case 5: return DeleteTextures(document, *f.folder, positions(f.folder->textures.count())) > 0;
        case 6: return hasFaces && DeleteFaces(document, *t.texture, positions(t.texture->faceCount)) > 0;
        case 7: return CreateFolder(document, *f.folder) != nullptr;
        case 8: {
            const std::string n = name();
            return !f.folder->textures.find(n) && AddEmptyTexture(document, *f.folder, n);
        }
        case 9: return hasTexture && MergeTexture(document, *t.folder, t.texture, *u.texture);
        case 10: return hasTexture && MoveTexture(document, *t.folder, t.texture, *f.folder);
        case 11: {
            // Into itself or below it is tried too: it must be refused and change nothing.
            const SPlace to = pick(fs);
            return f.parent && MoveFolder(document, *f.parent, f.folder, *to.folder);
        }
        case 12: return hasFaces && MoveFaces(document, *t.texture, positions(t.texture->faceCount), *u.texture) > 0;
        case 13: return hasTexture && MergeTextures(document, *t.folder, positions(t.folder->textures.count()), *u.texture) > 0;
        case 14: return MoveTextures(document, *f.folder, positions(f.folder->textures.count()), *pick(fs).folder) > 0;
        case 15: return hasFaces && SwapFaces(document, *t.texture, below(t.texture->faceCount), below(t.texture->faceCount));
        case 16: {
            if (!hasFaces) return false;
            const uint32_t face = below(t.texture->faceCount);
            CTexture& x = *t.texture;
            const CompressionMode mode = document.compressionMode;
            // The casts give both arms of the conditional the type void. What the swaps return is
            // dropped and the result of ChangeFaces decides: a face from image() may have a single
            // channel, with no channels 1 and 2 to swap.
            return ChangeFaces(document, "Swap", x, [&] {
                coin() ? (void)swapTextureChannels(x, 0, 2, mode) : (void)swapFaceChannels(x, face, 1, 2, mode);
            });
        }
        case 17: {
            if (!hasFaces) return false;
            CTexture& x = *t.texture;
            const bool cw = coin();
            return ChangeFaces(document, "Rotate", x, [&] { rotateTextureFaces(x, cw, document.compressionMode); });
        }
        case 18: {
            if (!hasFaces || t.texture->faceCount > 4) return false;
            CTexture& x = *t.texture;
            return ChangeFaces(document, "Emulate Blend", x, [&] { blendAllFaces(x, document.compressionMode); });
        }
        case 19: {
            if (!hasFaces) return false;
            CTexture& x = *t.texture;
            const uint32_t face = below(x.faceCount);
            // The sizes drawn, 8 or 16 and 4 or 8, overlap those of image(), so the face may
            // already have the size asked for.
            return ChangeFaces(document, "Resize", x, [&] { resizeFace(x, face, 8u << below(2), 4u << below(2), document.compressionMode); });
        }
        case 20: return SetCompressionMode(document, CompressionMode(below(4)));
        case 24: return hasFaces && Recompress(document, *t.texture);
        case 21: return SetContentText(document, name() + (coin() ? "\nsecond line" : ""));
        case 22: {
            // An import: a new texture, and faces appended to one that was there.
            const std::string n = name();
            if (f.folder->textures.find(n)) return false;
            // The tree is changed by hand and the transaction is told what was added. Commit joins
            // the new texture and the appended face into one step.
            CImportTransaction transaction(document);
            CTexture* made = texture(n);
            f.folder->textures.insert(made);
            made->parent = f.folder;
            transaction.addTexture(*f.folder, made);
            if (hasTexture && !t.texture->isFull() && t.texture != made) {
                // The count before the insertion is the position of the first new face: with 3
                // faces there, first is 3 and the new face lands in slot 3. It has to be read
                // before insertFace raises the count.
                const uint8_t first = t.texture->faceCount;
                t.texture->insertFace(t.texture->faceCount, face());
                transaction.addFaces(*t.texture, first);
            }
            return transaction.commit();
        }
        case 23: {
            // The archive import's merge and the normal-map editor's results.
            if (coin() || !hasTexture) {
                // The import tree is emptied before it is filled, so nothing of an earlier import
                // is merged again. Without any texture this branch is the one that can run, since
                // derived maps need a source.
                ResetImportState(document);
                fill(document.importState.importRoot, 1);
                // The merge may find nothing to change, so a grown undo count tells whether it
                // made a step.
                const size_t before = document.history.undoCount();
                MergeImport(document, document.rootFolder, coin() ? "" : "imported");
                return document.history.undoCount() > before;
            }
            auto output = std::make_unique<SOutput>();
            output->count = uint8_t(1 + below(2));
            for (uint32_t i = 0; i < output->count; ++i) {
                // The image is freed at the end of each turn, so the output must hold its own
                // pixels after assign.
                std::unique_ptr<CImage> img(image());
                output->images[i].assign(*img);
            }
            return StoreDerivedMaps(document, *t.folder, *t.texture, coin(), coin(), *output) != nullptr;
        }
        }
        // Each value from 0 to 24 has a case that returns, so this line just closes the function.
        // A new kind needs its case and a higher bound in the switch.
        return false;
    }

private:
    CDocument& document;
    std::mt19937_64 draw_;
};

class HistoryPropertyTest : public ::testing::Test {
protected:
    // Saves the current document over the same path and reads it back. The test treats two states
    // as equal when these bytes are, so it sees whatever the writer stores: the tree, the content
    // text and the compression mode it is given.
    std::vector<uint8_t> savedBytes() {
        const SSaveResult r = WriteArchiveFile(path, document.rootFolder, document.contentText, document.compressionMode);
        EXPECT_TRUE(r.saved) << r.error;
        return ReadBytes(path);
    }

    // Every face's pixels are those its record decodes to: undo never leaves stale pixels.
    void expectPixelsMatchRecords() {
        // The walk just collects and the checks follow outside it: a fatal ASSERT returns without
        // a value, which does not compile in a lambda that returns a WalkStep.
        std::vector<std::pair<const CTexture*, const CTexFolder*>> all;
        WalkFolders(document.rootFolder, [&](CTexFolder& folder, const std::vector<CTexFolder*>&) {
            for (uint32_t i = 0; i < folder.textures.count(); ++i) all.push_back({folder.textures.at(i), &folder});
            return WalkStep::Continue;
        });
        for (const auto& [t, folder] : all) {
            EXPECT_EQ(t->parent, folder) << t->name;
            for (uint32_t f = 0; f < t->faceCount; ++f) {
                const SFace& face = t->faces[f];
                ASSERT_TRUE(face.image && face.packed) << t->name << ":" << f;
                std::unique_ptr<CImage> decoded;
                std::string detail;
                ASSERT_EQ(DecodeRecord(face.packed, face.packedSize, decoded, detail), FaceFailure::None);
                // Fatal on purpose: memcmp below reads decoded->byteSize() bytes from both buffers
                // and would run past a smaller image.
                ASSERT_EQ(decoded->byteSize(), face.image->byteSize()) << t->name << ":" << f;
                EXPECT_EQ(std::memcmp(decoded->data, face.image->data, decoded->byteSize()), 0) << t->name << ":" << f;
            }
        }
    }

    // Declared before path, whose initialiser uses it; members are initialised in the order of
    // declaration.
    TempDir dir;
    std::string path = dir.file("a.plq");
    CDocument document;
};

TEST_F(HistoryPropertyTest, UndoingEveryStepRestoresTheArchiveByteForByteAndRedoingReturns) {
    const uint64_t seed = EnvNumber("PELMORA_HISTORY_SEED", 20261216);
    const uint64_t wanted = std::max<uint64_t>(EnvNumber("PELMORA_HISTORY_STEPS", 240), 200);
    SCOPED_TRACE("seed " + std::to_string(seed));
    CRandomEditor editor(document, seed);
    NewArchive(document, path);
    editor.fill(document.rootFolder, 2);
    // The filled archive becomes state 0 with an empty history, so undoing all steps ends exactly
    // there.
    document.history.reset();
    // The second limit is 2 to the power of 40, too wide for an int shift, hence the cast. If the
    // history dropped old steps, states[0] could not be reached again.
    document.history.setLimits(CHistory::MaxSteps, uint64_t(1) << 40);

    // states[i] holds the archive after i changes, so there is one more state than there are
    // steps.
    std::vector<std::vector<uint8_t>> states{savedBytes()};
    // Operations may be refused, so the tries are bounded: 240 wanted steps allow 4800 tries, and
    // the loop ends early at 241 states.
    for (uint64_t tries = 0; states.size() <= wanted && tries < wanted * 20; ++tries) {
        const size_t before = document.history.undoCount();
        const bool changed = editor.step();
        // An operation that changed nothing leaves no step.
        ASSERT_EQ(document.history.undoCount(), before + (changed ? 1 : 0)) << "try " << tries;
        // A refused operation that changed the archive anyway shows up later: undoing the next
        // step would lead to bytes that differ from the last stored state.
        if (changed) states.push_back(savedBytes());
    }
    ASSERT_GT(states.size(), wanted);

    // With 240 steps the first undo must give states[239] and the last one states[0]. The
    // comparison is fatal, because after one wrong state the following ones would differ too.
    for (size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(document.history.undo());
        ASSERT_EQ(savedBytes(), states[i - 1]) << "undo back to state " << i - 1;
    }
    EXPECT_FALSE(document.history.canUndo());
    expectPixelsMatchRecords();
    for (size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(document.history.redo());
        ASSERT_EQ(savedBytes(), states[i]) << "redo to state " << i;
    }
    EXPECT_FALSE(document.history.canRedo());
    // Checked at both ends of the history, since redo puts pixels and records back just as undo
    // does.
    expectPixelsMatchRecords();
}

}  // namespace
