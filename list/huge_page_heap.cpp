/*
 * Restarts the program once with other malloc settings, because glibc reads GLIBC_TUNABLES only at
 * process start. The first start saves the old value under a second variable, sets the new one and
 * calls execv. The second start finds the saved value, restores it and goes on, so child processes
 * inherit the user's own setting.
 */
#include "list/huge_page_heap.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {
constexpr const char* TunablesVariable = "GLIBC_TUNABLES";
// Set for the second start: "-" when GLIBC_TUNABLES was unset, else "=" and its value.
constexpr const char* FormerTunablesVariable = "PELMORA_FORMER_GLIBC_TUNABLES";
constexpr const char* HeapTunables =
    "glibc.malloc.hugetlb=1:glibc.malloc.arena_max=1:glibc.malloc.mmap_threshold=33554432:"
    "glibc.malloc.top_pad=67108864";

bool HugePagesSwitchedOff() {
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    // A setting that cannot be read counts as switched off.
    return !std::getline(setting, line) || line.find("[never]") != std::string::npos;
}

void RestoreTunables(const char* former) {
    if (former[0] == '=')
        setenv(TunablesVariable, former + 1, 1);
    else
        unsetenv(TunablesVariable);
    unsetenv(FormerTunablesVariable);
}
}  // namespace

std::optional<std::string> HugePageHeapTunables(const char* current) {
    if (!current || !*current) return std::string(HeapTunables);
    // A user who already chose one of these keeps that choice: no value means no restart.
    if (std::strstr(current, "glibc.malloc.hugetlb") || std::strstr(current, "glibc.malloc.arena_max") ||
        std::strstr(current, "glibc.malloc.mmap_threshold"))
        return std::nullopt;
    return std::string(current) + ":" + HeapTunables;
}

std::string RestartPath() {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts a long path silently and adds no terminator, so a completely filled buffer is
    // taken as a failure.
    if (length <= 0 || size_t(length) >= path.size()) return {};
    path.resize(size_t(length));
    return path;
}

void StartWithHugePageHeap(char** argv) {
    if (const char* former = std::getenv(FormerTunablesVariable)) {
        RestoreTunables(former);
        return;
    }
    const char* current = std::getenv(TunablesVariable);
    const std::optional<std::string> tunables = HugePageHeapTunables(current);
    if (!tunables || HugePagesSwitchedOff()) return;
    const std::string program = RestartPath();
    if (program.empty()) return;
    const std::string former = current ? std::string("=") + current : std::string("-");
    if (setenv(FormerTunablesVariable, former.c_str(), 1) != 0) return;
    // execv returns only when it fails.
    if (setenv(TunablesVariable, tunables->c_str(), 1) == 0) execv(program.c_str(), argv);
    // The program could not start again: it goes on with the heap it has.
    RestoreTunables(former.c_str());
}
