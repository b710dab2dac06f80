/*
 * Converts names between strings and 8-byte archive fields and finds replacements for names
 * already in use. Both advancing functions count up a decimal number at the end of the name and
 * let its carry overwrite letters, so the name never outgrows its limit. FirstFreeName repeats
 * such a step until its callback no longer reports the name as taken.
 */
#include "model/names.h"
#include "model/latin1.h"

#include <filesystem>
#include <unordered_set>

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

SNameField MakeNameField(const std::string& name) {
    SNameField field;
    field.fill(' ');
    for (size_t i = 0; i < field.size() && i < name.size(); ++i) field[i] = name[i];
    return field;
}

std::string NameFromField(const char* field, size_t length) {
    size_t end = 0;
    while (end < length && field[end] != 0) ++end;
    // The cast matters where char is signed: bytes of 128 and up would compare as negative and be
    // trimmed like blanks.
    size_t begin = 0;
    while (begin < end && static_cast<unsigned char>(field[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(field[end - 1]) <= 32) --end;
    return std::string(field + begin, end - begin);
}

void AdvanceName(char* b) {
    int i = 7;
    while (i > 0 && b[i] == ' ') --i;
    // The added 0 is raised to 1 by the loop below. A full field has no room for it, so its last
    // letter is replaced instead.
    if (!isDigit(b[i]) && i < 7) b[++i] = '0';
    for (;;) {
        if (!isDigit(b[i])) {
            b[i] = '1';
            return;
        }
        if (b[i] != '9') {
            ++b[i];
            return;
        }
        b[i] = '0';
        --i;
        if (i <= 1) return;
    }
}

std::string NextName(const std::string& original) {
    std::string name = CutName(original);
    if (name.size() < MaxNameLength && (name.empty() || !isDigit(name.back()))) name += '0';
    for (size_t i = name.size() - 1;; --i) {
        char& c = name[i];
        if (!isDigit(c)) {
            c = '1';
            break;
        }
        if (c != '9') {
            ++c;
            break;
        }
        c = '0';
        // Tested before the step down, so byte 1 can still change here, unlike in AdvanceName:
        // ab99 becomes a100, not ab00. It also keeps i from wrapping below 0 for a one-digit name.
        if (i <= 1) break;  // the carry never reaches the first character
    }
    return name;
}

std::optional<std::string> FirstFreeName(std::string name, const std::function<bool(const std::string&)>& taken,
                                         const std::function<std::string(const std::string&)>& advance) {
    std::unordered_set<std::string> tried;
    while (taken(name)) {
        // A failed insert means the sequence has returned to a name already found taken.
        if (!tried.insert(name).second) return std::nullopt;
        name = advance(name);
    }
    return name;
}

std::string TextureNameFromPath(const std::string& path) {
    // FileNameToLatin1 leaves no "\" (the separator of folder paths) nor control byte in it.
    std::string stem = FileNameToLatin1(std::filesystem::path(path).filename().string());
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0) stem.resize(dot);
    return CutName(stem);
}
