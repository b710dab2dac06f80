#include "model/latin1.h"

#include <cstdint>

char Latin1Byte(uint32_t codePoint) { return codePoint <= 0xFF ? char(codePoint) : '_'; }

std::string Latin1ToUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Utf8ToLatin1(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = text[i];
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        // Only two-byte sequences for U+0080..U+00FF have a Latin-1 form.
        if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() && (text[i + 1] & 0xC0) == 0x80) {
            out += char(((c & 0x03) << 6) | (text[i + 1] & 0x3F));
            ++i;
            continue;
        }
        return text;
    }
    return out;
}

namespace {
bool ValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((s[i + k] & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}
}  // namespace

std::string DisplayText(const std::string& bytes) { return ValidUtf8(bytes) ? bytes : Latin1ToUtf8(bytes); }

std::string FileNameToLatin1(const std::string& bytes) {
    if (!ValidUtf8(bytes)) return bytes;
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = bytes[i];
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        uint32_t code = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; k < n; ++k) code = code << 6 | (uint8_t(bytes[i + k]) & 0x3F);
        out += Latin1Byte(code);
        i += n;
    }
    return out;
}

unsigned char Latin1Lower(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<unsigned char>(c + 0x20);
    return c;
}

bool Latin1Contains(const std::string& name, const std::string& needle) {
    if (needle.size() > name.size()) return false;
    for (size_t start = 0; start + needle.size() <= name.size(); ++start) {
        size_t i = 0;
        while (i < needle.size() && Latin1Lower(static_cast<unsigned char>(name[start + i])) ==
                                        Latin1Lower(static_cast<unsigned char>(needle[i])))
            ++i;
        if (i == needle.size()) return true;
    }
    return false;
}
