#pragma once

// The error to tell for a write to an open file that failed with `error`: where the file system
// it is on has no room left for this user, that it is full (ENOSPC), whatever its driver said: a
// full FAT stick served by fusefat answers EPERM, a network share EIO, and either reads as
// something else than what happened. Asked of the open handle (`fd`, the file's or its folder's),
// never of a name.
int FailedWriteError(int fd, int error);
