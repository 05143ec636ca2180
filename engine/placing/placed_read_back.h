#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/placing/file_identity.h"
#include "engine/placing/file_work_progress.h"
#include "engine/placing/replacement_file.h"

// Tests only: called as each file put in place is about to be read back (ReadBackPlacedFile), with
// its path, so that a test can make it unreadable there as another user or a share that drops
// would. Null: nothing.
void SetReadBackCallForTests(CompletionCall call);

// Reads a file put in place on a file system that a program in user space serves (FUSE) back by
// the name it took, once a save or render has put all its files in place: 0 when it holds the
// bytes written to it (`written`, their digest); BytesChangedInPlaceError when it holds others;
// the system's error when it cannot be opened or read (ENOENT where it is gone), or
// NotRegularFileError where something else is there now; EIO where no digest of what was written
// could be taken (a block written again could not be read back then). Such a program keeps names
// and bytes and no more: it may write over a file it put in place before (fusefat, renaming from
// or to a long name in a folder that grows), and what it shows of a file (device, inode, times,
// even for a descriptor the program holds open) is its own word, or through a view that of
// whatever file has the name now. So the program cannot tell a file another program or user
// changed or replaced since from one the driver changed, and every file is held to the bytes
// written to it, whoever changed it: nothing is reported written that is not there. `size`, the
// size the file took its name with: a longer file is read no further than just past it, as
// another user may leave one of a terabyte, or one that grows without end, under the name.
// `progress` is told the bytes read after each chunk; where it answers false, ECANCELED.
int ReadBackPlacedFile(const std::string& path, const std::optional<ContentDigest>& written,
                       int64_t size, const FileWorkProgress& progress = {});
// A failed read-back (ReadBackPlacedFile) of the file at `path`, put in place in the folder
// `folderDevice`, `folderInode`, told as what happened: PlacedFolderSwappedError where that folder
// is no longer under its name (nothing, or another folder or a link, is there now), as another
// program or user moved it away or replaced it behind a view once the file had its name, and
// whatever the path reached then was not the file; else `error` as it is.
int FailedReadBackError(const std::string& path, int error, dev_t folderDevice, ino_t folderInode);
