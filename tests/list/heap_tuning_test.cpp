// The heap settings are made in the running process: a face-sized block then comes from the
// heap, not from a mapping of its own, and nothing in the environment changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "list/heap_tuning.h"
#include "support/address_sanitizer.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr bool OwnAllocator = testsupport::UnderAddressSanitizer;

TEST(HeapTuning, AFaceSizedBlockComesFromTheHeapAndTheEnvironmentStays) {
    const char* before = std::getenv("GLIBC_TUNABLES");
    const std::string tunables = before ? before : "(unset)";
    const bool tuned = TuneHeap();
    const char* after = std::getenv("GLIBC_TUNABLES");
    EXPECT_EQ(after ? std::string(after) : "(unset)", tunables);
#if defined(__GLIBC__)
    if (OwnAllocator) GTEST_SKIP() << "the sanitizer's allocator keeps its own settings";
    ASSERT_TRUE(tuned);
    // 16 MiB, the most pixels a face holds: by glibc's defaults a mapping of its own.
    const size_t mappedBefore = mallinfo2().hblkhd;
    void* block = std::malloc(size_t(16) << 20);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, size_t(16) << 20);
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
    std::free(block);
#else
    (void)tuned;
    GTEST_SKIP() << "mallopt is glibc's";
#endif
}

}  // namespace
