#pragma once

// Folders on a file system that a program in user space serves (FUSE: a view of another folder
// such as bindfs, a driver for a stick or a phone, a network folder a desktop mounts). Such a
// server carries out every call by the file's name, also one the program makes on a file it holds
// open (a change of its permissions, owner, ACL or attributes): where another user may change the
// names in the folder (on the disk behind a view, too), such a call may reach whatever file or
// link they put under the name meanwhile.

// Whether the folder (a descriptor of it; O_PATH will do) is on such a file system.
bool IsServedFolder(int folderFd);

// Whether the program that serves the folder's file system has ended (it was killed, or crashed):
// the kernel then answers every call there ENOTCONN, or ECONNABORTED for one under way.
bool ServerHasEnded(int folderFd);

// Whether anyone but the user and root may make, remove or rename entries of the folder, as it
// shows itself now: another user owns it, its group or everyone may write in it, or its ACL lets
// a user or group it names write there; or others may move it, or a folder above it on the same
// file system, away and put one of theirs in its place (the folder above is another user's, its
// group or everyone may write in it, or its ACL lets a user or group write there, short of a
// sticky folder of the user's or root's above one of theirs). A folder whose ACL cannot be read
// counts as one others may write in.
bool OthersMayChangeNamesIn(int folderFd);
