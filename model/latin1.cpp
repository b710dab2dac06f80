#include "model/latin1.h"

#include <cstdint>
#include <vector>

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

namespace {

// The code points of `s` when it is well-formed UTF-8: no overlong form (C0 AF is no "/", C0 80
// no NUL), no surrogate, nothing above U+10FFFF, no sequence cut short. False otherwise.
bool DecodeUtf8(const std::string& s, std::vector<uint32_t>& codes) {
    codes.clear();
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        size_t n;
        uint32_t code, least;
        if (c < 0x80) {
            n = 1, code = c, least = 0;
        } else if ((c & 0xE0) == 0xC0) {
            n = 2, code = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            n = 3, code = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            n = 4, code = c & 0x07, least = 0x10000;
        } else {
            return false;  // a continuation byte first, or F8 and above
        }
        if (n > s.size() - i) return false;
        for (size_t k = 1; k < n; ++k) {
            const unsigned char b = s[i + k];
            if ((b & 0xC0) != 0x80) return false;
            code = code << 6 | (b & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        codes.push_back(code);
        i += n;
    }
    return true;
}

bool ValidUtf8(const std::string& s) {
    std::vector<uint32_t> codes;
    return DecodeUtf8(s, codes);
}

}  // namespace

std::string Utf8ToLatin1(const std::string& text) {
    std::vector<uint32_t> codes;
    if (!DecodeUtf8(text, codes)) return text;
    std::string out;
    out.reserve(codes.size());
    for (const uint32_t code : codes) out += Latin1Byte(code);
    return out;
}

std::string DisplayText(const std::string& bytes) { return ValidUtf8(bytes) ? bytes : Latin1ToUtf8(bytes); }

std::string FileNameToLatin1(const std::string& bytes) {
    std::string name = Utf8ToLatin1(bytes);
    // A name made from a file name must stay reachable by a path and printable: the separators of
    // plq's and the editor's paths, NUL and the other control bytes become "_".
    for (char& c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '/' || b == '\\' || b < 0x20 || b == 0x7F) c = '_';
    }
    return name;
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
