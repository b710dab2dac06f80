#pragma once
// What the recovery journal knows records and archive files by: a face's print (see
// document/recovery.h), the faces of a tree in the journal's order, and an archive file's
// identity (size, modification time, CRC-32 of its first and last 64 KiB).
#include <cstdint>
#include <functional>
#include <string>

#include "document/recovery_journal.h"
#include "model/folder.h"

std::string FacePrint(const SFace& face);
// Every face of the tree below `root`, in the order that numbers a base file's records.
void ForEachFace(CTexFolder& root, const std::function<void(SFace&)>& visit);
// The identity of the regular file at `path`: size, modification time and the CRC of its edges
// (the fields of `base` that need no load); false when there is no regular file to read.
bool ArchiveFileIdentity(const std::string& path, SJournalBase& base);
// The identity of the file at `path` with the prints of its faces (as loaded into `root`);
// false when the file cannot be read.
bool ArchiveIdentity(const std::string& path, CTexFolder& root, SJournalBase& base);
