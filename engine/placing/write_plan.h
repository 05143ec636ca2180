#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "engine/placing/file_identity.h"
#include "engine/placing/output_path_check.h"
#include "engine/placing/planned_file.h"

// Plans of what a save or render to a name will replace (planned_file.h), each from one walk of
// its path, and what a write is then held to.

// The plan of `path` from a walk of it (CheckOutputTarget or CheckOutputName).
PlannedFile PlannedFrom(std::string path, const OutputTarget& walked);
// A plan of a name the write refuses, whose refusal was recorded already; and one whose refusal
// a walk found, recorded here (RecordOutputRefusal).
PlannedFile RefusedPlan(std::string path);
PlannedFile RefusedPlan(std::string path, const OutputTarget& walked);
// Walks `path` once and plans it.
PlannedFile PlanFile(const std::string& path);

// What the user agreed a write may replace: the regular file under the name when they were
// asked (or when the write began, where no one asked), or nothing there (none); and the folder
// the name was in then, where it was known. A write puts its file there only while the path
// still leads to that folder and the name still holds that file (or, where nothing was there,
// nothing).
struct AgreedTarget {
    std::optional<FileIdentity> file;
    dev_t folderDevice = 0;
    ino_t folderInode = 0;
    // Where the look found no folder to know it by (one on the way was missing, or the name was
    // refused), the file its walk led to, links resolved: the write is held to that way, so that
    // a folder on it swapped for the user's own link still fails it. Empty: any way will do.
    std::string way;

    AgreedTarget() = default;
    // The file alone, wherever its folder is now.
    AgreedTarget(std::optional<FileIdentity> agreedFile) : file(agreedFile) {}
    explicit AgreedTarget(const PlannedFile& plan)
        : file(plan.found),
          folderDevice(plan.folderDevice),
          folderInode(plan.folderInode),
          way(plan.folderInode == 0 ? plan.file : std::string()) {}

    // Whether a walk that ended in the folder of that identity (or the folder descriptor),
    // leading to `walkedFile`, reached what was agreed to: that folder, where the look knew it,
    // else the same way.
    bool IsAgreedPlace(dev_t device, ino_t inode, const std::string& walkedFile) const;
    bool IsAgreedPlace(int folderFd, const std::string& walkedFile) const;
};
