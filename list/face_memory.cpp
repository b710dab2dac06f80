#include "list/face_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define PELMORA_FACE_MEMORY_ON_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELMORA_FACE_MEMORY_ON_HEAP 1
#endif
#endif
#if !defined(__linux__)
#define PELMORA_FACE_MEMORY_ON_HEAP 1
#endif

#if defined(PELMORA_FACE_MEMORY_ON_HEAP)

uint8_t* AllocateFaceBytes(size_t bytes) { return bytes ? new uint8_t[bytes] : nullptr; }
void ReleaseFaceBytes(uint8_t* block) { delete[] block; }
void ReleaseUnusedFaceMemory() {}
SFaceMemoryUse FaceMemoryUse() { return {}; }

#else

namespace {

constexpr size_t HugePage = size_t(2) << 20;
constexpr size_t PageSize = 4096;
// 32 regions hold a gigabyte of faces; a block larger than a region gets one of its own.
constexpr size_t RegionBytes = size_t(32) << 20;

size_t RoundUp(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }

struct SRegion {
    uint8_t* base;
    size_t size;
    size_t used = 0;                      // bytes from base ever handed out and not given back
    std::map<size_t, size_t> blocks;      // offset -> size of each block in use
    std::map<size_t, size_t> freed;       // offset -> size of each freed stretch below `used`
    std::multimap<size_t, size_t> sizes;  // the same stretches by size -> offset, for best fit
    size_t blockBytes = 0;

    bool empty() const { return blocks.empty(); }

    void addFreed(size_t offset, size_t size) {
        freed.emplace(offset, size);
        sizes.emplace(size, offset);
    }
    void removeFreed(std::map<size_t, size_t>::iterator it) {
        auto [first, last] = sizes.equal_range(it->second);
        for (; first != last; ++first)
            if (first->second == it->first) {
                sizes.erase(first);
                break;
            }
        freed.erase(it);
    }
};

class CFaceMemory {
public:
    uint8_t* allocate(size_t bytes) {
        const size_t size = RoundUp(bytes, PageSize);
        std::lock_guard<std::mutex> lock(mutex_);
        // A freed stretch that fits best, then the untouched end of a region, then a new region.
        SRegion* best = nullptr;
        std::multimap<size_t, size_t>::iterator bestFit;
        for (auto& [start, r] : regions_) {
            const auto fit = r.sizes.lower_bound(size);
            if (fit != r.sizes.end() && (!best || fit->first < bestFit->first)) {
                best = &r;
                bestFit = fit;
            }
        }
        if (best) {
            const size_t offset = bestFit->second, room = bestFit->first;
            best->removeFreed(best->freed.find(offset));
            if (room > size) best->addFreed(offset + size, room - size);
            return take(*best, offset, size);
        }
        for (auto& [start, r] : regions_)
            if (r.size - r.used >= size) {
                r.used += size;
                return take(r, r.used - size, size);
            }
        SRegion& r = map(size);
        r.used = size;
        return take(r, 0, size);
    }

    // False for a block outside every region (one from the heap). A pointer into a region that
    // is no block in use there (freed already, or pointing into a block) ends the program: its
    // memory is mapped, and neither delete[] nor a second free may touch it.
    bool release(uint8_t* block) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = regions_.upper_bound(uintptr_t(block));
        if (it == regions_.begin()) return false;
        --it;
        SRegion& r = it->second;
        if (block >= r.base + r.size) return false;
        const auto b = r.blocks.find(size_t(block - r.base));
        if (b == r.blocks.end()) {
            std::fprintf(stderr,
                         "face memory: %p is no block in use (freed twice, or a pointer into a block); "
                         "stopping before the memory is damaged\n",
                         static_cast<void*>(block));
            std::abort();
        }
        size_t offset = b->first, size = b->second;
        r.blockBytes -= size;
        r.blocks.erase(b);
        // Joined with the freed stretches on either side, so that freed space never splinters,
        // and handed back to the untouched end when it reaches it.
        auto next = r.freed.lower_bound(offset);
        if (next != r.freed.begin()) {
            auto previous = std::prev(next);
            if (previous->first + previous->second == offset) {
                offset = previous->first;
                size += previous->second;
                r.removeFreed(previous);
            }
        }
        if (next != r.freed.end() && offset + size == next->first) {
            size += next->second;
            r.removeFreed(next);
        }
        if (offset + size == r.used)
            r.used = offset;
        else
            r.addFreed(offset, size);
        if (r.empty() && (r.size != RegionBytes || spareRegions() > 1)) unmap(it);
        return true;
    }

    void releaseUnused() {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = regions_.begin(); it != regions_.end();) {
            auto next = std::next(it);
            if (it->second.empty()) unmap(it);
            it = next;
        }
    }

    SFaceMemoryUse use() {
        std::lock_guard<std::mutex> lock(mutex_);
        SFaceMemoryUse u;
        for (const auto& [start, r] : regions_) {
            ++u.regions;
            u.mappedBytes += r.size;
            u.blocks += r.blocks.size();
            u.blockBytes += r.blockBytes;
        }
        return u;
    }

private:
    static uint8_t* take(SRegion& r, size_t offset, size_t size) {
        r.blocks.emplace(offset, size);
        r.blockBytes += size;
        return r.base + offset;
    }

    size_t spareRegions() const {
        size_t n = 0;
        for (const auto& [start, r] : regions_) n += r.empty();
        return n;
    }

    void unmap(std::map<uintptr_t, SRegion>::iterator it) {
        munmap(it->second.base, it->second.size);
        regions_.erase(it);
    }

    // A new region of at least `size` bytes at a 2 MiB boundary, advised for huge pages: the
    // mapping is made 2 MiB larger and cut to the boundary.
    SRegion& map(size_t size) {
        const size_t length = RoundUp(std::max(size, RegionBytes), HugePage);
        void* p = mmap(nullptr, length + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        auto* raw = static_cast<uint8_t*>(p);
        auto* base = reinterpret_cast<uint8_t*>(RoundUp(uintptr_t(raw), HugePage));
        if (base > raw) munmap(raw, size_t(base - raw));
        if (raw + HugePage > base) munmap(base + length, size_t(raw + HugePage - base));
        madvise(base, length, MADV_HUGEPAGE);  // a hint; ignored where not supported
        SRegion& r = regions_[uintptr_t(base)];
        r.base = base;
        r.size = length;
        return r;
    }

    std::mutex mutex_;
    std::map<uintptr_t, SRegion> regions_;  // by start address
};

// Never destroyed: faces of objects destroyed at program end are released after static
// destruction may have begun.
CFaceMemory& Memory() {
    static auto* memory = new CFaceMemory;
    return *memory;
}

}  // namespace

uint8_t* AllocateFaceBytes(size_t bytes) {
    if (bytes == 0) return nullptr;
    if (bytes < FaceMemorySmallestBlock) return new uint8_t[bytes];
    return Memory().allocate(bytes);
}

void ReleaseFaceBytes(uint8_t* block) {
    if (!block) return;
    if (!Memory().release(block)) delete[] block;
}

void ReleaseUnusedFaceMemory() { Memory().releaseUnused(); }

SFaceMemoryUse FaceMemoryUse() { return Memory().use(); }

#endif
