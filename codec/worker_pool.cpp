#include "codec/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "list/work_cancel.h"

uint32_t UsableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1u, uint32_t(CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

void RunWorkers(uint32_t workers, const std::function<void(uint32_t)>& work) {
    std::mutex failureLock;
    std::exception_ptr failure;
    // The workers answer to the cancel token of the job that started them.
    const CCancelToken* token = CurrentCancelToken();
    auto guarded = [&](uint32_t w) {
        const CCancelScope scope(token);
        try {
            work(w);
        } catch (...) {
            std::lock_guard<std::mutex> guard(failureLock);
            if (!failure) failure = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    for (uint32_t w = 1; w < workers; ++w) {
        try {
            threads.emplace_back(guarded, w);
        } catch (const std::system_error&) {
            break;  // no more threads: the started ones and this one share the work
        }
    }
    guarded(0);
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
}
