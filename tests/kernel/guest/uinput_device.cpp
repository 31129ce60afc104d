/*
 * Makes a virtual input device through /dev/uinput and sends events as that device. Creation has a
 * fixed order: capabilities, then the identity and UI_DEV_CREATE, then the wait for the event
 * node. Records go in through emit, on which key, scannedKey and tap build, and what clients send
 * back is read from the same descriptor. The object owns that descriptor, and m_created tells
 * whether there is a device to remove.
 */
#include "uinput_device.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cstring>
#include <thread>

#include "case_report.h"
#include "event_record.h"

namespace {

using namespace std::chrono_literals;

// Reads errno, so it has to be called before anything else can change it.
std::string errorText(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// "/sys/class/input/inputN/eventM" gives the node name eventM.
std::string eventNodeOf(const std::string &sysname)
{
    std::string dir = "/sys/class/input/" + sysname;
    DIR *listing = opendir(dir.c_str());
    if (!listing)
        return {};
    std::string node;
    while (dirent *entry = readdir(listing)) {
        // The directory can also hold the nodes of other handlers, such as mouseN, so the prefix
        // decides.
        if (std::strncmp(entry->d_name, "event", 5) == 0) {
            node = std::string("/dev/input/") + entry->d_name;
            break;
        }
    }
    closedir(listing);
    return node;
}

} // namespace

std::unique_ptr<UinputDevice> UinputDevice::create(const DeviceDescription &description, CaseReport &report)
{
    // make_unique cannot reach the private constructor. On the early returns below this pointer
    // closes the descriptor.
    std::unique_ptr<UinputDevice> device(new UinputDevice);
    device->m_fd = VFd(vOpenRetrying("/dev/uinput", O_RDWR | O_NONBLOCK | O_CLOEXEC));
    int fd = device->m_fd.get();
    if (fd < 0) {
        report.fail(errorText("open /dev/uinput"));
        return nullptr;
    }

    // Once ok is false the && chains issue no further ioctl, so errno still belongs to the first
    // failure when it is reported. Capabilities have to be set before UI_DEV_CREATE.
    bool ok = ioctl(fd, UI_SET_EVBIT, EV_KEY) == 0 && ioctl(fd, UI_SET_EVBIT, EV_SYN) == 0;
    for (int code : description.keys)
        ok = ok && ioctl(fd, UI_SET_KEYBIT, code) == 0;
    if (!description.leds.empty())
        ok = ok && ioctl(fd, UI_SET_EVBIT, EV_LED) == 0;
    for (int code : description.leds)
        ok = ok && ioctl(fd, UI_SET_LEDBIT, code) == 0;
    if (!description.relAxes.empty())
        ok = ok && ioctl(fd, UI_SET_EVBIT, EV_REL) == 0;
    for (int code : description.relAxes)
        ok = ok && ioctl(fd, UI_SET_RELBIT, code) == 0;
    // With EV_REP the kernel itself repeats a held key, sending records with value 2.
    if (description.autorepeat)
        ok = ok && ioctl(fd, UI_SET_EVBIT, EV_REP) == 0;
    if (description.scanCodes)
        ok = ok && ioctl(fd, UI_SET_EVBIT, EV_MSC) == 0 && ioctl(fd, UI_SET_MSCBIT, MSC_SCAN) == 0;
    if (!ok) {
        report.fail(errorText("uinput capability set-up"));
        return nullptr;
    }

    uinput_setup setup{};
    setup.id.bustype = BUS_VIRTUAL;
    setup.id.vendor = 0x1d6b;
    setup.id.product = 0x0104;
    // The structure starts zeroed and the last byte is never written, so an overlong name is cut
    // but still terminated.
    std::strncpy(setup.name, description.name.c_str(), UINPUT_MAX_NAME_SIZE - 1);
    if (ioctl(fd, UI_DEV_SETUP, &setup) < 0 || ioctl(fd, UI_DEV_CREATE) < 0) {
        report.fail(errorText("uinput device creation"));
        return nullptr;
    }
    // From here on the destructor has a device to remove, on the failing returns below as well.
    device->m_created = true;

    char sysname[64] = {};
    if (ioctl(fd, UI_GET_SYSNAME(sizeof sysname), sysname) < 0) {
        report.fail(errorText("UI_GET_SYSNAME"));
        return nullptr;
    }
    // 200 tries 10 ms apart give the node about two seconds. The sysfs entry can be there before
    // the /dev node, so both are checked, and S_ISCHR turns away anything but a character device.
    for (int attempt = 0; attempt < 200; ++attempt) {
        device->m_node = eventNodeOf(sysname);
        struct stat st {};
        if (!device->m_node.empty() && stat(device->m_node.c_str(), &st) == 0 && S_ISCHR(st.st_mode))
            return device;
        std::this_thread::sleep_for(10ms);
    }
    report.fail("no event node appeared for " + description.name + " (" + sysname + ")");
    return nullptr;
}

UinputDevice::~UinputDevice()
{
    destroy();
}

void UinputDevice::emit(int type, int code, int value)
{
    writeEventRecord(m_fd.get(), type, code, value);
}

void UinputDevice::key(int code, int value)
{
    emit(EV_KEY, code, value);
    sync();
}

void UinputDevice::scannedKey(int code, int value)
{
    // A USB keyboard's scan code is the key's HID usage; any value serves here.
    emit(EV_MSC, MSC_SCAN, 0x70000 + code);
    // The scan code has no SYN_REPORT of its own; the one sent by key() closes both records as a
    // single event.
    key(code, value);
}

void UinputDevice::tap(int code)
{
    key(code, 1);
    key(code, 0);
}

std::vector<input_event> UinputDevice::takeOutputRecords()
{
    std::vector<input_event> records;
    input_event record{};
    // The descriptor was opened with O_NONBLOCK, so read fails once nothing is queued and the loop
    // ends; a blocking one would hang here.
    while (::read(m_fd.get(), &record, sizeof record) == sizeof record)
        records.push_back(record);
    return records;
}

void UinputDevice::destroy()
{
    // Clearing the flag makes a second call do nothing, so an explicit destroy() and the later
    // destructor remove the device once.
    if (m_created) {
        ioctl(m_fd.get(), UI_DEV_DESTROY);
        m_created = false;
    }
}
