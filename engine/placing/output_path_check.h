#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "engine/placing/file_identity.h"

// The folder part of a path: "/" for a name in the root, "." for one in the current folder.
std::string FolderPart(const std::string& file);

// What CheckOutputTarget finds under an output name.
struct OutputTarget {
    // The file a write would replace, where the walk led: from the root, with every ".", "..",
    // repeated slash and link on the way resolved (a relative name from the current folder as the
    // system names it, or, where it cannot, relative to it). What a write replaces, and what a
    // question names, wherever the name as given differs.
    std::string file;
    // The folder that holds the name as given, reached the same way (the name's own link, where
    // it is one, not followed): where a still sequence's files go. "/" for the root.
    std::string folder;
    // A link (the user's or root's) was followed on the way: a folder's, or the named file's
    // own.
    bool throughLink = false;
    // The folder that holds file, as the walk found it; 0 where a folder on the way is missing.
    dev_t folderDevice = 0;
    ino_t folderInode = 0;
    // The regular file the walk found there, from the very look that judged it; none where the
    // name is free.
    std::optional<FileIdentity> existing;
    // A refusal's reason: the system's error, NotRegularFileError or ForeignLinkError
    // (regular_file.h); for ForeignLinkError the link, as reached on the way, and its owner.
    int error = 0;
    std::string link;
    uid_t linkOwner = 0;
};

// 0 when path names a regular file or nothing yet; 101 for anything else: a folder (also any
// name that NamesFolder, EISDIR), a FIFO, a device, a dangling or looping link, a file the user
// may not write, and a link on the way that neither the user nor root owns. Links are followed only
// where the user or root owns them, as the kernel's protected_symlinks does in sticky folders,
// whatever this machine's setting, and in every folder: a link another user put under a name in a
// shared folder would lead the write to whatever file of the user's it names. Only lstat calls are
// made, so a FIFO or device is refused without ever being opened (an open could block or never
// end).
int CheckOutputTarget(const std::string& path, OutputTarget* found = nullptr);
// The way to the names in a folder, judged as CheckOutputTarget judges the way to a file: file
// (and folder) receives the folder, resolved as CheckOutputTarget resolves a file, with the
// folder's identity.
int CheckOutputFolder(const std::string& folder, OutputTarget* found = nullptr);
// CheckOutputTarget for path, the name `name` in a folder that CheckOutputFolder judged
// (`folder`) and that folderFd is a descriptor of: the same verdict with far fewer looks, for
// the many names of a still sequence. A name that is a link is walked whole.
int CheckOutputName(const std::string& path, int folderFd, const char* name,
                    const OutputTarget& folder, OutputTarget* found = nullptr);
// The file that path, the name `name` in that folder, names with the folder's links resolved.
std::string FileInWalkedFolder(const std::string& path, const char* name,
                               const OutputTarget& folder);
// Whether a path names a folder by its form alone, whatever stands there, as the system takes
// it: it ends in a slash, "." or "..". No file is written under such a name (EISDIR): the check
// refuses it, and so does a render whose files take other names than the one given (a still
// sequence's), before it begins.
bool NamesFolder(std::string_view path);
// Records a refusal of CheckOutputTarget as the file failure: the path and the system's
// reason, or the link another user owns and its owner.
void RecordOutputRefusal(const std::string& path, const OutputTarget& found);
// Whether a folder opened (by its name) to make the new file in is the very folder the check
// walked to: another user may put a link in a folder's place between the check and the open,
// or, before the file is put in place, move the folder away. Otherwise records the failure, with
// the link and its owner where a look again finds one, else as FolderSwappedError.
bool OpenedTheWalkedFolder(const std::string& path, int folderFd, const OutputTarget& checked);
