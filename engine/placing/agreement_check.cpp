#include "engine/placing/agreement_check.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "engine/core/engine_result.h"
#include "engine/placing/fresh_look.h"
#include "engine/placing/output_path_check.h"

AgreedTargetState CheckAgreedEntry(int folderFd, const char* name, bool followLinks,
                                   const AgreedTarget& agreed, int* error) {
    *error = 0;
    struct stat info {};
    const int looked = LookAtEntry(folderFd, name, followLinks, &info);
    if (looked == 0)
        return agreed.file && IdentityOf(info) == *agreed.file ? AgreedTargetState::Agreed
                                                               : AgreedTargetState::Other;
    // Anything but "nothing there" leaves the name unknown: only a file that is surely there
    // and another is kept.
    if (looked != ENOENT) {
        *error = looked;
        return AgreedTargetState::Unknown;
    }
    if (!followLinks) return AgreedTargetState::Free;
    // A link that leads nowhere now is there all the same.
    const int linkLooked = LookAtEntry(folderFd, name, false, &info);
    if (linkLooked == 0) return AgreedTargetState::Other;
    if (linkLooked == ENOENT) return AgreedTargetState::Free;
    *error = linkLooked;
    return AgreedTargetState::Unknown;
}

AgreedTargetState CheckAgreedTarget(const std::string& path, const AgreedTarget& agreed,
                                    int* error) {
    OutputTarget walked;
    if (CheckOutputTarget(path, &walked) == Ok) {
        *error = 0;
        // A file of the same name in the folder now on the way is another folder's, not one
        // that appeared in the folder agreed to.
        if (walked.folderInode != 0 &&
            !agreed.IsAgreedPlace(walked.folderDevice, walked.folderInode, walked.file))
            return AgreedTargetState::Elsewhere;
        if (!walked.existing) return AgreedTargetState::Free;
        return agreed.file && *walked.existing == *agreed.file ? AgreedTargetState::Agreed
                                                               : AgreedTargetState::Other;
    }
    // What the walk refuses under the name (another user's link, no regular file) is there
    // all the same: judged by the entry itself.
    return CheckAgreedEntry(AT_FDCWD, path.c_str(), agreed.file.has_value(), agreed, error);
}
