#pragma once
// The main window's archive dialogs, filter "MultiPelmora|*.plq": the open dialog (the file must
// exist) and the save dialog (asks before replacing a file). The archive import asks with the
// open dialog too.
#include "app/ui_services.h"

SFileDialog ArchiveDialog(bool open);
