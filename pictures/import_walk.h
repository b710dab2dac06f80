#pragma once
// The files an import takes from a directory: every picture (by its extension, as the loader
// table knows them) and every texture file (by its content) below it, in an order that does not
// depend on the file system's: sorted by their path below the directory, name by name, byte by
// byte. Each keeps the subdirectories it lies in, so the archive's folders can mirror them.
#include <string>
#include <vector>

struct SImportFile {
    std::string path;                  // the directory joined with the path below it
    std::vector<std::string> folders;  // the subdirectories it lies in, outermost first
    bool picture = false;              // a picture; otherwise a texture file
};

struct SImportSkip {
    std::string path;
    std::string reason;
};

// True when the file name's extension is one of the loader table's (any letter case).
bool IsPictureFileName(const std::string& path);

// Lists the files below `directory`. Files that are neither pictures nor texture files, and
// alpha companions of a listed picture (they become its alpha, not textures of their own), go to
// `skipped` with the reason. False with `error` set when the directory cannot be read.
bool ListImportDirectory(const std::string& directory, std::vector<SImportFile>& files,
                         std::vector<SImportSkip>& skipped, std::string& error);
