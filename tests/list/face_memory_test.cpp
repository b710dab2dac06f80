// Face memory: large blocks in regions advised for huge pages, freed blocks joined and reused,
// regions given back once nothing in them is in use (one kept until ReleaseUnusedFaceMemory), and
// the same from several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "list/face_memory.h"
#include "support/address_sanitizer.h"

namespace {

// Under AddressSanitizer every block comes from the heap.
constexpr bool OnHeap = testsupport::UnderAddressSanitizer;

// The VmFlags of the mapping that holds `p` in /proc/self/smaps ("" when none is found).
std::string VmFlagsOf(const void* p) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long start = 0, end = 0;
        char dash = 0;
        std::istringstream range(line);
        const size_t minus = line.find('-');
        if (minus != std::string::npos && minus < line.find(':')) {  // "start-end perms offset dev:ice ..."
            if (range >> std::hex >> start >> dash >> end && dash == '-') {
                inside = uintptr_t(p) >= start && uintptr_t(p) < end;
                continue;
            }
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) return line;
    }
    return "";
}

class FaceMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (OnHeap) GTEST_SKIP() << "under AddressSanitizer every block comes from the heap";
        ReleaseUnusedFaceMemory();
        baseline = FaceMemoryUse();
    }
    SFaceMemoryUse baseline;
};

TEST_F(FaceMemoryTest, LargeBlocksLiveInHugePageRegionsThatAreGivenBack) {
    const size_t mib = size_t(1) << 20;
    uint8_t* a = AllocateFaceBytes(3 * mib);
    uint8_t* small = AllocateFaceBytes(FaceMemorySmallestBlock - 1);
    std::memset(a, 7, 3 * mib);
    std::memset(small, 7, FaceMemorySmallestBlock - 1);
    SFaceMemoryUse use = FaceMemoryUse();
    EXPECT_EQ(use.blocks, baseline.blocks + 1);  // the small block is the heap's
    EXPECT_GE(use.blockBytes, baseline.blockBytes + 3 * mib);
    if (std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled")) {
        EXPECT_NE(VmFlagsOf(a).find(" hg"), std::string::npos) << VmFlagsOf(a);
    }
    ReleaseFaceBytes(small);
    ReleaseFaceBytes(a);
    EXPECT_EQ(FaceMemoryUse().regions, baseline.regions + 1);  // kept for the next face
    ReleaseUnusedFaceMemory();
    use = FaceMemoryUse();
    EXPECT_EQ(use.regions, baseline.regions);
    EXPECT_EQ(use.mappedBytes, baseline.mappedBytes);

    // A block larger than a region gets a region of its own, aligned to 2 MiB.
    uint8_t* huge = AllocateFaceBytes(80 * mib + 1);
    EXPECT_EQ(uintptr_t(huge) % (2 * mib), 0u);
    huge[80 * mib] = 1;
    ReleaseFaceBytes(huge);
    EXPECT_EQ(FaceMemoryUse().regions, baseline.regions);
}

TEST_F(FaceMemoryTest, FreedBlocksAreReused) {
    const size_t mib = size_t(1) << 20;
    uint8_t* keep = AllocateFaceBytes(mib);  // holds the region while the others come and go
    uint8_t* a = AllocateFaceBytes(4 * mib);
    uint8_t* b = AllocateFaceBytes(4 * mib);
    ReleaseFaceBytes(a);
    uint8_t* c = AllocateFaceBytes(4 * mib);
    EXPECT_EQ(c, a);
    // A smaller block takes the front of a larger freed one; the rest serves the next.
    ReleaseFaceBytes(b);
    uint8_t* d = AllocateFaceBytes(2 * mib);
    uint8_t* e = AllocateFaceBytes(2 * mib);
    EXPECT_EQ(d, b);
    EXPECT_EQ(e, b + 2 * mib);
    const SFaceMemoryUse use = FaceMemoryUse();
    EXPECT_EQ(use.regions, baseline.regions + 1);
    for (uint8_t* p : {keep, c, d, e}) ReleaseFaceBytes(p);
    ReleaseUnusedFaceMemory();
    EXPECT_EQ(FaceMemoryUse().regions, baseline.regions);
}

TEST_F(FaceMemoryTest, FreedNeighboursJoinAndAnEmptyRegionStartsAgainFromItsFront) {
    const size_t mib = size_t(1) << 20;
    uint8_t* keep = AllocateFaceBytes(mib);
    uint8_t* a = AllocateFaceBytes(mib);
    uint8_t* b = AllocateFaceBytes(mib);
    uint8_t* c = AllocateFaceBytes(mib);
    uint8_t* tail = AllocateFaceBytes(mib);  // keeps the stretch below it from the untouched end
    ReleaseFaceBytes(b);
    ReleaseFaceBytes(a);
    uint8_t* ab = AllocateFaceBytes(2 * mib);
    EXPECT_EQ(ab, a);
    ReleaseFaceBytes(ab);
    ReleaseFaceBytes(c);
    uint8_t* abc = AllocateFaceBytes(3 * mib);
    EXPECT_EQ(abc, a);
    EXPECT_EQ(FaceMemoryUse().regions, baseline.regions + 1);
    for (uint8_t* p : {tail, abc, keep}) ReleaseFaceBytes(p);
    uint8_t* whole = AllocateFaceBytes(5 * mib);
    EXPECT_EQ(whole, keep);
    ReleaseFaceBytes(whole);
    ReleaseUnusedFaceMemory();
    EXPECT_EQ(FaceMemoryUse().regions, baseline.regions);
}

TEST_F(FaceMemoryTest, FacesDecodedAndDroppedOneAfterAnotherReuseOneRegion) {
    const size_t mib = size_t(1) << 20;
    uint8_t* first = AllocateFaceBytes(4 * mib);
    ReleaseFaceBytes(first);
    for (int face = 0; face < 20; ++face) {
        uint8_t* p = AllocateFaceBytes(size_t(1 + face % 4) * mib);
        EXPECT_EQ(p, first) << face;
        ReleaseFaceBytes(p);
        EXPECT_EQ(FaceMemoryUse().regions, baseline.regions + 1) << face;
    }
    // A block too large for a region has one of its own, given back at once.
    ReleaseFaceBytes(AllocateFaceBytes(40 * mib));
    EXPECT_EQ(FaceMemoryUse().regions, baseline.regions + 1);
    ReleaseUnusedFaceMemory();
    EXPECT_EQ(FaceMemoryUse().regions, baseline.regions);
}

// Random sizes come and go; no two blocks in use may ever share a byte, and each keeps what was
// written into it.
TEST_F(FaceMemoryTest, BlocksInUseNeverOverlapWhateverOrderTheyComeAndGo) {
    struct SBlock {
        uint8_t* p;
        size_t size;
        uint8_t tag;
    };
    std::vector<SBlock> live;
    uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int step = 0; step < 3000; ++step) {
        if (live.size() < 40 && (live.empty() || next() % 3 != 0)) {
            const size_t size = FaceMemorySmallestBlock + (next() >> 8) % (size_t(9) << 20);
            const uint8_t tag = uint8_t(step);
            uint8_t* p = AllocateFaceBytes(size);
            p[0] = p[size / 2] = p[size - 1] = tag;
            live.push_back({p, size, tag});
        } else {
            const size_t i = next() % live.size();
            ReleaseFaceBytes(live[i].p);
            live.erase(live.begin() + long(i));
        }
        std::vector<SBlock> sorted = live;
        std::sort(sorted.begin(), sorted.end(), [](const SBlock& a, const SBlock& b) { return a.p < b.p; });
        for (size_t i = 0; i < sorted.size(); ++i) {
            const SBlock& b = sorted[i];
            ASSERT_TRUE(b.p[0] == b.tag && b.p[b.size / 2] == b.tag && b.p[b.size - 1] == b.tag) << step;
            if (i + 1 < sorted.size()) {
                ASSERT_LE(b.p + b.size, sorted[i + 1].p) << step;
            }
        }
    }
    for (const SBlock& b : live) ReleaseFaceBytes(b.p);
    EXPECT_EQ(FaceMemoryUse().blocks, baseline.blocks);
    ReleaseUnusedFaceMemory();
    EXPECT_EQ(FaceMemoryUse().regions, baseline.regions);
}

TEST_F(FaceMemoryTest, ThreadsAllocateSideBySide) {
    std::vector<std::thread> threads;
    std::vector<char> intact(4, 1);
    for (size_t t = 0; t < intact.size(); ++t)
        threads.emplace_back([t, &intact] {
            for (int round = 0; round < 50; ++round) {
                const size_t bytes = FaceMemorySmallestBlock * (1 + (round + t) % 7);
                uint8_t* p = AllocateFaceBytes(bytes);
                std::memset(p, int(t), bytes);
                std::this_thread::yield();
                for (size_t i = 0; i < bytes; i += 4096)
                    if (p[i] != uint8_t(t)) intact[t] = 0;
                ReleaseFaceBytes(p);
            }
        });
    for (std::thread& t : threads) t.join();
    for (size_t t = 0; t < intact.size(); ++t) EXPECT_TRUE(intact[t]) << t;
    EXPECT_EQ(FaceMemoryUse().blocks, baseline.blocks);
    ReleaseUnusedFaceMemory();
    EXPECT_EQ(FaceMemoryUse().regions, baseline.regions);
}

// A block freed twice, or a pointer into the middle of a block, would reach delete[] on mapped
// memory or join stretches that are in use; the program stops with its reason instead.
TEST_F(FaceMemoryTest, FreeingWhatIsNoBlockInUseStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const size_t mib = size_t(1) << 20;
    uint8_t* kept = AllocateFaceBytes(mib);
    uint8_t* freed = AllocateFaceBytes(mib);
    ReleaseFaceBytes(freed);
    const char* reason = "face memory: .* is no block in use \\(freed twice, or a pointer into a block\\)";
    EXPECT_DEATH(ReleaseFaceBytes(freed), reason);
    EXPECT_DEATH(ReleaseFaceBytes(kept + 4096), reason);
    // A block from the heap is still the heap's to free.
    ReleaseFaceBytes(new uint8_t[16]);
    ReleaseFaceBytes(kept);
}

}  // namespace

