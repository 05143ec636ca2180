#pragma once

#include <string>
#include <string_view>

#include "engine/core/fd_handle.h"

// The folder one copy of the program renders its sharing files into: RenderFolderPrefix and six
// random letters or digits in the given parent folder, open to the user only. It holds the lock
// file RenderFolderLockName, which the copy keeps locked for as long as it keeps the folder and
// which names the parent's tag as the copy reached it (leftover_marks.h): a folder of that name
// without it is not the program's (leftover_sweep.h).
class PrivateRenderFolder {
public:
    // Makes the folder; Path() is empty when it cannot be made.
    explicit PrivateRenderFolder(const std::string& parent);
    // Removes the folder with everything in it.
    ~PrivateRenderFolder();
    PrivateRenderFolder(const PrivateRenderFolder&) = delete;
    PrivateRenderFolder& operator=(const PrivateRenderFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // Made, and still there.
    bool IsInPlace() const;

private:
    std::string m_path;
    FdHandle m_folder;
    FdHandle m_lock;
};

inline constexpr std::string_view RenderFolderPrefix = "tavrolin-render-";
inline constexpr char RenderFolderLockName[] = "tavrolin-render.lock";

// Whether a name has the form of a render folder's name.
bool IsRenderFolderName(std::string_view name);
