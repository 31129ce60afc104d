#pragma once
// VDeviceDiscoveryHotplug: the static discovery's scan, then a watch on
// /dev/input/ for nodes that come and go.
//
// The watch is inotify, read on the event loop through a notifier: no
// threads, no timers, and nothing of udev, so it works alike with udev, mdev
// and a bare devtmpfs. A new event* node that passes the probe is reported by
// deviceDetected; a node that goes away is reported by deviceRemoved if it
// was reported before (by a scan or by deviceDetected). The same path coming
// back is a new node and is reported again.
//
// udev sets a node's owner and mode only after the kernel has made it, so a
// new node that cannot be opened for want of permission (EACCES, EPERM) is
// probed again whenever its attributes change, and warned about once if it
// still cannot be opened then. A node that cannot be opened for want of
// descriptors (EMFILE, ENFILE) is warned about once, with the reason, and
// probed again whenever a node is reported removed, once its receivers have
// let go of it. The receiver of deviceDetected that cannot open a node for
// either reason says so (deviceNotTaken), and the node waits as if its probe
// had failed. A reported node whose attributes change is reported by
// attributesChanged (a node that may be read and not written may become
// writable). While /dev/input/ does not exist (no input
// device yet at boot, or the directory removed), /dev is watched for its
// creation. When the kernel's event queue overflows, the nodes are scanned
// again and compared with those reported: each one gone or replaced is
// reported removed, each new one detected.
//
// Graphics cards (/dev/dri/) are listed by scans but not watched.

#include <sys/types.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "vdevicediscovery.h"
#include "vfd.h"

class VSocketNotifier;
struct inotify_event;

class VDeviceDiscoveryHotplug : public VDeviceDiscovery {
    V_OBJECT(VDeviceDiscoveryHotplug, VDeviceDiscovery)

public:
    // Sets the watch up before any scan, so that no node made in between is missed.
    VDeviceDiscoveryHotplug(VDeviceTypes types, VObject *parent);
    ~VDeviceDiscoveryHotplug() override;

    // As the static discovery's scan; every match counts as reported.
    VStringList scanDevices() const override;

    VDeviceTypes types() const { return m_types; }
    // False when no watch could be set up: the discovery then only scans.
    bool isWatching() const { return m_notifier != nullptr; }

    // From a receiver of deviceDetected that could not open path (error: its
    // errno), having warned about it: for want of permission or of descriptors
    // the node is no longer counted as reported, and is probed again as
    // above. Other errors change nothing.
    void deviceNotTaken(const VString &path, int error);

    // A reported node changed in owner, mode or times (argument: its path).
    VSignal<VString> attributesChanged;

private:
    // Which node a path named when it was reported: a node made anew under the
    // same path (a replug) has another inode.
    struct NodeIdentity {
        ino_t inode = 0;
        dev_t device = 0;
        friend bool operator==(const NodeIdentity &, const NodeIdentity &) = default;
    };
    // A node that could not be opened, while it is there.
    struct Unopenable {
        enum Wait { ForNothing, ForAccess, ForDescriptors };
        Wait waits = ForNothing;  // probed again when its attributes change, or when a node goes
        bool warned = false;
    };
    enum class Occasion { Scan, Appeared, AttributesChanged, DescriptorsFreed };

    void readEvents();
    void handleEvent(const inotify_event &event);
    void handleInputEntry(uint32_t mask, const VString &path);
    // Watches /dev/input/, or /dev while it does not exist; true when /dev/input/ is watched.
    bool watchInputDirectory();
    void inputDirectoryGone();
    // Scans, then reports what differs from what was reported.
    void reconcile();

    void nodeAppeared(const VString &path);
    void nodeAttributesChanged(const VString &path);
    void nodeGone(const VString &path);
    // Probes path and writes what it found; true for a match.
    bool probeNode(const VString &path, Occasion occasion) const;
    void noteUnopenable(const VString &path, int error, Occasion occasion) const;
    // The matches of a scan in its order, with the node each path names.
    std::vector<std::pair<VString, NodeIdentity>> scanNodes() const;
    static bool identify(const VString &path, NodeIdentity &identity);
    // Emits; false when a receiver destroyed this discovery meanwhile.
    bool report(VSignal<VString> &signal, const VString &path);
    // Reports path removed, then probes the nodes that waited for descriptors.
    bool reportRemoved(const VString &path);
    bool probeNodesWaitingForDescriptors();
    // Takes each path out of those reported and reports it removed, in order;
    // false when a receiver destroyed this discovery meanwhile.
    bool reportGone(const VStringList &gone);

    const VDeviceTypes m_types;
    VFd m_inotify;
    std::unique_ptr<VSocketNotifier> m_notifier;  // goes before the descriptor closes
    int m_inputWatch = -1;  // on /dev/input/
    int m_devWatch = -1;    // on /dev, while /dev/input/ is missing
    bool m_watchWarned = false;
    // Reported and not yet reported gone. Scans are const and add to both maps.
    mutable std::map<VString, NodeIdentity> m_reported;
    mutable std::map<VString, Unopenable> m_unopenable;
};
