/*
 * Turns inotify events and directory scans into detected and removed signals, using two maps as
 * shared state: the nodes already reported, with the identity each had, and the nodes that could
 * not be opened. Events flow from readEvents through handleEvent to a handler for one entry, or to
 * a full comparison by reconcile when single events cannot be relied on. Both ways end in report,
 * whose receivers may destroy the object, so a false result is passed up and the callers return
 * without touching a member. A path is recorded as reported before its signal is emitted, because
 * a receiver may take the record back through deviceNotTaken.
 */
#include "vdevicediscoveryhotplug.h"

#include <sys/inotify.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "vdeviceprobe.h"
#include "vdiscoverylogging.h"
#include "vsocketnotifier.h"

namespace {

constexpr const char *DevDirectory = "/dev";
constexpr const char *InputDirectory = "/dev/input";
// Names such as event3 pass this prefix; other entries of the directory are ignored by the watch.
constexpr const char *NodePrefix = "event";

// Entries made, removed, renamed in or out, or changed in owner or mode, and
// the directory itself going away.
constexpr uint32_t InputDirectoryEvents =
    IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Entries made in /dev, for input/ among them.
constexpr uint32_t DevDirectoryEvents = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;

// These errors can clear when the owner or mode changes, which IN_ATTRIB announces, so they are
// kept apart from errors that no event would clear.
bool isPermissionError(int error)
{
    return error == EACCES || error == EPERM;
}

} // namespace

VDeviceDiscoveryHotplug::VDeviceDiscoveryHotplug(VDeviceTypes types, VObject *parent)
    : VDeviceDiscovery(parent), m_types(types), m_inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    vCDebug(discoveryCategory()) << "hotplug device discovery for type" << deviceTypeFlags(m_types);
    if (!m_inotify.isValid()) {
        vErrnoWarning(errno, "Device discovery cannot watch for devices plugged in or out");
        return;
    }
    // A false result from watchInputDirectory is still usable when m_devWatch is set, since the
    // creation of the input directory will then be seen. For types without an input flag the test
    // stops before any watch is added, and closing the descriptor leaves m_notifier null, which
    // isWatching relies on.
    if (!(m_types & Device_InputMask) || (!watchInputDirectory() && m_devWatch < 0)) {
        m_inotify.reset();
        return;
    }
    m_notifier = std::make_unique<VSocketNotifier>(m_inotify.get(), VSocketNotifier::Read);
    m_notifier->activated.connect(this, &VDeviceDiscoveryHotplug::readEvents);
}

VDeviceDiscoveryHotplug::~VDeviceDiscoveryHotplug() = default;

// Although const, this fills m_reported, so a node returned here is not announced again by a
// creation event still in the queue. It adds or refreshes entries and removes none; removals are
// left to the events and to reconcile.
VStringList VDeviceDiscoveryHotplug::scanDevices() const
{
    VStringList matches;
    for (auto &[path, identity] : scanNodes()) {
        m_reported[path] = identity;
        matches.push_back(path);
    }
    vCDebug(discoveryCategory()) << "Found matching devices" << matches;
    return matches;
}

std::vector<std::pair<VString, VDeviceDiscoveryHotplug::NodeIdentity>> VDeviceDiscoveryHotplug::scanNodes() const
{
    std::vector<std::pair<VString, NodeIdentity>> matches;
    forEachDeviceNode(m_types, [&](const VString &node) {
        NodeIdentity identity;
        if (probeNode(node, Occasion::Scan) && identify(node, identity))
            matches.emplace_back(node, identity);
    });
    return matches;
}

// The loop runs at most twice. With the directory missing, round one adds the /dev watch and round
// two tries again; if it is still missing, m_devWatch is already set and the result is false.
bool VDeviceDiscoveryHotplug::watchInputDirectory()
{
    // While the directory is missing, /dev is watched first and the directory
    // tried once more, so that one made in between is not missed.
    for (;;) {
        const int watch = ::inotify_add_watch(m_inotify.get(), InputDirectory, InputDirectoryEvents);
        if (watch >= 0) {
            m_inputWatch = watch;
            // Once the directory itself is watched, entries made in /dev no longer matter. Events
            // of the old watch that are still queued are dropped by handleEvent, because
            // m_devWatch no longer matches them.
            if (m_devWatch >= 0)
                ::inotify_rm_watch(m_inotify.get(), m_devWatch);
            m_devWatch = -1;
            return true;
        }
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR) {
            if (!std::exchange(m_watchWarned, true))
                vErrnoWarning(error, "Device discovery cannot watch %s", InputDirectory);
            return false;
        }
        if (m_devWatch >= 0)
            return false;
        m_devWatch = ::inotify_add_watch(m_inotify.get(), DevDirectory, DevDirectoryEvents);
        if (m_devWatch < 0) {
            if (!std::exchange(m_watchWarned, true))
                vErrnoWarning(errno, "Device discovery cannot watch %s for %s", DevDirectory, InputDirectory);
            return false;
        }
        vCDebug(discoveryCategory()) << "hotplug device discovery waits for" << VString(InputDirectory);
    }
}

void VDeviceDiscoveryHotplug::readEvents()
{
    // Whole events only, each at most a header and a name of NAME_MAX bytes.
    alignas(inotify_event) char buffer[4096];
    ssize_t length;
    do {
        length = ::read(m_inotify.get(), buffer, sizeof buffer);
    } while (length < 0 && errno == EINTR);
    if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    // A read of 0 bytes sets no errno, so EIO stands in for it in the warning.
    if (length <= 0) {
        vErrnoWarning(length < 0 ? errno : EIO,
                      "Device discovery cannot read its watch; devices plugged in or out are not seen any more");
        // A descriptor that keeps failing stays readable: watching it would spin the loop.
        m_notifier->setEnabled(false);
        return;
    }
    // The level-triggered notifier reports what is left at the next dispatch.
    VPointer<VDeviceDiscoveryHotplug> alive(this);
    for (ssize_t at = 0; at < length;) {
        const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
        // The len field counts the name with its padding, so a 16-byte header with len 16 advances
        // by 32. The step is taken before the event is handled, and the buffer is on the stack, so
        // only the alive check stands between a destroyed object and the next round.
        at += ssize_t(sizeof(inotify_event) + event->len);
        handleEvent(*event);
        if (alive.isNull())
            return;
    }
}

void VDeviceDiscoveryHotplug::handleEvent(const inotify_event &event)
{
    // This has to come before the watch comparisons: an overflow event carries wd -1 and belongs
    // to no watch.
    if (event.mask & IN_Q_OVERFLOW) {
        vCDebug(discoveryCategory()) << "hotplug device discovery missed events, scanning again";
        reconcile();
        return;
    }
    const VString name = event.len ? VString::fromLocal8Bit(event.name) : VString();
    if (m_devWatch >= 0 && event.wd == m_devWatch) {
        // The directory may have gained nodes before its watch was in place, and those give no
        // event, so a comparison by scan follows.
        if (name == "input" && watchInputDirectory())
            reconcile();
        return;
    }
    // Removing a watch leaves its queued events and a final IN_IGNORED behind; they carry the old
    // number and end here.
    if (m_inputWatch < 0 || event.wd != m_inputWatch)
        return;
    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
        // A directory moved away would still be watched where it went.
        if (event.mask & IN_MOVE_SELF)
            ::inotify_rm_watch(m_inotify.get(), m_inputWatch);
        // Cleared before the call, since inputDirectoryGone may store a new watch here or a
        // receiver may destroy the object.
        m_inputWatch = -1;
        inputDirectoryGone();
        return;
    }
    if ((event.mask & IN_ISDIR) || !name.startsWith(NodePrefix))
        return;
    handleInputEntry(event.mask, VString(InputDirectory) + "/" + name);
}

// A rename inside the directory arrives as two events, IN_MOVED_FROM with the old name and
// IN_MOVED_TO with the new one, so it is handled as a removal and an appearance.
void VDeviceDiscoveryHotplug::handleInputEntry(uint32_t mask, const VString &path)
{
    if (mask & (IN_DELETE | IN_MOVED_FROM))
        nodeGone(path);
    else if (mask & (IN_CREATE | IN_MOVED_TO))
        nodeAppeared(path);
    else if (mask & IN_ATTRIB)
        nodeAttributesChanged(path);
}

void VDeviceDiscoveryHotplug::inputDirectoryGone()
{
    vCDebug(discoveryCategory()) << "hotplug device discovery lost" << VString(InputDirectory);
    // The removals of its nodes have usually been reported one by one already.
    const VString prefix = VString(InputDirectory) + "/";
    // The paths are collected first because reporting erases from m_reported. The prefix keeps
    // nodes outside the input directory, which scans may have recorded, from being reported gone.
    VStringList gone;
    for (const auto &[path, identity] : m_reported)
        if (path.startsWith(prefix))
            gone.push_back(path);
    std::erase_if(m_unopenable, [&](const auto &entry) { return entry.first.startsWith(prefix); });
    if (!reportGone(gone))
        return;
    if (watchInputDirectory())
        reconcile();
}

// With event3 (inode 100) and event4 reported, a scan that finds event3 (inode 205) and event5
// reports event3 and event4 removed, then event3 and event5 detected. Removals go first so that
// receivers drop the old node before they meet a new one under the same path.
void VDeviceDiscoveryHotplug::reconcile()
{
    const auto present = scanNodes();
    const std::map<VString, NodeIdentity> now(present.begin(), present.end());
    VStringList gone;
    for (const auto &[path, identity] : m_reported) {
        const auto still = now.find(path);
        if (still == now.end() || !(still->second == identity))
            gone.push_back(path);
    }
    std::erase_if(m_unopenable, [](const auto &entry) {
        struct stat status;
        return ::lstat(entry.first.toLocal8Bit().c_str(), &status) != 0;
    });
    if (!reportGone(gone))
        return;
    for (const auto &[path, identity] : present) {
        // Reporting the removals may already have detected this node, through the probe of those
        // waiting for descriptors or a receiver's own scan.
        if (m_reported.count(path))
            continue;
        m_reported[path] = identity;
        if (!report(deviceDetected, path))
            return;
    }
}

void VDeviceDiscoveryHotplug::nodeAppeared(const VString &path)
{
    NodeIdentity identity;
    if (!identify(path, identity))
        return;  // gone again already; its removal follows
    if (const auto known = m_reported.find(path); known != m_reported.end()) {
        if (known->second == identity)
            return;  // a scan has seen it since it was made
        // Another identity under a known path means the node was replaced, so the old one is
        // reported removed before the new one is probed.
        m_reported.erase(known);
        if (!reportRemoved(path))
            return;
    }
    // A record left by an earlier node of this path would carry its warned flag over and silence
    // the warning for the new one.
    m_unopenable.erase(path);
    if (!probeNode(path, Occasion::Appeared))
        return;
    m_reported[path] = identity;
    report(deviceDetected, path);
}

void VDeviceDiscoveryHotplug::nodeAttributesChanged(const VString &path)
{
    // Only nodes reported or waiting for access are looked at: every change of
    // mode or owner of any node in the folder comes here.
    NodeIdentity identity;
    // A reported path that now names another node is left to its creation and removal events.
    if (const auto known = m_reported.find(path); known != m_reported.end()) {
        if (identify(path, identity) && known->second == identity)
            report(attributesChanged, path);
        return;
    }
    const auto waiting = m_unopenable.find(path);
    if (waiting == m_unopenable.end() || waiting->second.waits != Unopenable::ForAccess || !identify(path, identity))
        return;
    if (!probeNode(path, Occasion::AttributesChanged))
        return;
    m_reported[path] = identity;
    report(deviceDetected, path);
}

void VDeviceDiscoveryHotplug::nodeGone(const VString &path)
{
    m_unopenable.erase(path);
    if (m_reported.erase(path))
        reportRemoved(path);
}

// Meant to work from inside the deviceDetected signal: the caller has already recorded the path,
// and erasing it here lets a later successful probe detect it again. No removal is signalled. The
// warned flag is set because the receiver has given the warning itself.
void VDeviceDiscoveryHotplug::deviceNotTaken(const VString &path, int error)
{
    const bool permission = isPermissionError(error);
    if (!permission && !isDescriptorShortage(error))
        return;
    m_reported.erase(path);
    Unopenable &node = m_unopenable[path];
    node.waits = permission ? Unopenable::ForAccess : Unopenable::ForDescriptors;
    node.warned = true;
}

bool VDeviceDiscoveryHotplug::probeNodesWaitingForDescriptors()
{
    // The paths are copied because probes and receivers change m_unopenable during the loop; each
    // one is looked up again before its turn for the same reason.
    VStringList waiting;
    for (const auto &[path, node] : m_unopenable)
        if (node.waits == Unopenable::ForDescriptors)
            waiting.push_back(path);
    for (const VString &path : waiting) {
        NodeIdentity identity;
        const auto still = m_unopenable.find(path);
        if (still == m_unopenable.end() || still->second.waits != Unopenable::ForDescriptors ||
            !identify(path, identity))
            continue;
        // A failed probe has two meanings: the node still waits for descriptors, which ends the
        // round, or it opened without matching or failed otherwise, and the next one is tried.
        if (!probeNode(path, Occasion::DescriptorsFreed)) {
            // Still short of them: the nodes after it would be too.
            if (const auto again = m_unopenable.find(path);
                again != m_unopenable.end() && again->second.waits == Unopenable::ForDescriptors)
                return true;
            continue;
        }
        m_reported[path] = identity;
        if (!report(deviceDetected, path))
            return false;
    }
    return true;
}

bool VDeviceDiscoveryHotplug::probeNode(const VString &path, Occasion occasion) const
{
    const VDeviceProbe probe = probeDeviceNode(path, m_types);
    if (probe.result == VDeviceProbe::CannotOpen) {
        noteUnopenable(path, probe.openError, occasion);
        return false;
    }
    // An open that succeeds ends the wait even when the device does not match, and forgets that a
    // warning was given.
    m_unopenable.erase(path);
    vCDebug(discoveryCategory()) << "doing hotplug device discovery for " << path;
    if (probe.found)
        vCDebug(discoveryCategory()) << probe.found << path;
    return probe.result == VDeviceProbe::Matches;
}

void VDeviceDiscoveryHotplug::noteUnopenable(const VString &path, int error, Occasion occasion) const
{
    if (error == ENOENT && occasion != Occasion::Scan)
        return;  // gone again already; its removal follows
    // An existing entry keeps its warned flag while its wait is updated. A new node refused with
    // EACCES is thus logged for debugging only, warned about if refused again after an attribute
    // change, and silent from then on.
    Unopenable &node = m_unopenable[path];
    node.waits = isPermissionError(error)      ? Unopenable::ForAccess
                 : isDescriptorShortage(error) ? Unopenable::ForDescriptors
                                               : Unopenable::ForNothing;
    if (node.warned)
        return;
    if (node.waits == Unopenable::ForDescriptors) {
        node.warned = true;
        const std::string rest =
            std::string("(") + std::strerror(error) + "); probing it again when a device is removed";
        vCWarning(VLoggingCategory::defaultCategory()) << "Device discovery cannot open device" << path << rest.c_str();
        return;
    }
    const bool waitsForAccess = node.waits == Unopenable::ForAccess;
    if (occasion == Occasion::Appeared && waitsForAccess) {
        // udev may not have set its owner and mode yet.
        vCDebug(discoveryCategory()) << "hotplug device discovery waits for access to" << path;
        return;
    }
    node.warned = true;
    if (occasion == Occasion::AttributesChanged && waitsForAccess) {
        const std::string rest =
            std::string("yet (") + std::strerror(error) + "); probing it again when its permissions change";
        vCWarning(VLoggingCategory::defaultCategory()) << "Device discovery cannot open device" << path
                                                       << rest.c_str();
        return;
    }
    vCWarning(VLoggingCategory::defaultCategory()) << "Device discovery cannot open device" << path;
}

bool VDeviceDiscoveryHotplug::identify(const VString &path, NodeIdentity &identity)
{
    struct stat status;
    if (::stat(path.toLocal8Bit().c_str(), &status) != 0)
        return false;
    identity = {status.st_ino, status.st_rdev};
    return true;
}

// The list must not live inside this object, since it is still being walked when a receiver may
// destroy the discovery.
bool VDeviceDiscoveryHotplug::reportGone(const VStringList &gone)
{
    for (const VString &path : gone) {
        m_reported.erase(path);
        if (!reportRemoved(path))
            return false;
    }
    return true;
}

bool VDeviceDiscoveryHotplug::reportRemoved(const VString &path)
{
    // Its receivers have let go of the node once the signal returns: a node
    // short of a descriptor may have one now.
    return report(deviceRemoved, path) && probeNodesWaitingForDescriptors();
}

// The signal is a member of this object, so after a false result neither it nor any other member
// may be used.
bool VDeviceDiscoveryHotplug::report(VSignal<VString> &signal, const VString &path)
{
    VPointer<VDeviceDiscoveryHotplug> alive(this);
    signal.emit(path);
    return !alive.isNull();
}
