/*
 * Emulates device nodes on top of umockdev so that tests can feed input to a client and inspect
 * what it does with the node. The testbed creates a node first and then attaches a device to it,
 * whose callbacks answer the client's ioctls, reads and writes. Callbacks and test methods share
 * one State per device and meet under its mutex. Input goes from the test through m_master to the
 * client, unless a queued read step takes its place; bytes the client writes pile up in a log that
 * is decoded into records on request.
 */
#include "emulated_keyboard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <stdexcept>

#include "vcoreapplication.h"

namespace {

// Kernel bitmap sizes: as many bytes as the kernel copies for EVIOCGBIT(type).
size_t bitmapBytes(unsigned maxCode)
{
    const size_t bits = maxCode + 1;
    // Rounds up to whole longs. With 64-bit longs, LED_MAX (15) gives 16 bits, one long and 8
    // bytes; KEY_MAX (767) gives 768 bits, 12 longs and 96 bytes.
    const size_t longs = (bits + 8 * sizeof(long) - 1) / (8 * sizeof(long));
    return longs * sizeof(long);
}

// Code n becomes bit n % 8 of byte n / 8, so KEY_F11 (87) sets bit 7 of byte 10. Codes above
// maxCode are skipped, which keeps the index inside the vector; duplicates set the same bit again.
std::vector<uint8_t> bitmapOf(const std::vector<uint16_t> &codes, unsigned maxCode)
{
    std::vector<uint8_t> bitmap(bitmapBytes(maxCode), 0);
    for (uint16_t code : codes)
        if (code <= maxCode)
            bitmap[code / 8] |= uint8_t(1u << (code % 8));
    return bitmap;
}

// Takes ownership of error, where null means success. The message belongs to the GError, so it is
// copied into the string before the error is freed.
void throwOnError(GError *error, const char *what)
{
    if (!error)
        return;
    std::string message = std::string(what) + ": " + error->message;
    g_error_free(error);
    throw std::runtime_error(message);
}

} // namespace

EmulatedDeviceDescription EmulatedDeviceDescription::keyboard()
{
    EmulatedDeviceDescription d;
    for (uint16_t code = KEY_ESC; code <= KEY_KPDOT; ++code)  // main block, keypad, F1-F10, locks
        d.keys.push_back(code);
    for (uint16_t code : {KEY_F11, KEY_F12, KEY_KPENTER, KEY_RIGHTCTRL, KEY_KPSLASH, KEY_SYSRQ, KEY_RIGHTALT,
                          KEY_HOME, KEY_UP, KEY_PAGEUP, KEY_LEFT, KEY_RIGHT, KEY_END, KEY_DOWN, KEY_PAGEDOWN,
                          KEY_INSERT, KEY_DELETE, KEY_PAUSE, KEY_LEFTMETA, KEY_RIGHTMETA, KEY_COMPOSE})
        d.keys.push_back(code);
    d.leds = {LED_NUML, LED_CAPSL, LED_SCROLLL};
    return d;
}

EmulatedDeviceDescription EmulatedDeviceDescription::notEvdev()
{
    EmulatedDeviceDescription d;
    // Makes answer() refuse with ENOTTY any ioctl that has no failure configured through
    // failIoctl().
    d.evdev = false;
    return d;
}

input_event makeInputEvent(uint16_t type, uint16_t code, int32_t value)
{
    // The braces zero the timestamp too, so records made here carry time 0.
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    return event;
}

// Everything the umockdev thread reads or writes, under one mutex.
struct EmulatedDevice::State {
    mutable std::mutex mutex;
    EmulatedDeviceDescription description;
    // One scripted read. The error wins over the bytes; a step with neither lets a single read
    // through to the pty and so delays the steps behind it.
    struct ReadStep {
        int error = 0;               // fail with this errno
        std::vector<uint8_t> bytes;  // else, if not empty, serve these
    };
    std::deque<ReadStep> readSteps;
    // Keyed by the full request number, which includes the buffer length: EVIOCGBIT of the same
    // type with another length is a different key.
    std::map<unsigned long, int> ioctlFailures;
    std::vector<uint8_t> written;
    std::vector<int> grabs;
    std::vector<std::array<int, 2>> repeats;
    // Every ioctl in order of arrival, including those answered with an error.
    std::vector<unsigned long> requests;
    // Counts reads when they arrive, whether they are then failed, served or passed to the pty.
    int reads = 0;
    int opens = 0;

    // Answers one ioctl: the result, with errno in *error when it is negative.
    long answer(unsigned long request, UMockdevIoctlData *arg, int *error);
};

namespace {

// Copies bytes into the client's buffer behind arg (at most length); returns the count.
long copyOut(UMockdevIoctlData *arg, const std::vector<uint8_t> &bytes, size_t length)
{
    const size_t count = std::min(length, bytes.size());
    // Resolves the client's whole buffer but overwrites only count bytes of it. The call returns a
    // reference that has to be dropped again below.
    UMockdevIoctlData *target = umockdev_ioctl_data_resolve(arg, 0, length, nullptr);
    if (!target)
        return -EFAULT;
    std::memcpy(target->data, bytes.data(), count);
    g_object_unref(target);
    return long(count);
}

unsigned long rawArgument(UMockdevIoctlData *arg)
{
    unsigned long value = 0;
    // EVIOCGRAB passes its int by value, so the argument data is the number itself and must not be
    // resolved as a pointer. A missing or short argument reads as 0.
    if (arg && arg->data_len >= int(sizeof value))
        std::memcpy(&value, arg->data, sizeof value);
    return value;
}

} // namespace

// The caller must hold the mutex, as handleIoctl() does. Branches set result to a count, 0 or a
// negative errno, and the end of the method turns the negative form into -1 plus *error.
long EmulatedDevice::State::answer(unsigned long request, UMockdevIoctlData *arg, int *error)
{
    requests.push_back(request);
    // Configured failures are looked up before the evdev check, so they also apply to a device
    // that is not evdev.
    if (auto failure = ioctlFailures.find(request); failure != ioctlFailures.end()) {
        *error = failure->second;
        return -1;
    }
    if (!description.evdev || _IOC_TYPE(request) != 'E') {
        *error = ENOTTY;
        return -1;
    }
    const unsigned nr = _IOC_NR(request);
    const size_t length = _IOC_SIZE(request);
    // Stays in place for requests that match no branch below, which therefore end in ENOTTY.
    long result = -ENOTTY;
    if (request == EVIOCGRAB) {
        grabs.push_back(int(rawArgument(arg)));
        result = 0;
    } else if (request == EVIOCSREP) {
        if (UMockdevIoctlData *pair = umockdev_ioctl_data_resolve(arg, 0, 2 * sizeof(int), nullptr)) {
            std::array<int, 2> values{};
            std::memcpy(values.data(), pair->data, sizeof values);
            g_object_unref(pair);
            repeats.push_back(values);
            // Stored in the description as well, so that a later EVIOCGREP reports the values the
            // client has set.
            description.repeat = values;
            result = 0;
        } else {
            result = -EFAULT;
        }
    } else if (request == EVIOCGREP) {
        std::vector<uint8_t> bytes(sizeof description.repeat);
        std::memcpy(bytes.data(), description.repeat.data(), bytes.size());
        // Success is 0 here, not the byte count that the bitmap queries return.
        result = copyOut(arg, bytes, length) < 0 ? -EFAULT : 0;
    } else if (_IOC_DIR(request) == _IOC_READ && nr == _IOC_NR(EVIOCGLED(0))) {
        result = copyOut(arg, bitmapOf(description.litLeds, LED_MAX), length);
    } else if (_IOC_DIR(request) == _IOC_READ && nr >= _IOC_NR(EVIOCGBIT(0, 0)) &&
               nr <= _IOC_NR(EVIOCGBIT(EV_MAX, 0))) {
        // The event type is the offset from the number of EVIOCGBIT(0): 0x31 - 0x20 = 0x11, which
        // is EV_LED.
        const unsigned type = nr - _IOC_NR(EVIOCGBIT(0, 0));
        std::vector<uint16_t> types{EV_SYN};
        if (!description.keys.empty())
            types.insert(types.end(), {EV_KEY, EV_MSC, EV_REP});
        if (!description.relAxes.empty())
            types.push_back(EV_REL);
        if (!description.absAxes.empty())
            types.push_back(EV_ABS);
        if (!description.leds.empty())
            types.push_back(EV_LED);
        switch (type) {
        // Type 0 asks which event types exist. They follow from the lists in the description, so a
        // device with keys also reports EV_MSC and EV_REP.
        case 0: result = copyOut(arg, bitmapOf(types, EV_MAX), length); break;
        case EV_KEY: result = copyOut(arg, bitmapOf(description.keys, KEY_MAX), length); break;
        case EV_REL: result = copyOut(arg, bitmapOf(description.relAxes, REL_MAX), length); break;
        case EV_ABS: result = copyOut(arg, bitmapOf(description.absAxes, ABS_MAX), length); break;
        case EV_LED: result = copyOut(arg, bitmapOf(description.leds, LED_MAX), length); break;
        case EV_MSC: result = copyOut(arg, bitmapOf({MSC_SCAN}, MSC_MAX), length); break;
        // Other types succeed with an all-zero bitmap, meaning no codes, rather than failing.
        default: result = copyOut(arg, std::vector<uint8_t>(8, 0), length); break;
        }
    }
    if (result < 0) {
        *error = int(-result);
        return -1;
    }
    return result;
}

namespace {

EmulatedDevice::State &stateOf(gpointer data)
{
    return *static_cast<EmulatedDevice::State *>(data);
}

gboolean handleIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer data)
{
    EmulatedDevice::State &state = stateOf(data);
    int error = 0;
    long result;
    {
        // The lock covers only the state; the client is completed after it is released.
        std::lock_guard lock(state.mutex);
        result = state.answer(umockdev_ioctl_client_get_request(client), umockdev_ioctl_client_get_arg(client),
                              &error);
    }
    umockdev_ioctl_client_complete(client, result, error);
    return TRUE;
}

// Reads go to the pty (return FALSE) unless a step says otherwise.
gboolean handleRead(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer data)
{
    EmulatedDevice::State &state = stateOf(data);
    EmulatedDevice::State::ReadStep step;
    {
        std::lock_guard lock(state.mutex);
        ++state.reads;
        // Each read takes at most one step from the front, so steps apply to successive reads in
        // the order they were queued.
        if (!state.readSteps.empty()) {
            step = std::move(state.readSteps.front());
            state.readSteps.pop_front();
        }
    }
    if (step.error) {
        umockdev_ioctl_client_complete(client, -1, step.error);
        return TRUE;
    }
    // Reached with no step queued or with one from passNextRead().
    if (step.bytes.empty())
        return FALSE;
    UMockdevIoctlData *buffer = umockdev_ioctl_client_get_arg(client);
    // The step has already left the queue, so bytes beyond the client's buffer are lost: 48 bytes
    // served to a 24-byte read deliver the first 24 only.
    const size_t count = std::min(step.bytes.size(), size_t(buffer->data_len));
    std::memcpy(buffer->data, step.bytes.data(), count);
    umockdev_ioctl_client_complete(client, long(count), 0);
    return TRUE;
}

// Writes are recorded and swallowed: the device accepts every byte.
gboolean handleWrite(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer data)
{
    EmulatedDevice::State &state = stateOf(data);
    UMockdevIoctlData *buffer = umockdev_ioctl_client_get_arg(client);
    // A write without a buffer is completed with length 0 and records nothing.
    const int length = buffer ? buffer->data_len : 0;
    {
        std::lock_guard lock(state.mutex);
        if (length > 0)
            state.written.insert(state.written.end(), buffer->data, buffer->data + length);
    }
    umockdev_ioctl_client_complete(client, length, 0);
    return TRUE;
}

void clientConnected(UMockdevIoctlBase *, UMockdevIoctlClient *, gpointer data)
{
    EmulatedDevice::State &state = stateOf(data);
    std::lock_guard lock(state.mutex);
    ++state.opens;
}

UMockdevTestbed *testbedOf(void *p)
{
    return static_cast<UMockdevTestbed *>(p);
}

} // namespace

EmulatedDevice::EmulatedDevice(EmulatedTestbed &testbed, std::string path,
                               const EmulatedDeviceDescription &description)
    : m_testbed(testbed), m_path(std::move(path)), m_state(std::make_unique<State>())
{
    m_state->description = description;
    UMockdevIoctlBase *handler = umockdev_ioctl_base_new();
    m_handler = handler;
    // The handlers are connected before the attach below, so a client that opens the node straight
    // away already finds them. They hold a plain pointer to the state, which the destructor has to
    // disconnect.
    g_signal_connect(handler, "handle-ioctl", G_CALLBACK(handleIoctl), m_state.get());
    g_signal_connect(handler, "handle-read", G_CALLBACK(handleRead), m_state.get());
    g_signal_connect(handler, "handle-write", G_CALLBACK(handleWrite), m_state.get());
    g_signal_connect(handler, "client-connected", G_CALLBACK(clientConnected), m_state.get());
    GError *error = nullptr;
    umockdev_testbed_attach_ioctl(testbedOf(testbed.testbed()), m_path.c_str(), handler, &error);
    throwOnError(error, "umockdev_testbed_attach_ioctl");
    m_master = umockdev_testbed_get_dev_fd(testbedOf(testbed.testbed()), m_path.c_str());
    // With O_NONBLOCK a full pty makes writeBytes() throw instead of blocking the test thread,
    // which may be the one that should drain it.
    if (m_master >= 0)
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

EmulatedDevice::~EmulatedDevice()
{
    // The handler goes before the testbed, and no callback may outlive the state.
    if (m_handler) {
        umockdev_testbed_detach_ioctl(testbedOf(m_testbed.testbed()), m_path.c_str(), nullptr);
        g_signal_handlers_disconnect_by_data(m_handler, m_state.get());
        g_object_unref(m_handler);
    }
}

// Continues after partial writes and retries on EINTR; any other failure throws. After
// closeInput() the descriptor is -1, so writing at least one byte throws.
void EmulatedDevice::writeBytes(const void *data, size_t size)
{
    const auto *bytes = static_cast<const uint8_t *>(data);
    while (size > 0) {
        const ssize_t n = ::write(m_master, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error(std::string("writing into the emulated device: ") + std::strerror(errno));
        bytes += n;
        size -= size_t(n);
    }
}

// Sends the bare record without a SYN_REPORT, which lets a test build incomplete or unusual
// sequences; key() adds the report itself.
void EmulatedDevice::writeRecord(uint16_t type, uint16_t code, int32_t value)
{
    const input_event event = makeInputEvent(type, code, value);
    writeBytes(&event, sizeof event);
}

void EmulatedDevice::writeRecords(const std::vector<input_event> &records)
{
    writeBytes(records.data(), records.size() * sizeof(input_event));
}

void EmulatedDevice::key(uint16_t code, int32_t value)
{
    writeRecords({makeInputEvent(EV_KEY, code, value), makeInputEvent(EV_SYN, SYN_REPORT, 0)});
}

void EmulatedDevice::closeInput()
{
    if (m_master >= 0)
        ::close(m_master);
    // Turns a second call into a no-op and keeps later writes off a descriptor number that may
    // have been reused.
    m_master = -1;
}

// Calls queue up: passNextRead() followed by failNextRead(EIO) lets one read through and fails the
// second. An errnoValue of 0 amounts to a pass.
void EmulatedDevice::failNextRead(int errnoValue)
{
    std::lock_guard lock(m_state->mutex);
    m_state->readSteps.push_back({errnoValue, {}});
}

void EmulatedDevice::passNextRead()
{
    std::lock_guard lock(m_state->mutex);
    m_state->readSteps.push_back({});
}

// Copies the data, so the caller's buffer may go away at once. With size 0 the step is empty and
// the read goes to the pty.
void EmulatedDevice::serveNextRead(const void *data, size_t size)
{
    const auto *bytes = static_cast<const uint8_t *>(data);
    std::lock_guard lock(m_state->mutex);
    m_state->readSteps.push_back({0, std::vector<uint8_t>(bytes, bytes + size)});
}

// Unlike a read step, a failure stays in force for every matching request until it is removed by
// passing 0.
void EmulatedDevice::failIoctl(unsigned long request, int errnoValue)
{
    std::lock_guard lock(m_state->mutex);
    if (errnoValue)
        m_state->ioctlFailures[request] = errnoValue;
    else
        m_state->ioctlFailures.erase(request);
}

// Changes only what EVIOCGLED answers from now on; no EV_LED record is sent to the client.
void EmulatedDevice::setLitLeds(const std::vector<uint16_t> &leds)
{
    std::lock_guard lock(m_state->mutex);
    m_state->description.litLeds = leds;
}

std::vector<EmulatedRecord> EmulatedDevice::writtenRecords() const
{
    std::lock_guard lock(m_state->mutex);
    std::vector<EmulatedRecord> records;
    // A trailing incomplete record is left out: with 24-byte records, 60 bytes yield two. The
    // memcpy is needed because the byte log has no guaranteed alignment for input_event.
    for (size_t at = 0; at + sizeof(input_event) <= m_state->written.size(); at += sizeof(input_event)) {
        input_event event;
        std::memcpy(&event, m_state->written.data() + at, sizeof event);
        records.push_back({event.type, event.code, event.value, event.time});
    }
    return records;
}

size_t EmulatedDevice::writtenByteCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->written.size();
}

// Decoding restarts at offset 0, so the next byte to arrive is taken as the start of a record.
void EmulatedDevice::clearWritten()
{
    std::lock_guard lock(m_state->mutex);
    m_state->written.clear();
}

std::vector<int> EmulatedDevice::grabArguments() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->grabs;
}

std::vector<std::array<int, 2>> EmulatedDevice::repeatSettings() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->repeats;
}

std::vector<unsigned long> EmulatedDevice::ioctlRequests() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->requests;
}

int EmulatedDevice::ioctlCount(unsigned long request) const
{
    std::lock_guard lock(m_state->mutex);
    return int(std::count(m_state->requests.begin(), m_state->requests.end(), request));
}

int EmulatedDevice::readCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->reads;
}

int EmulatedDevice::openCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->opens;
}

bool EmulatedDevice::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    return VCoreApplication::processEventsUntil(done, timeoutMs);
}

// Counts from the last clearWritten(). The condition takes the mutex on each check, so the caller
// must not hold it.
bool EmulatedDevice::waitForWrittenRecords(size_t count, int timeoutMs) const
{
    return waitFor([&] { return writtenByteCount() >= count * sizeof(input_event); }, timeoutMs);
}

// The count is the total since the device was created; to wait for one more read, pass readCount()
// + 1.
bool EmulatedDevice::waitForReads(int count, int timeoutMs) const
{
    return waitFor([&] { return readCount() >= count; }, timeoutMs);
}

EmulatedTestbed::EmulatedTestbed() : m_testbed(umockdev_testbed_new())
{
    if (!umockdev_in_mock_environment())
        throw std::runtime_error("emulated devices need the umockdev preload library (LD_PRELOAD)");
}

EmulatedTestbed::~EmulatedTestbed()
{
    // Each device detaches its handler from the testbed in its destructor, so the devices have to
    // go while the testbed still exists.
    m_devices.clear();
    g_object_unref(testbedOf(m_testbed));
}

// For "input/event3" and minor 5 this describes /devices/virtual/input/input5/event3 with number
// 13:5; "dri/card0" becomes /devices/virtual/drm/card0 with major 226. The minor comes from a
// counter, not from the name, so no two nodes of a testbed share one.
void EmulatedTestbed::addNode(std::string_view name)
{
    const std::string node(name);
    const std::string directory = node.substr(0, node.find('/'));
    const std::string base = node.substr(node.rfind('/') + 1);
    const bool drm = directory == "dri";
    const int major = drm ? 226 : 13;
    const int minor = m_nextMinor++;
    const std::string description = "P: /devices/virtual/" + std::string(drm ? "drm/" : "input/input") +
                                    (drm ? "" : std::to_string(minor) + "/") + base + "\n" + "N: " + node + "\n" +
                                    "E: SUBSYSTEM=" + (drm ? "drm" : "input") + "\n" + "E: DEVNAME=/dev/" + node +
                                    "\n" + "A: dev=" + std::to_string(major) + ":" + std::to_string(minor) + "\n";
    GError *error = nullptr;
    umockdev_testbed_add_from_string(testbedOf(m_testbed), description.c_str(), &error);
    throwOnError(error, "umockdev_testbed_add_from_string");
}

EmulatedDevice &EmulatedTestbed::addDevice(std::string_view name, const EmulatedDeviceDescription &description)
{
    // The node has to exist before the constructor attaches a handler to its path.
    addNode(name);
    auto device = std::unique_ptr<EmulatedDevice>(new EmulatedDevice(*this, "/dev/" + std::string(name), description));
    EmulatedDevice &result = *device;
    // The map owns the device, so the returned reference is valid only as long as this entry keeps
    // it.
    m_devices[std::string(name)] = std::move(device);
    return result;
}

void EmulatedTestbed::addUnopenableNode(std::string_view name)
{
    // The node is registered as usual, so it still shows up as a device; only its file is replaced
    // below. It gets no entry in m_devices.
    addNode(name);
    // Under the testbed root the node is a pty link; a socket in its place cannot be opened.
    gchar *root = umockdev_testbed_get_root_dir(testbedOf(m_testbed));
    const std::string path = std::string(root) + "/dev/" + std::string(name);
    g_free(root);
    ::unlink(path.c_str());
    if (::mknod(path.c_str(), S_IFSOCK | 0666, 0) != 0)
        throw std::runtime_error("mknod " + path + ": " + std::strerror(errno));
}

// Returns null for a name that was not added through addDevice().
EmulatedDevice *EmulatedTestbed::device(std::string_view name)
{
    auto it = m_devices.find(name);
    return it == m_devices.end() ? nullptr : it->second.get();
}
