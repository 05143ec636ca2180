#pragma once

// Folders on a file system that a program in user space serves (FUSE: a view of another folder
// such as bindfs, a driver for a stick or a phone, a network folder a desktop mounts). Such a
// server carries out every call by the file's name, also one the program makes on a file it holds
// open (a change of its permissions, owner, ACL or attributes): where another user may change the
// names in the folder (on the disk behind a view, too, whatever the view shows of the folder),
// such a call may reach whatever file or link they put under the name meanwhile.

// Whether the folder (a descriptor of it; O_PATH will do) is on such a file system.
bool IsServedFolder(int folderFd);

// Whether the program that serves the folder's file system has ended (it was killed, or crashed):
// the kernel then answers every call there ENOTCONN, or ECONNABORTED for one under way.
bool ServerHasEnded(int folderFd);
