/*
 * Decodes the entries of a load queue on worker threads and hands the results over one entry at a
 * time. Workers claim indices from the shared counter `next`, fill decoded[i] and then set
 * done[i]; the caller waits for an entry and calls install(), which alone moves current-format
 * faces into the texture. Older formats are unpacked by a single worker straight into the load
 * state.
 */
#include "document/parallel_unpack.h"

#include <algorithm>

#include "io/archive_format.h"
#include "list/face_memory.h"

namespace {
bool Kept(const SFace& face) { return face.image != nullptr; }
void Release(SFace& face) {
    delete face.image;
    ReleaseFaceBytes(face.packed);
    face = SFace{};
}
}  // namespace

CParallelUnpack::CParallelUnpack(SLoadState& l, const CFile& f, uint32_t archiveVersion, uint32_t workers)
    : load(l), queue(l.loadQueue), file(f), version(archiveVersion), total(l.loadQueue.count()), decoded(new SDecoded[l.loadQueue.count()]),
      done(new std::atomic<bool>[l.loadQueue.count()]) {
    // The flags must be cleared before the first thread starts, as a worker may set one at once.
    for (uint32_t i = 0; i < total; ++i) done[i].store(false, std::memory_order_relaxed);
    if (version <= LastOlderFaceFormatVersion) workers = 1;
    // No more workers than entries, but at least one: 8 workers for 3 entries become 3.
    workers = std::max(1u, std::min(workers, std::max(1u, total)));
    for (uint32_t w = 0; w < workers; ++w) pool.emplace_back([this] { work(); });
}

CParallelUnpack::~CParallelUnpack() {
    // Workers write to `decoded`, so they are joined before the faces nobody installed are freed.
    stop();
    for (uint32_t i = 0; i < total; ++i)
        for (SDecodedFace& d : decoded[i].faces) Release(d.face);
}

void CParallelUnpack::stop() {
    stopping = true;
    for (std::thread& t : pool)
        if (t.joinable()) t.join();
    // Entries no worker will reach any more: wake whoever waits for them.
    for (uint32_t i = 0; i < total; ++i) done[i].notify_all();
}

bool CParallelUnpack::ready(uint32_t i) const { return i < total && done[i].load(std::memory_order_acquire); }

// May also return because of stop(), with the entry not decoded; ready() tells which.
void CParallelUnpack::wait(uint32_t i) const {
    if (i >= total) return;
    while (!done[i].load(std::memory_order_acquire) && !stopping.load()) done[i].wait(false, std::memory_order_acquire);
}

void CParallelUnpack::work() {
    for (uint32_t i; !stopping && (i = next++) < total;) {
        decode(i);
        // The release store pairs with the acquire loads in ready() and wait(): whoever sees true
        // also sees the finished decoded[i].
        done[i].store(true, std::memory_order_release);
        done[i].notify_all();
    }
}

void CParallelUnpack::decode(uint32_t i) {
    const CMessageCapture capture;
    decodeFaces(i);
    decoded[i].messages = capture.messages();
}

void CParallelUnpack::decodeFaces(uint32_t i) {
    SResource& entry = *queue.at(i);
    SDecoded& out = decoded[i];
    if (version <= LastOlderFaceFormatVersion) {
        // Converted in place by the one worker; the counters it touches are read only after
        // the load, once the worker has been joined.
        UnpackTexture(entry, file, version, load);
        return;
    }
    out.faces.resize(entry.faceCount);
    for (uint32_t f = 0; f < entry.faceCount; ++f) {
        SDecodedFace& d = out.faces[f];
        // The failure is kept with the face, since several workers must not touch the counters in
        // `load`; install() adds it up.
        d.failure = UnpackCurrentFace(file, entry.chunkOffset[f], entry.chunkSize[f], d.face, d.detail);
    }
}

// Call once per entry: a second call would empty the texture, its decoded faces being gone.
void CParallelUnpack::install(uint32_t i) {
    if (!ready(i)) return;
    for (const SMessage& m : decoded[i].messages) ShowMessage(m.caption, m.text);
    decoded[i].messages.clear();
    if (version <= LastOlderFaceFormatVersion) return;
    CTexture& t = *queue.at(i)->texture;
    while (t.faceCount) t.removeFace(uint8_t(t.faceCount - 1));
    for (uint32_t f = 0; f < decoded[i].faces.size(); ++f) {
        SDecodedFace& d = decoded[i].faces[f];
        if (d.failure == FaceFailure::CrcMismatch) ++load.crcFailures;
        if (d.failure == FaceFailure::Decompression) load.lastDecompressionError = d.detail;
        if (d.failure == FaceFailure::Malformed) ++load.malformedFaces;
        if (!Kept(d.face)) {
            // f is the face's index in the file. If face 1 of 3 is lost, file face 2 becomes face
            // 1 of the texture.
            load.lostFaces.push_back({&t, f, int(d.failure)});
            continue;
        }
        t.insertFace(t.faceCount, d.face);
        // The texture holds the face now; clearing the slot keeps the destructor from freeing it.
        d.face = SFace{};
    }
    decoded[i].faces.clear();
}
