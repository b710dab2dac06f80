#pragma once
// CScratchArray: an uninitialised array for the codec's per-call working data (id images,
// pyramids, sort buffers of up to tens of MiB). Large arrays are mapped directly and, on Linux,
// marked for transparent huge pages, so that first touching them costs a few hundred page
// faults instead of thousands; the contents are the same either way.
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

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
        data_ = new T[count];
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
        if (!mapped_) delete[] data_;
        data_ = nullptr;
        bytes_ = 0;
        mapped_ = false;
    }

    T* data_ = nullptr;
    size_t bytes_ = 0;
    bool mapped_ = false;
};
