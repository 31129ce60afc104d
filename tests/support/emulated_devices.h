#pragma once
// Emulated event device nodes for tests, described as data (umockdev).
//
// A test process holds one EmulatedTestbed at a time. The testbed adds nodes
// under its /dev by name ("input/event0", "input/event10", "dri/card0",
// "dri/renderD128"); each node is an EmulatedDevice that answers as the
// kernel's evdev driver does for a device of its EmulatedDeviceDescription:
//   - EVIOCGVERSION (EV_VERSION, as every kernel since 2.6 answers);
//   - EVIOCGNAME (ENOENT for a description without a name);
//   - EVIOCGBIT for the event types and for EV_KEY, EV_REL, EV_ABS, EV_MSC,
//     EV_LED (the event types follow from what the description holds),
//     EVIOCGLED, EVIOCGKEY (the keys the test holds down, discarding the key
//     records still queued for the reader as evdev does: records written
//     before an EVIOCGKEY are older than its answer, and their key records
//     are never read), EVIOCGREP /
//     EVIOCSREP (ENOSYS without EV_REP), or ENOTTY for every ioctl when the
//     description says it is no event device;
//   - EVIOCGRAB: one descriptor at a time holds the grab; another one's grab
//     gets EBUSY, and so does the holder's second grab; a release by a
//     descriptor that holds none gets EINVAL; closing the holder lets go;
//   - EV_LED records written to the node switch the device's LEDs at once (for
//     LEDs it has), so a later EVIOCGLED on any descriptor shows them;
//   - writes take whole records (EINVAL for less than one);
//   - unplug(): the releases of held keys can be read, then every read, write
//     and ioctl fails with ENODEV.
// It also
//   - records EVIOCGRAB arguments and answers, EVIOCSREP pairs and every ioctl
//     request, and every record that the code under test writes;
//   - serves reads from what the test writes into the node (through the pty
//     underneath, so poll and epoll see it), whole records or raw bytes;
//   - fails a chosen read or ioctl with a chosen errno, and reports end of
//     file once the test closes its side.
// Not emulated: written EV_LED records coming back to readers with the next
// report, a grab keeping events from other descriptors, the node going away
// by itself (it still opens after unplug(); removeNode() takes it away).
//
// The ioctl, read and write handlers run on umockdev's own thread while the
// code under test blocks in its system call; everything they record is
// guarded by a mutex and complete by the time that call returns.
//
// Link vesk_test_umockdev and register the test with UMOCKDEV (it runs under
// the umockdev preload library and without fortified reads).

#include <linux/input.h>
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a node reports about itself. The event types it reports (EVIOCGBIT(0))
// follow from the fields alone, as for a uinput device, which reports only
// what it sets: EV_SYN always; EV_KEY, EV_REL, EV_ABS, EV_MSC, EV_LED when
// their codes are not empty; EV_REP when autoRepeat. A plain description thus
// has neither EV_MSC nor EV_REP; keyboard() has both, as a USB keyboard does.
struct EmulatedDeviceDescription {
    std::vector<uint16_t> keys;       // EV_KEY codes: keys and buttons (KEY_Q, BTN_MOUSE ...)
    std::vector<uint16_t> relAxes;    // EV_REL codes
    std::vector<uint16_t> absAxes;    // EV_ABS codes
    std::vector<uint16_t> miscCodes;  // EV_MSC codes (MSC_SCAN for a USB device)
    std::vector<uint16_t> leds;       // EV_LED codes the device has
    std::vector<uint16_t> litLeds;    // of leds, those lit when the device appears (EVIOCGLED)
    // EV_REP: EVIOCGREP answers `repeat`, EVIOCSREP changes it; without it both fail with ENOSYS.
    bool autoRepeat = false;
    std::array<int, 2> repeat{250, 33};  // REP_DELAY, REP_PERIOD in ms: the kernel's defaults
    // False: not an event device; every ioctl fails with ENOTTY.
    bool evdev = true;
    std::string name;  // EVIOCGNAME; empty: the device has none

    // A USB keyboard: letters, digits, modifiers, locks, keypad, function keys
    // (KEY_Q among them), MSC_SCAN, EV_REP at 250/33, and the five LEDs of a
    // USB keyboard (Num, Caps, Scroll, Compose, Kana), none lit.
    static EmulatedDeviceDescription keyboard();
    // A node that answers no evdev query (graphics card, tty ...).
    static EmulatedDeviceDescription notEvdev();
};

// One record as the code under test wrote it, or as a test writes it.
struct EmulatedRecord {
    uint16_t type = 0;
    uint16_t code = 0;
    int32_t value = 0;
    timeval time{};  // as written; zero for records built by tests

    friend bool operator==(const EmulatedRecord &a, const EmulatedRecord &b)
    {
        return a.type == b.type && a.code == b.code && a.value == b.value;
    }
};

// 24-byte kernel record with a zero time.
input_event makeInputEvent(uint16_t type, uint16_t code, int32_t value);

class EmulatedTestbed;

class EmulatedDevice {
public:
    ~EmulatedDevice();
    EmulatedDevice(const EmulatedDevice &) = delete;
    EmulatedDevice &operator=(const EmulatedDevice &) = delete;

    // "/dev/input/event0": the path the code under test opens.
    const std::string &path() const { return m_path; }

    // --- What the code under test will read (written into the pty master).
    void writeRecord(uint16_t type, uint16_t code, int32_t value);
    void writeRecords(const std::vector<input_event> &records);
    // Raw bytes, for partial records.
    void writeBytes(const void *data, size_t size);
    // One key record followed by EV_SYN/SYN_REPORT.
    void key(uint16_t code, int32_t value);
    // Records the kernel dropped for a reader that fell behind: the device's
    // key state (EVIOCGKEY) follows them, and the reader gets one
    // EV_SYN/SYN_DROPPED record in their place.
    void dropRecords(const std::vector<input_event> &lost);
    // Closes the test's side: reads then give end of file.
    void closeInput();
    // The device goes away as the kernel reports it: the next read that reaches
    // the node gets the releases of the keys held (pressed through writeRecord,
    // writeRecords or key and not released; in code order, then one
    // EV_SYN/SYN_REPORT of value 1), and every read after it, every write and
    // every ioctl fails with ENODEV. Records still unread are lost. The node
    // stays readable, as a dead event node reports POLLERR|POLLHUP.
    void unplug();
    // The device goes away while the reader is behind: the kernel's queue,
    // releases included, is lost, and every read, write and ioctl fails with ENODEV.
    void unplugLosingQueue();

    // --- How the next reads are answered. Each call queues one step for one
    // read that reaches the node; reads without a queued step go to the pty.
    // The read fails with errnoValue.
    void failNextRead(int errnoValue);
    // The read goes to the pty (to place a later step).
    void passNextRead();
    // The read returns these bytes (at most the length asked for) instead of the
    // pty's; poll does not see them, so queue them behind a read of the pty.
    void serveNextRead(const void *data, size_t size);
    // Every ioctl with this request fails with errnoValue until cleared (0 clears).
    void failIoctl(unsigned long request, int errnoValue);
    // Lights these LEDs and only these, as another client writing them would
    // (throws std::invalid_argument for an LED the device does not have).
    void setLitLeds(const std::vector<uint16_t> &leds);

    // --- What the code under test did (thread-safe snapshots).
    std::vector<EmulatedRecord> writtenRecords() const;  // every record the device took
    size_t writtenByteCount() const;
    void clearWritten();
    bool isLit(uint16_t led) const;                       // the device's LED now
    std::vector<int> grabArguments() const;               // EVIOCGRAB, in call order
    std::vector<int> grabErrors() const;                  // errno of each EVIOCGRAB answer (0: done)
    std::vector<std::array<int, 2>> repeatSettings() const;  // EVIOCSREP, in call order
    std::vector<unsigned long> ioctlRequests() const;     // every ioctl request, in call order
    int ioctlCount(unsigned long request) const;
    int readCount() const;         // reads that reached the node (failed ones included)
    int openCount() const;         // opens so far (umockdev reports no closes)

    // Runs the event loop until done() holds (or timeoutMs passes); returns done().
    static bool waitFor(const std::function<bool()> &done, int timeoutMs = 2000);
    // Runs the event loop until the code under test has written at least count records.
    bool waitForWrittenRecords(size_t count, int timeoutMs = 2000) const;
    // Runs the event loop until at least count reads have reached the node.
    bool waitForReads(int count, int timeoutMs = 2000) const;

    struct State;  // shared with umockdev's thread

private:
    friend class EmulatedTestbed;
    // madeAs: the node umockdev made for the device, when that is not path.
    EmulatedDevice(EmulatedTestbed &testbed, std::string path, const EmulatedDeviceDescription &description,
                   const std::string &madeAs = {});
    // Follows the key state of the records the test writes.
    void noteHeldKeys(const input_event *records, size_t count);
    void reportHangUp();

    EmulatedTestbed &m_testbed;
    std::string m_path;
    int m_master = -1;  // the test's side of the pty, non-blocking
    std::unique_ptr<State> m_state;
    void *m_handler = nullptr;  // UMockdevIoctlBase
};

class EmulatedTestbed {
public:
    EmulatedTestbed();
    ~EmulatedTestbed();
    EmulatedTestbed(const EmulatedTestbed &) = delete;
    EmulatedTestbed &operator=(const EmulatedTestbed &) = delete;

    // Adds the node /dev/<name> ("input/event0", "dri/card0" ...) answering as described.
    EmulatedDevice &addDevice(std::string_view name,
                              const EmulatedDeviceDescription &description = EmulatedDeviceDescription::keyboard());
    // Adds /dev/<name> as a node that fails to open (ENXIO).
    void addUnopenableNode(std::string_view name);
    // From now on opening /dev/<name> fails (ENXIO), as for a node whose
    // device went away; descriptors already open on it go on working.
    void makeUnopenable(std::string_view name);
    // The device added under name, or null.
    EmulatedDevice *device(std::string_view name);

    // --- Nodes coming and going while the code under test watches /dev.
    // The testbed's /dev: umockdev turns an inotify watch on a /dev path to the
    // testbed only when the path exists there, and a new testbed has none.
    void makeDevDirectory();
    // Takes /dev/<name> away (IN_DELETE), and its directory with it when that
    // empties, as umockdev removes a device; the device itself stays as it is
    // (see EmulatedDevice::unplug) and descriptors open on it go on working.
    void removeNode(std::string_view name);
    // Puts /dev/<name> back, naming the same device (IN_CREATE): a replug
    // under the same path, which umockdev cannot make by adding the device again.
    void restoreNode(std::string_view name);
    // Gives the device behind /dev/<name> this mode. Through umockdev's link
    // this raises no IN_ATTRIB; as root, opens ignore it unless the opening
    // thread holds a ScopedFileAccessChecks.
    void setNodeMode(std::string_view name, mode_t mode);
    // Changes the times of /dev/<name> itself (IN_ATTRIB), as udev setting a
    // node's owner and mode does.
    void touchNode(std::string_view name);
    // addDevice for another process that watches /dev (keyview as a child):
    // umockdev makes a node before it answers the node's ioctls, so a process
    // probing it at once could find no capabilities. umockdev makes this one
    // under /dev/staging/, unwatched; once the device answers, its node
    // appears under name, and the watcher's only word on it is one IN_CREATE
    // of a ready device.
    EmulatedDevice &plugInDevice(std::string_view name,
                                 const EmulatedDeviceDescription &description = EmulatedDeviceDescription::keyboard());

    void *testbed() const { return m_testbed; }  // UMockdevTestbed

private:
    void addNode(std::string_view name);
    // The path of /dev/<name> under the testbed's root.
    std::string rootPath(std::string_view name) const;

    void *m_testbed = nullptr;
    int m_nextMinor = 64;
    std::map<std::string, std::unique_ptr<EmulatedDevice>, std::less<>> m_devices;
    std::map<std::string, std::string, std::less<>> m_removedLinks;  // name -> the pty its node named
};
