/*
 * Finds the bitmap that carries a picture's alpha from the picture's own path, and tells a missing
 * file from one that cannot be read.
 */
#include "pictures/image_loader_companion.h"

#include <sys/stat.h>

#include "pictures/bmp_reader.h"

std::string AlphaCompanionPath(const std::string& picturePath, const std::string& extension) {
    const std::string stem = picturePath.size() > 4 ? picturePath.substr(0, picturePath.size() - 4) : "";
    return stem + ".alpha." + extension;
}

CImage* LoadAlphaCompanion(const std::string& picturePath, const std::string& extension,
                           std::string& failure) {
    failure.clear();
    const std::string path = AlphaCompanionPath(picturePath, extension);
    struct stat st {};
    // A failed stat counts as no companion: null with `failure` empty, so the caller has nothing
    // to report.
    if (::stat(path.c_str(), &st) != 0) return nullptr;
    CImage* companion = NewImageFromBmp(path);
    if (!companion) failure = "Secondary File could not be loaded (" + BmpErrorText() + "):\n" + path;
    return companion;
}
