#pragma once
// CScratchArray: an uninitialised array for the codec's per-call working data (id images,
// pyramids, sort buffers of up to tens of MiB). Large arrays are mapped directly and, on Linux,
// marked for transparent huge pages, so that first touching them costs a few hundred page
// faults instead of thousands; the contents are the same either way. Arrays come from a few
// blocks each thread keeps after use: encoding one face after another then reuses memory that
// is already faulted in instead of paying fresh pages for every face, which for faces of 64 x 64
// to 256 x 256 costs as much as the coding itself, and for larger ones about a tenth of it (the
// kernel clearing the pages). Mappings are kept up to MaxKeptMappedBytes a thread; the packing
// workers are threads of one packing run, so what they keep is given back when it ends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Blocks that this thread released, kept for reuse: heap blocks below CScratchArray's mapping
// size, and mappings from it on.
class CScratchBlocks {
public:
    static CScratchBlocks& ofThisThread() {
        thread_local CScratchBlocks blocks;
        return blocks;
    }
    ~CScratchBlocks() {
        for (const SBlock& b : kept_) free(b);
    }
    // A kept block of at least `bytes` bytes (and not much more, so that a large block is not
    // tied up by a small array) of the kind asked for, or nullptr.
    void* take(size_t bytes, bool mapped, size_t& capacity) {
        for (size_t i = 0; i < kept_.size(); ++i)
            if (kept_[i].mapped == mapped && kept_[i].bytes >= bytes && kept_[i].bytes / 2 <= bytes) {
                const SBlock b = kept_[i];
                kept_.erase(kept_.begin() + std::ptrdiff_t(i));
                if (b.mapped) mappedBytes_ -= b.bytes;
                capacity = b.bytes;
                return b.data;
            }
        return nullptr;
    }
    // Keeps a block, giving back the oldest ones beyond the limits.
    void give(void* data, size_t bytes, bool mapped) {
        if (mapped && bytes > MaxKeptMappedBytes) {
            free({data, bytes, mapped});
            return;
        }
        kept_.push_back({data, bytes, mapped});
        if (mapped) mappedBytes_ += bytes;
        while (kept_.size() > MaxKept || mappedBytes_ > MaxKeptMappedBytes) {
            const auto oldest = std::find_if(kept_.begin(), kept_.end(), [&](const SBlock& b) {
                return kept_.size() > MaxKept || b.mapped;
            });
            if (oldest->mapped) mappedBytes_ -= oldest->bytes;
            free(*oldest);
            kept_.erase(oldest);
        }
    }

    size_t mappedBytesKept() const { return mappedBytes_; }

private:
    static constexpr size_t MaxKept = 16;  // one encode uses up to 13 arrays
    // Enough for the id image and the pyramid's first level of a 2048 x 2048 face.
    static constexpr size_t MaxKeptMappedBytes = size_t(24) << 20;
    struct SBlock {
        void* data;
        size_t bytes;
        bool mapped;
    };
    static void free(const SBlock& b) {
#if defined(__linux__)
        if (b.mapped) {
            munmap(b.data, b.bytes);
            return;
        }
#endif
        ::operator delete(b.data);
    }
    std::vector<SBlock> kept_;
    size_t mappedBytes_ = 0;
};

// T must be a plain value type (the arrays hold integers); elements are not constructed.
template <class T>
class CScratchArray {
public:
    CScratchArray() = default;
    explicit CScratchArray(size_t count) { allocate(count); }
    CScratchArray(const CScratchArray&) = delete;
    CScratchArray& operator=(const CScratchArray&) = delete;
    ~CScratchArray() { release(); }

    void allocate(size_t count) {
        release();
        if (count == 0) return;
        if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        bytes_ = count * sizeof(T);
#if defined(__linux__)
        mapped_ = bytes_ >= MappedFrom;
#endif
        if (void* kept = CScratchBlocks::ofThisThread().take(bytes_, mapped_, bytes_)) {
            data_ = static_cast<T*>(kept);
            return;
        }
#if defined(__linux__)
        if (mapped_) {
            void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED) {
                mapped_ = false;
                bytes_ = 0;
                throw std::bad_alloc();
            }
            madvise(p, bytes_, MADV_HUGEPAGE);  // a hint; ignored where not supported
            data_ = static_cast<T*>(p);
            return;
        }
#endif
        data_ = static_cast<T*>(::operator new(bytes_));
    }

    T* get() const { return data_; }
    T& operator[](size_t i) const { return data_[i]; }

    void swap(CScratchArray& other) {
        std::swap(data_, other.data_);
        std::swap(bytes_, other.bytes_);
        std::swap(mapped_, other.mapped_);
    }

private:
    static constexpr size_t MappedFrom = size_t(4) << 20;

    void release() {
        if (data_) CScratchBlocks::ofThisThread().give(data_, bytes_, mapped_);
        data_ = nullptr;
        bytes_ = 0;
        mapped_ = false;
    }

    T* data_ = nullptr;
    size_t bytes_ = 0;
    bool mapped_ = false;
};
