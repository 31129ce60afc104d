#pragma once
// What this process holds open, read from /proc/self/fd.
//
// The emulation cannot tell: umockdev reports opens but no closes, and its
// own thread opens and closes descriptors at any time, so totals say nothing
// either. A descriptor counts for a path when it is open on the same file
// (device and inode), however the path reached it: through the emulated
// /dev, a link, or the pty behind an emulated node.

#include <string>

// How many descriptors are open on the file at path; 0 when path names nothing.
int descriptorsOpenOn(const std::string &path);
// What fd is open on (its link in /proc/self/fd); empty when it is not open.
std::string descriptorTarget(int fd);
// Whether fd names an open descriptor.
bool isOpenDescriptor(int fd);
