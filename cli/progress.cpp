#include "cli/progress.h"

#include <cstdio>

namespace {
// Long names keep their end, where the file name is.
constexpr size_t MaxNameWidth = 50;
constexpr auto RedrawInterval = std::chrono::milliseconds(100);
// Carriage return, then erase to the end of the line.
constexpr const char* ClearLine = "\r\x1b[K";
}  // namespace

CProgress::CProgress(std::ostream& err, bool shown, uint64_t total)
    : err(err), shown(shown), total(total), start(std::chrono::steady_clock::now()), lastDraw(start) {}

CProgress::~CProgress() { finish(); }

std::string CProgress::format(uint64_t done, uint64_t total, const std::string& name, double seconds) {
    std::string shortName;
    if (name.size() > MaxNameWidth) {
        shortName.assign("...");
        shortName.append(name, name.size() - (MaxNameWidth - 3), std::string::npos);
    } else {
        shortName = name;
    }
    const long whole = long(seconds);
    char time[32];
    std::snprintf(time, sizeof time, "%ld:%02ld", whole / 60, whole % 60);
    // Appended piece by piece: GCC 12 at -O3 warns falsely about chains of string operator+.
    std::string line;
    line.append(1, '[').append(std::to_string(done)).append(1, '/').append(std::to_string(total)).append("] ");
    line.append(shortName).append("  ").append(time);
    return line;
}

void CProgress::step(const std::string& name) {
    if (!shown) return;
    std::lock_guard<std::mutex> guard(lock);
    ++done;
    const auto now = std::chrono::steady_clock::now();
    if (drawn && done != total && now - lastDraw < RedrawInterval) return;
    lastDraw = now;
    drawn = true;
    const double seconds = std::chrono::duration<double>(now - start).count();
    err << ClearLine << format(done, total, name, seconds) << std::flush;
}

void CProgress::finish() {
    if (!shown) return;
    std::lock_guard<std::mutex> guard(lock);
    if (drawn) err << ClearLine << std::flush;
    drawn = false;
}
