#pragma once
// Unpacking a filled load queue on worker threads. The workers decode the textures in queue
// order into staging areas of their own; one consumer (the editor's user-interface thread) asks
// whether the next texture is ready and, when it is, installs its faces, so it never waits for a
// codec. Installing counts the failures into `loadState` exactly as UnpackTexture does, so the
// end of the load reports what the one-texture-per-step load would have reported. The decoders'
// messages (Sector faults) are held with their texture and shown by install(), on the
// consumer's thread and in queue order, never from a worker.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "codec/worker_pool.h"  // UsableCores, which callers size the pool by
#include "document/texture_unpack.h"
#include "list/messages.h"

class CParallelUnpack {
public:
    // Starts `workers` threads (at least one) over the entries of `load`'s queue, read from
    // `file`. Load, file and textures must outlive this object and stay untouched except through
    // install() until every entry is installed or stop() has returned. The older face format is
    // converted in place and counted by the worker itself, so it always gets one worker.
    CParallelUnpack(SLoadState& load, const CFile& file, uint32_t archiveVersion, uint32_t workers);
    ~CParallelUnpack();
    CParallelUnpack(const CParallelUnpack&) = delete;
    CParallelUnpack& operator=(const CParallelUnpack&) = delete;

    uint32_t count() const { return total; }
    uint32_t workerCount() const { return uint32_t(pool.size()); }
    // True when entry i has been decoded and may be installed. Never blocks.
    bool ready(uint32_t i) const;
    // Blocks until entry i has been decoded (or the workers were stopped before reaching it).
    void wait(uint32_t i) const;
    // Moves entry i's decoded faces into its texture (replacing what it held) and counts its
    // failures into `loadState`. Only once ready(i) is true; each entry once.
    void install(uint32_t i);
    // Asks the workers to stop after their current texture and joins them. Textures not yet
    // installed keep no faces.
    void stop();

private:
    struct SDecodedFace {
        FaceFailure failure = FaceFailure::None;
        std::string detail;
        SFace face;  // owned until installed; image null when the face was dropped
    };
    struct SDecoded {
        std::vector<SDecodedFace> faces;
        // What the decoders said while this entry was decoded, shown when it is installed.
        std::vector<SMessage> messages;
    };

    void work();
    void decode(uint32_t i);
    void decodeFaces(uint32_t i);

    SLoadState& load;
    CVector<SResource>& queue;
    const CFile& file;
    const uint32_t version;
    const uint32_t total;
    std::unique_ptr<SDecoded[]> decoded;
    std::unique_ptr<std::atomic<bool>[]> done;
    std::atomic<uint32_t> next{0};
    std::atomic<bool> stopping{false};
    std::vector<std::thread> pool;
};
