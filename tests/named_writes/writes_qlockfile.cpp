// A by-name write the named-write check must catch: QLockFile, which makes and writes its file
// by its name.
#include <QLockFile>

bool LockByName(const QString& name) {
    QLockFile lock(name);
    return lock.tryLock();
}
