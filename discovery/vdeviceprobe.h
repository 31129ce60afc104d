#pragma once
// The probe of one device node, shared by the discoveries: whether the node
// is of a wanted type, by name (graphics cards) or by the capability bits its
// evdev interface reports, and the listing of the directories probed. Nothing
// here logs; each discovery writes its own lines about what it found.

#include <cerrno>
#include <functional>

#include "vdevicediscovery.h"
#include "vstring.h"

struct VDeviceProbe {
    enum Result { Matches, DoesNotMatch, CannotOpen };
    Result result = DoesNotMatch;
    int openError = 0;            // errno of the failed open (CannotOpen)
    const char *found = nullptr;  // the classification's debug text ("Found keyboard at"); null for
                                  // a graphics card taken by name and for a node that does not match
};

// Whether a failed open (its errno) is for want of descriptors, the process's (EMFILE) or the system's (ENFILE).
inline bool isDescriptorShortage(int error)
{
    return error == EMFILE || error == ENFILE;
}

// One open (read-only, non-blocking, close-on-exec), at most three capability
// queries and one close. A graphics card is known by "card" in its path.
VDeviceProbe probeDeviceNode(const VString &path, VDeviceDiscovery::VDeviceTypes types);

// Calls visit with the full path of every special file (device nodes; no
// directories or regular files) of the directories the wanted types live in,
// each listed when its turn comes, in the lister's order: /dev/input/ for
// input types, then /dev/dri/ for graphics cards. A directory that cannot be
// listed gives nothing.
void forEachDeviceNode(VDeviceDiscovery::VDeviceTypes types, const std::function<void(const VString &)> &visit);
