#pragma once

#include <QString>

// The folder one copy of the program renders its sharing files into: "tavrolin-render-" and six
// random letters or digits in the system's temporary folder, open to the user only. The copy
// that made it holds it locked (flock) for as long as it keeps it, and the lock goes with the
// copy, however it ends; so a folder of that name that nobody holds was left by a copy that was
// killed before it could remove it.
class PrivateRenderFolder {
public:
    // Makes and locks a new folder in `parent`; path() is empty when it cannot be made.
    explicit PrivateRenderFolder(const QString& parent);
    // Removes the folder with everything in it.
    ~PrivateRenderFolder();
    PrivateRenderFolder(const PrivateRenderFolder&) = delete;
    PrivateRenderFolder& operator=(const PrivateRenderFolder&) = delete;

    QString path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};

// Removes, with everything in them, the render folders in `parent` that belong to this user,
// that no running copy holds, and that nothing has changed for a while (a folder only just made
// is not locked yet). Anything else of that name (a link, a file, another user's) stays.
void RemoveStaleRenderFolders(const QString& parent);
