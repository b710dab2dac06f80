/*
 * One flag sets the title and whether existence or overwriting is checked.
 */
#include "app/archive_dialogs.h"

SFileDialog ArchiveDialog(bool open) {
    SFileDialog d;
    d.title = open ? "Open" : "Save As";
    d.filter = "MultiPelmora|*.plq";
    d.defaultSuffix = "plq";
    d.mustExist = open;
    d.confirmOverwrite = !open;
    return d;
}
