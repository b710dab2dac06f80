#pragma once
// File names made to slip past a name rule, and the texture name each must give: bytes that are
// not well-formed UTF-8 (overlong forms of "/" and NUL, surrogates, code points above U+10FFFF)
// are taken as Latin-1 byte for byte; separators and control bytes become "_"; a character beyond
// Latin-1 becomes "_". Every stem can be a file name on Linux (no "/", no NUL) and every name is
// different, so one directory holds them all and no name is taken twice.
#include <string>
#include <vector>

namespace testsupport {

struct SCraftedFileName {
    const char* why;
    std::string stem;  // the file name without its extension
    std::string name;  // the name bytes it gives
};

inline const std::vector<SCraftedFileName>& CraftedFileNames() {
    static const std::vector<SCraftedFileName> cases = {
        {"overlong /", "a\xC0\xAF" "b", "a\xC0\xAF" "b"},
        {"overlong / in three bytes", "c\xE0\x80\xAF", "c\xE0\x80\xAF"},
        {"overlong / in four bytes", "d\xF0\x80\x80\xAF", "d\xF0\x80\x80\xAF"},
        {"overlong NUL", "e\xC0\x80" "f", "e\xC0\x80" "f"},
        {"high surrogate", "g\xED\xA0\x80", "g\xED\xA0\x80"},
        {"low surrogate", "h\xED\xBF\xBF", "h\xED\xBF\xBF"},
        {"above U+10FFFF", "i\xF4\x90\x80\x80", "i\xF4\x90\x80\x80"},
        {"lead byte F5", "j\xF5\x80\x80\x80", "j\xF5\x80\x80\x80"},
        {"valid, then an overlong form", "\xC3\xA9\xC0\xAF", "\xC3\xA9\xC0\xAF"},
        {"backslash", "k\\l", "k_l"},
        {"control byte 01", "m\x01n", "m_n"},
        {"tab", "o\tp", "o_p"},
        {"control byte 1F", "q\x1F", "q_"},
        {"DEL", "r\x7Fs", "r_s"},
        {"Latin-1 in UTF-8", "caf\xC3\xA9", "caf\xE9"},
        {"U+20AC", "t\xE2\x82\xAC", "t_"},
        {"U+1F600", "u\xF0\x9F\x98\x80", "u_"},
        {"U+10FFFF, the last code point", "v\xF4\x8F\xBF\xBF", "v_"},
        {"Latin-1 bytes already", "b\xE9ton", "b\xE9ton"},
    };
    return cases;
}

}  // namespace testsupport
