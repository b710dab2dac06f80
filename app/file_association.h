#pragma once
// The association of .plq files with the editor, written on every start: a shared-mime-info
// package for application/x-multipelmora and a desktop entry that opens such files with this
// program, under $XDG_DATA_HOME (default ~/.local/share). Failures are ignored.
#include <string>

std::string MimePackageText();
std::string DesktopEntryText(const std::string& programPath);
// The data directory the files go under; empty when neither XDG_DATA_HOME nor HOME is set.
std::string DataHome();
// Writes both files; false when one could not be written (callers ignore it).
bool WriteFileAssociation(const std::string& programPath);
