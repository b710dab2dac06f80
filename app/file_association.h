#pragma once
// The association of .plq files with the editor, written on every start of an editor run from its
// build folder: a shared-mime-info package for application/x-multipelmora and a desktop entry that
// opens such files with this program, under $XDG_DATA_HOME (default ~/.local/share). Failures are
// ignored. An installed editor leaves the user's home alone: its package brings the same files
// system-wide (share/mime/packages/pelmora.xml, share/applications/pelmora.desktop).
#include <string>

std::string MimePackageText();
std::string DesktopEntryText(const std::string& programPath);
// The data directory the files go under; empty when neither XDG_DATA_HOME nor HOME is set.
std::string DataHome();
// Writes both files; false when one could not be written (callers ignore it).
bool WriteFileAssociation(const std::string& programPath);
// Whether the program at `programPath` (argv[0]; a bare name means the running executable) is an
// installed one: its prefix, the folder above its bin/, holds share/applications/pelmora.desktop.
bool IsInstalledProgram(const std::string& programPath);
