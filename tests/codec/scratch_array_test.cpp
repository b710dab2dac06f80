#include "codec/scratch_array.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

// Each case runs on a thread of its own, so that blocks kept by other tests do not interfere.
template <class F>
void OnFreshThread(F f) {
    std::thread(f).join();
}

TEST(ScratchArray, ReleasedBlocksAreReusedForArraysOfAboutTheirSize) {
    OnFreshThread([] {
        for (const size_t bytes : {size_t(64) << 10, size_t(8) << 20}) {  // a heap block, a mapping
            const void* first;
            {
                CScratchArray<uint8_t> a(bytes);
                std::memset(a.get(), 1, bytes);
                first = a.get();
            }
            CScratchArray<uint8_t> same(bytes - 100);
            EXPECT_EQ(same.get(), first) << bytes;
            CScratchArray<uint8_t> muchSmaller(bytes / 4);
            EXPECT_NE(muchSmaller.get(), first) << bytes;
        }
    });
}

TEST(ScratchArray, MappingsKeptStayWithinTheLimit) {
    OnFreshThread([] {
        const CScratchBlocks& blocks = CScratchBlocks::ofThisThread();
        { CScratchArray<uint8_t> beyond(size_t(40) << 20); }  // more than a thread keeps
        EXPECT_EQ(blocks.mappedBytesKept(), 0u);
        const void* older;
        {
            CScratchArray<uint8_t> a(size_t(16) << 20), b(size_t(12) << 20);
            older = a.get();
        }  // b is released first, then a: both would pass the limit, so b, the older, goes
        EXPECT_EQ(blocks.mappedBytesKept(), size_t(16) << 20);
        CScratchArray<uint8_t> again(size_t(16) << 20);
        EXPECT_EQ(again.get(), older);
        EXPECT_EQ(blocks.mappedBytesKept(), 0u);
    });
}
