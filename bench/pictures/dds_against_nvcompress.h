/*
 * Measures processor time and PSNR for six picture and format pairs, and prints one table row for
 * each. CompareWithNvcompress builds the pictures, writes each as a TGA into the scratch
 * directory, encodes it in memory with EncodeDds and runs nvcompress on the TGA as a child
 * process. Both results go through ReadDdsMemory and Psnr, so the decoder is the same for both
 * sides. Times are collected per run and reduced by Median, while the PSNR shown is that of the
 * last run measured. The functions are defined here without inline, so only one source file of a
 * program may include this header.
 */
#pragma once
// bench_dds --against-nvcompress: our DDS encoder (fast and high quality) against NVIDIA Texture
// Tools' nvcompress -fast on the same pictures, processor time and PSNR (see dds.cpp).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "imaging/normal_map.h"
#include "imaging/resample.h"
#include "pictures/dds_reader.h"
#include "pictures/dds_writer.h"
#include "pictures/image_loader.h"
#include "tests/support/plasma.h"

// POSIX leaves this declaration to the program; it hands the child this process's environment.
extern char** environ;

namespace nvcompare {

constexpr uint32_t Side = 2048;

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// User and system time of this process (all its threads) so far.
double OwnCpuSeconds() {
    rusage u{};
    // RUSAGE_SELF leaves out child processes, so nvcompress runs never enter our own figures,
    // while encoder threads that have already ended still count.
    getrusage(RUSAGE_SELF, &u);
    return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

// Runs `args` with its output discarded; its user and system time, or -1 when it failed.
double ChildCpuSeconds(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The pointers borrow the strings in `args`, which outlive the spawn; the cast only satisfies
    // the char* signature of posix_spawnp.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are replaced in the child only, so the table keeps printing to this
    // process's own output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The program name is looked up in PATH, so a bare name will do. Failure comes back as an
    // error number in the return value.
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    rusage u{};
    // wait4 reports the usage of this one child, so earlier runs are not added in. Death by a
    // signal and a non-zero exit code both count as failure.
    if (wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

bool HaveNvcompress() {
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/"})
        if (::access((std::string(dir) + "nvcompress").c_str(), X_OK) == 0) return true;
    return false;
}

// The shared plasma cloud on a (Side + 1)^2 grid, values 0..255.
std::vector<float> PlasmaField(uint32_t seed) { return testsupport::PlasmaField(Side, seed, true); }

std::unique_ptr<CImage> Plasma(uint8_t channels) {
    auto image = std::make_unique<CImage>(Side, Side, channels);
    for (uint8_t c = 0; c < channels; ++c) {
        // Each channel has its own seed (1234, 1311, 1388, 1465), so the channels differ from one
        // another, and the pictures with 3 and 4 channels share their first three.
        const std::vector<float> field = PlasmaField(1234u + 77u * c);
        for (uint32_t y = 0; y < Side; ++y)
            for (uint32_t x = 0; x < Side; ++x) image->pixel(x, y)[c] = uint8_t(field[size_t(y) * (Side + 1) + x]);
    }
    return image;
}

// The photograph brought to 2048 x 2048 by the editor's own resampling; null when it cannot be read.
std::unique_ptr<CImage> Photograph(const std::string& path) {
    std::unique_ptr<CImage> image(LoadNewImage(path));
    if (!image) return nullptr;
    // Brings grey or four-channel files to the three colour channels that the rows compare.
    if (image->channels != 3) image->setChannelCount(3, FillReplicate);
    resample(*image, Side, Side);
    return image;
}

std::unique_ptr<CImage> Grey(const CImage& colour) { return testsupport::GreyOf(colour); }

// The normal map "Create NormalMap" makes of the plasma's heights.
std::unique_ptr<CImage> NormalMap(const CImage& heights) {
    auto normal = std::make_unique<CImage>();
    writeNormalMap(heights, 0, false, *normal);
    normal->normalMap = true;
    return normal;
}

// An uncompressed TGA (bottom row first, as CImage keeps its rows): BGR or BGRA.
bool WriteTga(const CImage& image, const std::string& path) {
    const uint8_t channels = image.channels == 4 ? 4 : 3;
    // The 18 header bytes left at zero mean no ID field, no colour map and an origin of 0, 0.
    std::vector<uint8_t> bytes(18, 0);
    // Type 2 is uncompressed true colour.
    bytes[2] = 2;
    // Sizes are stored low byte first: 2048 becomes 0, 8.
    bytes[12] = uint8_t(image.width), bytes[13] = uint8_t(image.width >> 8);
    bytes[14] = uint8_t(image.height), bytes[15] = uint8_t(image.height >> 8);
    bytes[16] = uint8_t(channels * 8);
    bytes[17] = channels == 4 ? 8 : 0;
    // The low four bits give the number of alpha bits per pixel. Bit 5 stays clear, which marks
    // the first row as the bottom one.
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = image.pixel(x, y);
            // Pictures with fewer than three channels repeat their first channel as r, g and b.
            const uint8_t r = p[0], g = image.channels >= 3 ? p[1] : p[0], b = image.channels >= 3 ? p[2] : p[0];
            bytes.insert(bytes.end(), {b, g, r});
            if (channels == 4) bytes.push_back(p[3]);
        }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// PSNR of channels [0, count) of `decoded` against `original`, top level.
double Psnr(const CImage& original, const CImage& decoded, uint8_t count) {
    // Pictures of different sizes cannot be compared pixel by pixel and score 0 dB.
    if (decoded.width != original.width || decoded.height != original.height) return 0;
    double sum = 0;
    for (uint32_t y = 0; y < original.height; ++y)
        for (uint32_t x = 0; x < original.width; ++x) {
            const uint8_t* a = original.pixel(x, y);
            const uint8_t* b = decoded.pixel(x, y);
            for (uint8_t c = 0; c < count; ++c) {
                // A grey original against a decode spread to colours compares its one channel.
                const int av = a[std::min<uint8_t>(c, uint8_t(original.channels - 1))];
                const int bv = b[std::min<uint8_t>(c, uint8_t(decoded.channels - 1))];
                sum += double((av - bv) * (av - bv));
            }
        }
    const double mse = sum / (double(original.width) * original.height * count);
    // Identical pixels would divide by zero, so they score a fixed 99. Otherwise an error of
    // 65.025, for example, gives 10 * log10(1000) = 30 dB.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

double PsnrOfFile(const CImage& original, const std::vector<uint8_t>& file, uint8_t count) {
    CImage decoded;
    if (!ReadDdsMemory(file.data(), file.size(), decoded)) return 0;
    // An opaque BC1/BC3 decode may keep a fourth channel; a face without alpha compares colour only.
    return Psnr(original, decoded, count);
}

// Takes a copy, so sorting leaves the caller's list alone. An even count yields the upper middle
// value (index 2 of 4), and an empty list yields 0, as for the high column with --high-runs=0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One table line. The image pointers are borrowed from the unique_ptrs in CompareWithNvcompress,
// which must outlive the rows.
struct SRow {
    const char* picture;
    const CImage* image;
    const CImage* theirInput;  // what nvcompress reads, when not `image`
    DdsFormat format;
    std::vector<std::string> nvFlags;
    uint8_t compared;  // channels the PSNR counts
};

// Returns 0 after a full table and also when nvcompress is not found, and 1 when the photograph
// cannot be read. Arguments it does not know are ignored.
int CompareWithNvcompress(int argc, char** argv) {
    int runs = 3, highRuns = 1;
    std::string photo = std::string(PELMORA_SOURCE_DIR) + "/tests/data/jpeg/pillow/junk_jpeg_header.jpg";
    std::string scratch = "/tmp/pelmora_bench_dds_" + std::to_string(::getpid());
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // rfind with position 0 is a prefix test. atoi gives 0 for text that is no number, which
        // the clamp turns into 1 run here and leaves as 0 high runs below.
        if (a.rfind("--runs=", 0) == 0) runs = std::max(1, std::atoi(a.c_str() + 7));
        else if (a.rfind("--high-runs=", 0) == 0) highRuns = std::max(0, std::atoi(a.c_str() + 12));
        else if (a.rfind("--photo=", 0) == 0) photo = a.substr(8);
        else if (a.rfind("--scratch=", 0) == 0) scratch = a.substr(10);
    }
    if (!HaveNvcompress()) {
        std::printf("nvcompress is not installed (Debian: libnvtt-bin); nothing to compare against\n");
        return 0;
    }
    std::filesystem::create_directories(scratch);
    const auto plasma = Plasma(3), alpha = Plasma(4);
    const auto photograph = Photograph(photo);
    if (!photograph) {
        std::printf("cannot read the photograph %s (%s)\n", photo.c_str(), ImageLoadErrorText().c_str());
        return 1;
    }
    const auto grey = Grey(*photograph);
    const auto normal = NormalMap(*photograph);
    // nvcompress makes BC4 of the alpha channel: its input carries the grey there too.
    auto greyWithAlpha = std::make_unique<CImage>(Side, Side, 4);
    for (uint32_t y = 0; y < Side; ++y)
        for (uint32_t x = 0; x < Side; ++x) {
            const uint8_t v = grey->pixel(x, y)[0];
            const uint8_t p[4] = {v, v, v, v};
            greyWithAlpha->setPixel(x, y, p);
        }
    const SRow rows[] = {
        {"plasma", plasma.get(), nullptr, DdsFormat::BC1, {"-bc1"}, 3},
        {"photograph", photograph.get(), nullptr, DdsFormat::BC1, {"-bc1"}, 3},
        {"plasma", plasma.get(), nullptr, DdsFormat::BC3, {"-bc3"}, 3},
        {"plasma with alpha", alpha.get(), nullptr, DdsFormat::BC3, {"-bc3"}, 4},
        {"photograph, grey", grey.get(), greyWithAlpha.get(), DdsFormat::BC4, {"-bc4"}, 1},
        {"normal map", normal.get(), nullptr, DdsFormat::BC5, {"-bc5", "-normal"}, 2},
    };
    std::printf("2048 x 2048 with mip chain; CPU s = user + system of all threads, median of %d (high: %d)\n", runs,
                highRuns);
    std::printf("%-18s %-4s | %9s %8s | %9s %8s | %9s %8s\n", "picture", "", "fast s", "dB", "nv-fast s", "dB",
                "high s", "dB");
    for (const SRow& row : rows) {
        const std::string tga = scratch + "/in.tga", dds = scratch + "/out.dds";
        WriteTga(row.theirInput ? *row.theirInput : *row.image, tga);
        std::vector<double> fast, nv, high;
        double fastDb = 0, nvDb = 0, highDb = 0;
        // With 3 runs and 1 high run, round 0 measures all three encoders and rounds 1 and 2 only
        // the two fast ones. The options are made anew each round, so High never carries over into
        // a fast run.
        for (int r = 0; r < std::max(runs, highRuns); ++r) {
            SDdsWriteOptions options;
            options.format = row.format;
            std::vector<uint8_t> bytes;
            std::string error;
            if (r < runs) {
                // Only the encoding lies between the two readings; decoding for the PSNR stays
                // outside. The child's time also covers reading the TGA and writing the DDS.
                double before = OwnCpuSeconds();
                EncodeDds({row.image}, options, bytes, error);
                fast.push_back(OwnCpuSeconds() - before);
                fastDb = PsnrOfFile(*row.image, bytes, row.compared);

                std::vector<std::string> args = {"nvcompress", "-nocuda", "-fast", "-silent"};
                args.insert(args.end(), row.nvFlags.begin(), row.nvFlags.end());
                args.insert(args.end(), {tga, dds});
                const double seconds = ChildCpuSeconds(args);
                // A failed run adds no time; if every run fails, the median prints as 0.
                if (seconds >= 0) {
                    nv.push_back(seconds);
                    std::vector<uint8_t> theirs;
                    std::ifstream in(dds, std::ios::binary);
                    theirs.assign(std::istreambuf_iterator<char>(in), {});
                    // Measured against the row's own picture, even where nvcompress read
                    // `theirInput`.
                    nvDb = PsnrOfFile(*row.image, theirs, row.compared);
                }
            }
            if (r < highRuns) {
                options.quality = DdsQuality::High;
                double before = OwnCpuSeconds();
                EncodeDds({row.image}, options, bytes, error);
                high.push_back(OwnCpuSeconds() - before);
                highDb = PsnrOfFile(*row.image, bytes, row.compared);
            }
        }
        std::printf("%-18s %-4s | %9.3f %8.2f | %9.3f %8.2f | %9.3f %8.2f\n", row.picture, DdsFormatName(row.format),
                    Median(fast), fastDb, Median(nv), nvDb, Median(high), highDb);
        // Shows each row as soon as it is done, even when the output is buffered through a pipe.
        std::fflush(stdout);
    }
    std::filesystem::remove_all(scratch);
    return 0;
}

}  // namespace nvcompare

using nvcompare::CompareWithNvcompress;
