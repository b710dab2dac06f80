#pragma once
// CScratchArray: an uninitialised array for the codec's per-call working data (id images,
// pyramids, sort buffers of up to tens of MiB). Large arrays are mapped directly and, on Linux,
// marked for transparent huge pages, so that first touching them costs a few hundred page
// faults instead of thousands; the contents are the same either way. Smaller arrays come from a
// few blocks each thread keeps after use: encoding one small face after another then reuses
// memory that is already faulted in instead of paying fresh pages for every face, which for
// faces of 64 x 64 to 256 x 256 costs as much as the coding itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Blocks below CScratchArray's mapping size that this thread released, kept for reuse.
class CScratchBlocks {
public:
    static CScratchBlocks& ofThisThread() {
        thread_local CScratchBlocks blocks;
        return blocks;
    }
    ~CScratchBlocks() {
        for (const SBlock& b : kept_) ::operator delete(b.data);
    }
    // A block of at least `bytes` bytes (and not much more, so that a large block is not tied
    // up by a small array), or a new one.
    void* take(size_t bytes, size_t& capacity) {
        for (size_t i = 0; i < kept_.size(); ++i)
            if (kept_[i].bytes >= bytes && kept_[i].bytes / 2 <= bytes) {
                const SBlock b = kept_[i];
                kept_.erase(kept_.begin() + std::ptrdiff_t(i));
                capacity = b.bytes;
                return b.data;
            }
        capacity = bytes;
        return ::operator new(bytes);
    }
    void give(void* data, size_t bytes) {
        if (kept_.size() == MaxKept) {
            ::operator delete(kept_.front().data);
            kept_.erase(kept_.begin());
        }
        kept_.push_back({data, bytes});
    }

private:
    static constexpr size_t MaxKept = 16;  // one encode uses up to 13 arrays
    struct SBlock {
        void* data;
        size_t bytes;
    };
    std::vector<SBlock> kept_;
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
        if (bytes_ >= MappedFrom) {
            void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED) throw std::bad_alloc();
            madvise(p, bytes_, MADV_HUGEPAGE);  // a hint; ignored where not supported
            data_ = static_cast<T*>(p);
            mapped_ = true;
            return;
        }
#endif
        data_ = static_cast<T*>(CScratchBlocks::ofThisThread().take(bytes_, bytes_));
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
#if defined(__linux__)
        if (mapped_) munmap(data_, bytes_);
#endif
        if (!mapped_ && data_) CScratchBlocks::ofThisThread().give(data_, bytes_);
        data_ = nullptr;
        bytes_ = 0;
        mapped_ = false;
    }

    T* data_ = nullptr;
    size_t bytes_ = 0;
    bool mapped_ = false;
};
