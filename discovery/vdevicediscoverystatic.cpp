#include "vdevicediscoverystatic.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "vdevicecapabilities.h"
#include "vdeviceclassification.h"
#include "vdir.h"
#include "vdiscoverylogging.h"

namespace {

// A node open for the length of one probe.
class ProbedNode {
public:
    explicit ProbedNode(const VString &path)
    {
        const std::string localPath = path.toLocal8Bit();
        do {
            m_fd = ::open(localPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
        } while (m_fd < 0 && errno == EINTR);
    }
    // Closed once and the result ignored: Linux releases the descriptor even
    // when close fails with EINTR, so a second close could hit a descriptor
    // that another open has been given meanwhile.
    ~ProbedNode() { close(); }
    ProbedNode(const ProbedNode &) = delete;
    ProbedNode &operator=(const ProbedNode &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    void close()
    {
        if (m_fd >= 0)
            (void)::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

} // namespace

VDeviceDiscoveryStatic::VDeviceDiscoveryStatic(VDeviceTypes types, VObject *parent)
    : VDeviceDiscovery(parent), m_types(types)
{
    vCDebug(discoveryCategory()) << "static device discovery for type" << deviceTypeFlags(m_types);
}

VStringList VDeviceDiscoveryStatic::scanDevices() const
{
    VStringList matches;
    VDir lister;
    lister.setFilter(VDir::System);
    if (m_types & Device_InputMask)
        scanDirectory(lister, "/dev/input/", matches);
    if (m_types & Device_VideoMask)
        scanDirectory(lister, "/dev/dri/", matches);
    vCDebug(discoveryCategory()) << "Found matching devices" << matches;
    return matches;
}

void VDeviceDiscoveryStatic::scanDirectory(VDir &lister, const VString &path, VStringList &matches) const
{
    lister.setPath(path);
    const VString directory = lister.absolutePath();
    for (const VString &name : lister.entryList()) {
        VString node = directory + "/" + name;
        if (probeDevice(node))
            matches.push_back(std::move(node));
    }
}

bool VDeviceDiscoveryStatic::probeDevice(const VString &path) const
{
    ProbedNode node(path);
    if (!node.isOpen()) {
        vCWarning(VLoggingCategory::defaultCategory()) << "Device discovery cannot open device" << path;
        return false;
    }
    vCDebug(discoveryCategory()) << "doing static device discovery for " << path;

    // Graphics cards are known by name alone.
    if ((m_types & Device_DRM) && path.contains("card"))
        return true;

    const VDeviceCapabilities caps = VDeviceCapabilities::query(node.fd());
    node.close();

    const char *found = classifyDevice(caps, m_types);
    if (!found)
        return false;
    vCDebug(discoveryCategory()) << found << path;
    return true;
}
