// Reading crafted 4 MiB recovery journals: the time each takes and the most memory the reader
// holds at once while it reads one (`peak_MiB`, counted by this program's operator new; goals: well
// under a second and 64 MiB). A whole journal of as many records is read for comparison.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "codec/crc32.h"
#include "document/recovery_journal.h"
#include "list/byte_reader.h"

// This program's own operator new and delete stand on malloc and free, which GCC takes for a
// mismatch once it inlines one into the other.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

std::atomic<int64_t> held{0}, peak{0};

void Count(void* p) {
    const int64_t now = held += int64_t(malloc_usable_size(p));
    for (int64_t seen = peak; now > seen && !peak.compare_exchange_weak(seen, now);) {
    }
}

}  // namespace

void* operator new(size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    Count(p);
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    held -= int64_t(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

constexpr size_t Big = 4 << 20;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    PutU32le(b, v);
    out.insert(out.end(), b, b + 4);
}

std::vector<uint8_t> Journal(const std::vector<uint8_t>& step) {
    SJournalHeader header;
    header.archivePath = "/tmp/a.plq";
    std::vector<uint8_t> bytes;
    std::string problem;
    EncodeJournalHeader(header, bytes, problem);
    uint8_t head[JournalEntryHead] = {'P', 'J', 'E', '1', 2};
    PutU32le(head + 5, uint32_t(step.size()));
    PutU32le(head + 9, Crc32(step.data(), step.size()));
    bytes.insert(bytes.end(), head, head + JournalEntryHead);
    bytes.insert(bytes.end(), step.begin(), step.end());
    return bytes;
}

std::vector<uint8_t> StepHead(uint32_t records) {
    std::vector<uint8_t> p;
    for (uint32_t v : {1u, 0u, 0u, records}) Put32(p, v);
    return p;
}

std::vector<uint8_t> Crafted(int kind) {
    std::vector<uint8_t> p;
    switch (kind) {
    case 0:  // folder counts of 2^32 - 1 at each of 256 levels
        p = StepHead(0);
        Put32(p, 0);
        for (int level = 0; level < 256; ++level)
            for (uint32_t v : {0u, 0xFFFFFFFFu, 0u}) Put32(p, v);
        p.resize(Big, 0);
        return Journal(p);
    case 1:  // as many empty textures as the bytes hold, and one more promised
        p = StepHead(0);
        Put32(p, 0);
        Put32(p, uint32_t(Big / 5 + 1));
        p.resize(Big, 0);
        return Journal(p);
    case 2:  // as many empty records as the bytes hold, and one more promised
        p = StepHead(uint32_t(Big / 9 + 1));
        p.resize(Big, 0);
        return Journal(p);
    case 3: {  // heads all through the file, each claiming the rest of it
        std::vector<uint8_t> bytes = Journal(StepHead(0));
        bytes.resize(Big, 0);
        for (size_t pos = bytes.size() / 2; pos + JournalEntryHead <= Big; pos += JournalEntryHead) {
            std::memcpy(bytes.data() + pos, "PJE1\x02", 5);
            PutU32le(bytes.data() + pos + 5, uint32_t(Big - pos - JournalEntryHead));
        }
        return bytes;
    }
    default: {  // a whole step of as many empty textures as the bytes hold
        const uint32_t textures = uint32_t((Big - 40) / 5);
        p = StepHead(0);
        Put32(p, 0);
        Put32(p, textures);
        p.resize(p.size() + size_t(textures) * 5, 0);
        Put32(p, 0);
        return Journal(p);
    }
    }
}

void BM_ReadCraftedJournal(benchmark::State& state) {
    const std::vector<uint8_t> bytes = Crafted(int(state.range(0)));
    int64_t most = 0;
    uint32_t steps = 0;
    for (auto _ : state) {
        const int64_t before = held;
        peak = before;
        const SJournalContents c = ReadJournalBytes(bytes.data(), bytes.size());
        steps = c.steps;
        most = std::max(most, peak - before);
    }
    state.counters["peak_MiB"] = double(most) / (1 << 20);
    state.counters["file_MiB"] = double(bytes.size()) / (1 << 20);
    state.counters["steps"] = steps;
}
BENCHMARK(BM_ReadCraftedJournal)
    ->ArgName("kind")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
