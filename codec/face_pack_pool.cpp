#include "codec/face_pack_pool.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <numeric>

#include "codec/scratch_array.h"
#include "codec/worker_pool.h"
#include "list/work_cancel.h"

namespace {

// One worker's buffers, mapped on first use: pages a face does not reach are never touched, so
// the 32 MiB of address space cost only what the largest face packed needs.
struct SWorkerBuffers {
    CScratchArray<uint8_t> record, sectorTrial;
    SPackBuffers get() {
        if (!record.get()) {
            record.allocate(FaceHeaderSize + PayloadCapacity);
            sectorTrial.allocate(PayloadCapacity);
        }
        return {record.get(), sectorTrial.get()};
    }
};

}  // namespace

std::vector<bool> PackFaces(const std::vector<SFace*>& faces, CompressionMode mode) {
    const uint32_t count = uint32_t(faces.size());
    std::vector<bool> result(count, false);
    if (count == 0) return result;
    // A cancelled command stops before each face; the operation takes back the faces already packed.
    if (count == 1) {
        ThrowIfWorkCancelled();
        result[0] = PackFace(*faces[0], mode);
        return result;
    }
    const uint32_t cores = UsableCores();
    const uint32_t workers = std::min(cores, count);
    const bool parallelTrials = 2 * workers <= cores;

    // Largest faces first, so that no worker is left with a big face when the others are done.
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    auto pixels = [&](uint32_t i) { return faces[i]->image ? faces[i]->image->byteSize() : 0; };
    // Equal sizes keep their order. (std::sort with the position as tie-break: stable_sort's
    // temporary buffer trips the address sanitizer of this toolchain.)
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return pixels(a) != pixels(b) ? pixels(a) > pixels(b) : a < b;
    });

    std::vector<char> packed(count, 0);  // one byte per face: workers write distinct elements
    std::unique_ptr<SWorkerBuffers[]> buffers(new SWorkerBuffers[workers]);
    std::atomic<uint32_t> next{0};
    std::atomic<bool> stop{false};
    RunWorkers(workers, [&](uint32_t w) {
        for (uint32_t k; !stop && (k = next++) < count;) {
            const uint32_t i = order[k];
            try {
                ThrowIfWorkCancelled();
                packed[i] = PackFace(*faces[i], mode, buffers[w].get(), parallelTrials);
            } catch (...) {
                stop = true;
                throw;
            }
        }
    });
    for (uint32_t i = 0; i < count; ++i) result[i] = packed[i] != 0;
    return result;
}
