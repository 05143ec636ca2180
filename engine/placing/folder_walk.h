#pragma once

#include <functional>

// Hands `visit` the name of every entry of the folder (a descriptor of it; O_PATH will do) but
// "." and ".."; it may remove the entry. False when the folder cannot be listed.
bool WalkFolder(int folderFd, const std::function<void(const char* name)>& visit);

// Removes what the folder holds, the folders in it with their contents, never following a link
// out of it.
void RemoveFolderContents(int folderFd);
