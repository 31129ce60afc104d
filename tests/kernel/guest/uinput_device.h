#pragma once
// UinputDevice: a virtual input device made through /dev/uinput.
//
// The device lives while the object does (or until destroy()); its event
// node is found through sysfs and waited for, since devtmpfs makes it after
// UI_DEV_CREATE returns. Records written here enter the kernel as if the
// hardware sent them; what clients write to the event node (LED records)
// comes back on the uinput descriptor and is read by takeOutputRecords().

#include <linux/input.h>

#include <memory>
#include <string>
#include <vector>

#include "device_description.h"
#include "vfd.h"

class CaseReport;

class UinputDevice {
public:
    // Nothing (with the reason in the report) when the device cannot be made.
    static std::unique_ptr<UinputDevice> create(const DeviceDescription &description, CaseReport &report);
    ~UinputDevice();
    UinputDevice(const UinputDevice &) = delete;
    UinputDevice &operator=(const UinputDevice &) = delete;

    // "/dev/input/eventN".
    const std::string &node() const { return m_node; }

    void emit(int type, int code, int value);
    void sync() { emit(EV_SYN, SYN_REPORT, 0); }
    // One key record with its SYN_REPORT, as a keyboard sends it.
    void key(int code, int value);
    // A key record led by its MSC_SCAN and followed by SYN_REPORT, as a USB
    // keyboard sends it (the description needs scanCodes).
    void scannedKey(int code, int value);
    // Press and release, each with its SYN_REPORT.
    void tap(int code);

    // Records that reached the device from its clients since the last call
    // (EV_LED, and EV_SYN or EV_UINPUT if any).
    std::vector<input_event> takeOutputRecords();

    // UI_DEV_DESTROY: the node goes away, the object stays.
    void destroy();

private:
    UinputDevice() = default;

    VFd m_fd;
    std::string m_node;
    bool m_created = false;
};
