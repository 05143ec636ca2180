// A by-name write the named-write check must catch: open through syscall().
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

long OpenThroughSyscall(const char* path) {
    return ::syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_TRUNC);
}
