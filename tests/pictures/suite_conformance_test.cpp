// The public picture suites (bmpsuite, PngSuite, TGA and JPEG sets under the shared test data):
// every file is read through the loader; files meant to be read must give exactly the pixels of
// an independent reference decode, refused files a status and a text, never a false success.
//
// suite_references.tsv holds one line per picture file, made once by make_references.py:
//   file  expect  width  height  channels  crc32  source  text
// expect is "read" (crc32 is the CRC-32 of the reference decode's bytes in this system's layout:
// bottom row first, the reader's channels; "-" with source "none" for the few damaged files
// that no independent decoder reads), "refused" (text is the loader's error text) or
// "exception" (a PNG library error; text is libpng's message).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "pictures/bmp_reader.h"
#include "pictures/image_loader.h"
#include "pictures/jpeg_reader.h"
#include "pictures/png_reader.h"
#include "pictures/tga_reader.h"
#include "list/exception.h"
#include "support/temp_dir.h"

namespace {

struct SExpected {
    std::string file, expect, width, height, channels, crc, source, text;
};

std::vector<SExpected> LoadReferences() {
    std::ifstream in(std::string(PELMORA_TEST_SOURCE) + "/pictures/suite_references.tsv");
    std::vector<SExpected> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        SExpected r;
        std::getline(fields, r.file, '\t');
        std::getline(fields, r.expect, '\t');
        std::getline(fields, r.width, '\t');
        std::getline(fields, r.height, '\t');
        std::getline(fields, r.channels, '\t');
        std::getline(fields, r.crc, '\t');
        std::getline(fields, r.source, '\t');
        std::getline(fields, r.text, '\t');
        rows.push_back(r);
    }
    return rows;
}

std::string Crc32Hex(const CImage& image) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GiB at once; suite pictures are far smaller.
    crc = crc32(crc, image.data, uInt(image.byteSize()));
    char text[9];
    std::snprintf(text, sizeof text, "%08lx", crc);
    return text;
}

// What the loader made of one file, in the reference table's terms.
SExpected Observe(const std::string& file) {
    SExpected o;
    o.file = file;
    CImage image;
    try {
        if (LoadImageFile(std::string(PELMORA_TEST_DATA) + "/" + file, nullptr, image)) {
            o.expect = "read";
            o.width = std::to_string(image.width);
            o.height = std::to_string(image.height);
            o.channels = std::to_string(image.channels);
            o.crc = Crc32Hex(image);
        } else {
            o.expect = "refused";
            o.text = ImageLoadErrorText();
        }
    } catch (CException* raw) {
        std::unique_ptr<CException> e(raw);
        o.expect = "exception";
        o.text = PngErrorText();
        EXPECT_EQ(e->text(), "critical png-error") << file;
        EXPECT_EQ(ImageLoadStatus(), ImageLoadReaderFailed) << file;
    }
    return o;
}

bool IsPictureName(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".bmp" || ext == ".png" || ext == ".tga" || ext == ".jpg" || ext == ".jpeg";
}

TEST(PictureSuites, EveryFileMatchesItsReference) {
    const std::vector<SExpected> references = LoadReferences();
    ASSERT_GT(references.size(), 600u);
    // make_references.py sets this to collect what the readers do.
    const char* record = std::getenv("PELMORA_PICTURE_OUTCOMES");
    std::ofstream outcomes;
    if (record) outcomes.open(record);

    for (const SExpected& want : references) {
        SCOPED_TRACE(want.file);
        const SExpected got = Observe(want.file);
        if (record)
            outcomes << got.file << '\t' << got.expect << '\t' << got.width << '\t' << got.height << '\t'
                     << got.channels << '\t' << got.crc << '\t' << got.text << '\n';
        if (got.expect != want.expect) {
            ADD_FAILURE() << "expected " << want.expect << ", got " << got.expect << " " << got.text;
            continue;
        }
        if (want.expect == "read") {
            EXPECT_EQ(got.width, want.width);
            EXPECT_EQ(got.height, want.height);
            EXPECT_EQ(got.channels, want.channels);
            // A file that no independent decoder reads (source "none") has no pixels to compare.
            if (want.source != "none")
                EXPECT_EQ(got.crc, want.crc) << "pixels differ from the " << want.source << " reference";
            else
                EXPECT_EQ(want.crc, "-");
        } else {
            EXPECT_EQ(got.text, want.text);
            EXPECT_FALSE(got.text.empty());
            EXPECT_NE(got.text, "MB_OK");
            EXPECT_NE(got.text, "no error or undefined error");
        }
    }
}

TEST(PictureSuites, EveryPictureFileHasAReference) {
    std::map<std::string, bool> listed;
    for (const SExpected& r : LoadReferences()) listed[r.file] = true;
    size_t pictures = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PELMORA_TEST_DATA)) {
        if (!entry.is_regular_file() || !IsPictureName(entry.path())) continue;
        ++pictures;
        const std::string file = std::filesystem::relative(entry.path(), PELMORA_TEST_DATA).string();
        EXPECT_TRUE(listed.count(file)) << file << " has no reference line";
    }
    EXPECT_EQ(pictures, listed.size());
}

// The reader the loader gives a file, by its extension as LoadImageFile picks it.
std::string ReaderOf(const std::string& file) {
    std::string ext = std::filesystem::path(file).extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".jpg" ? "jpeg" : ext.empty() ? ext : ext.substr(1);
}

// Every file of the suites, whatever its kind, through every reader: wrong formats, damaged and
// hostile files must end in a clean success or a status, never a crash, a leak or a sanitizer
// report (the sanitizer build runs this too). The reader of a file's own format must also agree
// with the file's reference line: the width, height and channels of a file read, a status for a
// file refused (or an empty picture, which the loader refuses), a PNG library error for the files
// that raise one.
TEST(PictureSuites, EveryReaderSurvivesEveryFile) {
    std::map<std::string, SExpected> references;
    for (const SExpected& r : LoadReferences()) references[r.file] = r;
    using Reader = bool (*)(const uint8_t*, size_t, CImage&);
    const std::pair<const char*, Reader> readers[] = {{"bmp", ReadBmpMemory},
                                                      {"tga", ReadTgaMemory},
                                                      {"png", ReadPngMemory},
                                                      {"jpeg", ReadJpegMemory}};
    size_t files = 0, checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PELMORA_TEST_DATA)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const std::string file = std::filesystem::relative(entry.path(), PELMORA_TEST_DATA).string();
        const auto known = references.find(file);
        const std::vector<uint8_t> bytes = testsupport::ReadBytes(entry.path().string());
        for (const auto& [name, read] : readers) {
            const bool own = known != references.end() && ReaderOf(file) == name;
            CImage image;
            bool ok = false;
            try {
                ok = read(bytes.data(), bytes.size(), image);
            } catch (CException* raw) {
                delete raw;
                EXPECT_STREQ(name, "png") << file;
                if (own) {
                    ++checked;
                    EXPECT_EQ(known->second.expect, "exception") << file;
                }
                continue;
            }
            if (ok) {
                EXPECT_TRUE(image.byteSize() == 0 || image.data != nullptr) << file;
                EXPECT_GE(image.channels, 1) << file;
            }
            if (!own) continue;
            ++checked;
            const SExpected& want = known->second;
            if (want.expect == "read") {
                ASSERT_TRUE(ok) << file;
                EXPECT_EQ(std::to_string(image.width), want.width) << file;
                EXPECT_EQ(std::to_string(image.height), want.height) << file;
                EXPECT_EQ(std::to_string(image.channels), want.channels) << file;
            } else {
                EXPECT_TRUE(!ok || image.byteSize() == 0) << file << " is " << want.expect << " by the loader";
            }
        }
    }
    EXPECT_GT(files, 700u);
    // Every picture of the suites met its own reader.
    EXPECT_EQ(checked, references.size());
}

}  // namespace
