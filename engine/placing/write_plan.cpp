/*
 * Turns one walk of an output path into a PlannedFile, or into a refused plan when the walk's
 * check fails, recording that refusal first. AgreedTarget then judges whether a later walk reached
 * the place the plan looked at: by the folder's device and inode when the look knew them, else by
 * the resolved file the walk led to.
 */
#include "engine/placing/write_plan.h"

#include <sys/stat.h>

#include <utility>

#include "engine/core/engine_result.h"
#include "engine/placing/fresh_look.h"

PlannedFile PlannedFrom(std::string path, const OutputTarget& walked) {
    PlannedFile plan;
    plan.path = std::move(path);
    plan.found = walked.existing;
    // A walk that names no file leaves the plan's file as the path given.
    plan.file = walked.file.empty() ? plan.path : walked.file;
    plan.folder = walked.folder;
    plan.throughLink = walked.throughLink;
    plan.folderDevice = walked.folderDevice;
    plan.folderInode = walked.folderInode;
    return plan;
}

PlannedFile RefusedPlan(std::string path, const OutputTarget& walked) {
    RecordOutputRefusal(path, walked);
    return RefusedPlan(std::move(path));
}

PlannedFile RefusedPlan(std::string path) {
    PlannedFile plan;
    plan.path = std::move(path);
    plan.file = plan.path;
    plan.refused = true;
    return plan;
}

PlannedFile PlanFile(const std::string& path) {
    OutputTarget walked;
    if (CheckOutputTarget(path, &walked) != Ok) return RefusedPlan(path, walked);
    return PlannedFrom(path, walked);
}

bool AgreedTarget::IsAgreedPlace(dev_t device, ino_t inode, const std::string& walkedFile) const {
    // A zero inode means the look knew no folder: the walk must lead to the same resolved file,
    // unless no way was kept, when any walk passes.
    if (folderInode == 0) return way.empty() || walkedFile == way;
    return device == folderDevice && inode == folderInode;
}

bool AgreedTarget::IsAgreedPlace(int folderFd, const std::string& walkedFile) const {
    if (folderInode == 0) return IsAgreedPlace(0, 0, walkedFile);
    // A descriptor that cannot be looked at fails the check.
    struct stat folder {};
    return LookAtOpenFile(folderFd, &folder) == 0 &&
           IsAgreedPlace(folder.st_dev, folder.st_ino, walkedFile);
}
