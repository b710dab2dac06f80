#pragma once
// The temporary files that saves write beside an archive (".plq-save-" and six characters) and
// hold locked while they run. One whose lock can be taken was left by a save that ended without
// finishing (a killed editor, a machine that went down) and may go.
#include <string>

// Removes the abandoned save temporaries in `directory`; those a running save holds stay, and so
// does every file when its lock cannot be asked for. Returns how many went.
int RemoveAbandonedSaveTemporaries(const std::string& directory);
