#pragma once

#include <string>

#include "engine/placing/write_plan.h"

// What a name holds now against what was agreed.
enum class AgreedTargetState {
    Agreed,     // the agreed file, unchanged
    Free,       // nothing at all (not even a link), also where the agreed file was: a new file may
                // take the name while it stays free
    Other,      // something else is really there: a file or link another program put there, or the
                // agreed file changed; it is to be kept as it is
    Unknown,    // the name could not be read (a share that dropped, no access): no one can tell,
                // so the write fails with the system's error
    Elsewhere,  // the way to the name leads into another folder than the one agreed to (a folder
                // on it moved or swapped for a link): whatever is there is no file that appeared
                // meanwhile, and the write fails naming the folder
};

// Where something was agreed the name is read through the user's links, as when they were
// asked; where nothing was, not even a link may be there. The way to it is walked as the plan
// walked it (CheckOutputTarget), and that one walk also tells whether it still leads into the
// folder agreed to. error receives the system's error of Unknown, else 0.
AgreedTargetState CheckAgreedTarget(const std::string& path, const AgreedTarget& agreed,
                                    int* error);

// CheckAgreedTarget for the entry `name` of a folder (AT_FDCWD: a path), links followed when
// asked.
AgreedTargetState CheckAgreedEntry(int folderFd, const char* name, bool followLinks,
                                   const AgreedTarget& agreed, int* error);
