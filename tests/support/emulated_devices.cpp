/*
 * Answers the evdev ioctls, reads and writes made on fake device nodes from a state block that the
 * test sets up and inspects. A testbed creates the node, then a device attaches one umockdev
 * handler to it, whose callbacks lock the shared State, work out an answer and complete the
 * client's call once the lock is released. Records injected by the test take another path, through
 * the pty master to the reader, unless a queued read step or an unplug settles the read first. The
 * node's pty must exist before its device is constructed, and devices must be gone before their
 * testbed.
 */
#include "emulated_devices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <umockdev.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <stdexcept>

#include "evdev_queue.h"
#include "vcoreapplication.h"

namespace {

// Kernel bitmap sizes: as many bytes as the kernel copies for EVIOCGBIT(type).
size_t bitmapBytes(unsigned maxCode)
{
    // maxCode is itself a valid code, hence the + 1. The bits are rounded up to whole longs: with
    // 8-byte longs, KEY_MAX (767) gives 768 bits, 12 longs, 96 bytes, while EV_MAX (31) gives 32
    // bits and still takes one long, 8 bytes.
    const size_t bits = maxCode + 1;
    const size_t longs = (bits + 8 * sizeof(long) - 1) / (8 * sizeof(long));
    return longs * sizeof(long);
}

// Sets bit code % 8 of byte code / 8, so code 30 lands in byte 3 as 0x40. On a little-endian
// machine this matches the kernel's array of longs. A code above maxCode is dropped instead of
// being written past the end, and a duplicate changes nothing.
std::vector<uint8_t> bitmapOf(const std::vector<uint16_t> &codes, unsigned maxCode)
{
    std::vector<uint8_t> bitmap(bitmapBytes(maxCode), 0);
    for (uint16_t code : codes)
        if (code <= maxCode)
            bitmap[code / 8] |= uint8_t(1u << (code % 8));
    return bitmap;
}

// Takes ownership of error: the message is copied into the string before the GError is freed, so
// the caller must not touch it afterwards. A null error means success.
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
    // These codes lie above KEY_KPDOT (83), with gaps between them, so they are named one by one
    // instead of widening the loop.
    for (uint16_t code : {KEY_F11, KEY_F12, KEY_KPENTER, KEY_RIGHTCTRL, KEY_KPSLASH, KEY_SYSRQ, KEY_RIGHTALT,
                          KEY_HOME, KEY_UP, KEY_PAGEUP, KEY_LEFT, KEY_RIGHT, KEY_END, KEY_DOWN, KEY_PAGEDOWN,
                          KEY_INSERT, KEY_DELETE, KEY_PAUSE, KEY_LEFTMETA, KEY_RIGHTMETA, KEY_COMPOSE})
        d.keys.push_back(code);
    d.miscCodes = {MSC_SCAN};
    d.leds = {LED_NUML, LED_CAPSL, LED_SCROLLL, LED_COMPOSE, LED_KANA};
    // Besides advertising EV_REP, this is what lets EVIOCGREP and EVIOCSREP succeed; without it
    // both end in ENOSYS.
    d.autoRepeat = true;
    return d;
}

// With evdev off, answer() refuses requests with ENOTTY, as a node of some other kind would; only
// a failure set through failIoctl comes before that.
EmulatedDeviceDescription EmulatedDeviceDescription::notEvdev()
{
    EmulatedDeviceDescription d;
    d.evdev = false;
    return d;
}

input_event makeInputEvent(uint16_t type, uint16_t code, int32_t value)
{
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    return event;
}

// Everything the umockdev thread reads or writes, under one mutex.
struct EmulatedDevice::State {
    State() = default;
    // The destructor gives up a GObject reference, so a copy would release the same one twice.
    State(const State &) = delete;
    State &operator=(const State &) = delete;
    ~State() { releaseGrab(); }

    // The methods of State do not lock this themselves: whoever calls answer() or take() holds it
    // already, and locking it again inside them would deadlock.
    mutable std::mutex mutex;
    EmulatedDeviceDescription description;
    std::bitset<LED_CNT> lit;
    std::bitset<KEY_CNT> keysDown;  // pressed by the test and not released
    // One step settles one read. An error wins over bytes, and a default step (no error, no bytes)
    // sends the read on to the pty.
    struct ReadStep {
        int error = 0;               // fail with this errno
        std::vector<uint8_t> bytes;  // else, if not empty, serve these
    };
    // Served front first, one per read, and looked at before unplugged, so steps queued ahead of
    // an unplug are still delivered.
    std::deque<ReadStep> readSteps;
    // Keyed by the complete request number, which includes the buffer size: EVIOCGBIT(EV_KEY, 96)
    // and EVIOCGBIT(EV_KEY, 8) are different keys. An entry stays in force until it is erased.
    std::map<unsigned long, int> ioctlFailures;
    std::vector<uint8_t> written;
    // Grows in step with grabErrors: entry i here is the argument, entry i there is the outcome.
    std::vector<int> grabs;
    std::vector<int> grabErrors;
    UMockdevIoctlClient *grabHolder = nullptr;  // a reference of its own while it holds the grab
    std::vector<std::array<int, 2>> repeats;
    std::vector<unsigned long> requests;
    int reads = 0;
    int opens = 0;
    bool unplugged = false;
    // The pty: the master the test writes the reader's records into (-1 when
    // there is none), and the reader's side, opened for a moment to take
    // queued records out again (not held open: tests count the descriptors
    // open on a node).
    int master = -1;
    std::string readerSide;

    bool hasLed(unsigned led) const
    {
        return std::find(description.leds.begin(), description.leds.end(), led) != description.leds.end();
    }
    // Harmless when nobody holds the grab, so the destructor can call it unconditionally.
    void releaseGrab()
    {
        if (grabHolder)
            g_object_unref(grabHolder);
        grabHolder = nullptr;
    }
    // Answers one ioctl of client: the result, with errno in *error when it is negative.
    long answer(UMockdevIoctlClient *client, unsigned long request, UMockdevIoctlData *arg, int *error);
    // EVIOCGRAB as evdev answers it: 0 or an errno.
    int grab(UMockdevIoctlClient *client, unsigned long argument);
    // EVIOCGBIT(type): the byte count copied, or -errno.
    long capabilities(unsigned type, UMockdevIoctlData *arg, size_t length) const;
    // Takes the whole records of one write as the kernel's evdev_write does:
    // the byte count taken, or -errno.
    long take(const uint8_t *data, size_t length);
    // What evdev does to the reader's queue when it answers EVIOCGKEY (type
    // EV_KEY): see evdev_queue.h. (EVIOCGLED would discard EV_LED records, but
    // no reader here gets any, and draining the queue at every LED query
    // could reorder what a test writes meanwhile for a reader in a child.)
    void discardQueued(uint16_t type);
};

namespace {

// Copies bytes into the client's buffer behind arg (at most length); returns the count.
long copyOut(UMockdevIoctlData *arg, const std::vector<uint8_t> &bytes, size_t length)
{
    // The smaller of the two sizes counts: a 96-byte key bitmap asked for with an 8-byte buffer
    // yields 8, and a buffer larger than the bitmap keeps its tail as it was.
    const size_t count = std::min(length, bytes.size());
    UMockdevIoctlData *target = umockdev_ioctl_data_resolve(arg, 0, length, nullptr);
    if (!target)
        return -EFAULT;
    std::memcpy(target->data, bytes.data(), count);
    // resolve handed over a reference; the client's own argument tree keeps the data alive until
    // the ioctl is completed.
    g_object_unref(target);
    return long(count);
}

// For requests such as EVIOCGRAB that pass a number instead of a pointer: the bytes of arg are the
// value itself, so nothing is resolved. A missing or too short argument reads as 0.
unsigned long rawArgument(UMockdevIoctlData *arg)
{
    unsigned long value = 0;
    if (arg && arg->data_len >= int(sizeof value))
        std::memcpy(&value, arg->data, sizeof value);
    return value;
}

// The reverse of bitmapOf, in ascending order. Going through codes lets the LED and key states
// share the bitmap layout used for capabilities.
template <size_t N>
std::vector<uint16_t> codesOf(const std::bitset<N> &bits)
{
    std::vector<uint16_t> codes;
    for (uint16_t code = 0; code < bits.size(); ++code)
        if (bits[code])
            codes.push_back(code);
    return codes;
}

} // namespace

int EmulatedDevice::State::grab(UMockdevIoctlClient *client, unsigned long argument)
{
    // Closing a descriptor gives its grab back.
    if (grabHolder && !umockdev_ioctl_client_get_connected(grabHolder))
        releaseGrab();
    // Only the holder can give the grab back; a release from another client, or with no grab in
    // place, is EINVAL.
    if (argument == 0) {
        if (grabHolder != client)
            return EINVAL;
        releaseGrab();
        return 0;
    }
    // This includes the holder itself: grabbing twice from one descriptor is EBUSY too.
    if (grabHolder)
        return EBUSY;
    // The reference keeps the client object alive after its descriptor closes, so its address
    // cannot be reused by a new client and the pointer comparison above stays meaningful.
    grabHolder = static_cast<UMockdevIoctlClient *>(g_object_ref(client));
    return 0;
}

long EmulatedDevice::State::capabilities(unsigned type, UMockdevIoctlData *arg, size_t length) const
{
    switch (type) {
    // Type 0 asks which event types exist, derived here from the lists that are not empty. A
    // device with just keys and LEDs reports types 0, 1 and 17, which makes the first bytes 0x03,
    // 0x00, 0x02.
    case 0: {
        std::vector<uint16_t> types{EV_SYN};
        // The pairs hold references, so the code lists are not copied; they are valid because
        // description outlives this call.
        const std::pair<const std::vector<uint16_t> &, uint16_t> typed[] = {
            {description.keys, EV_KEY},      {description.relAxes, EV_REL}, {description.absAxes, EV_ABS},
            {description.miscCodes, EV_MSC}, {description.leds, EV_LED},
        };
        for (const auto &[codes, eventType] : typed)
            if (!codes.empty())
                types.push_back(eventType);
        // Repeat has no code list to derive it from, so the flag decides.
        if (description.autoRepeat)
            types.push_back(EV_REP);
        return copyOut(arg, bitmapOf(types, EV_MAX), length);
    }
    case EV_KEY: return copyOut(arg, bitmapOf(description.keys, KEY_MAX), length);
    case EV_REL: return copyOut(arg, bitmapOf(description.relAxes, REL_MAX), length);
    case EV_ABS: return copyOut(arg, bitmapOf(description.absAxes, ABS_MAX), length);
    case EV_MSC: return copyOut(arg, bitmapOf(description.miscCodes, MSC_MAX), length);
    case EV_LED: return copyOut(arg, bitmapOf(description.leds, LED_MAX), length);
    // Types the description cannot hold: none of their codes.
    case EV_SND: return copyOut(arg, bitmapOf({}, SND_MAX), length);
    case EV_FF: return copyOut(arg, bitmapOf({}, FF_MAX), length);
    case EV_SW: return copyOut(arg, bitmapOf({}, SW_MAX), length);
    default: return -EINVAL;  // evdev keeps no bitmap for EV_REP, EV_PWR, EV_FF_STATUS
    }
}

long EmulatedDevice::State::answer(UMockdevIoctlClient *client, unsigned long request, UMockdevIoctlData *arg,
                                   int *error)
{
    // Logged before anything can refuse the request, so ioctlRequests() and ioctlCount() include
    // the failed ones.
    requests.push_back(request);
    // An injected failure comes before every other check, even on an unplugged node, and has no
    // side effects: a grab failed this way changes no holder and appears in neither grabs nor
    // grabErrors.
    if (auto failure = ioctlFailures.find(request); failure != ioctlFailures.end()) {
        *error = failure->second;
        return -1;
    }
    if (!description.evdev) {
        *error = ENOTTY;
        return -1;
    }
    // A dead event node refuses every request alike.
    if (unplugged || _IOC_TYPE(request) != 'E') {
        *error = unplugged ? ENODEV : ENOTTY;
        return -1;
    }
    // The name, LED, key and capability requests carry the caller's buffer length in their size
    // bits, so they are matched below by direction and number. The fixed-size requests are
    // compared whole.
    const unsigned nr = _IOC_NR(request);
    const size_t length = _IOC_SIZE(request);
    // What no branch recognises stays at this value. Branches report failure as a negative errno,
    // which the end of the function splits into -1 and *error.
    long result = -ENOTTY;
    if (request == EVIOCGRAB) {
        const unsigned long argument = rawArgument(arg);
        grabs.push_back(int(argument));
        // grab() returns a positive errno or 0, which is stored as it is and negated for the
        // result.
        grabErrors.push_back(grab(client, argument));
        result = -grabErrors.back();
    } else if (request == EVIOCSREP) {
        if (UMockdevIoctlData *pair = umockdev_ioctl_data_resolve(arg, 0, 2 * sizeof(int), nullptr)) {
            std::array<int, 2> values{};
            std::memcpy(values.data(), pair->data, sizeof values);
            g_object_unref(pair);
            // Recorded even when the device has no autorepeat and the request is about to fail, so
            // the test sees what the reader tried to set.
            repeats.push_back(values);
            result = description.autoRepeat ? 0 : -ENOSYS;
            // The input core ignores a negative delay or period.
            for (size_t i = 0; result == 0 && i < values.size(); ++i)
                if (values[i] >= 0)
                    description.repeat[i] = values[i];
        } else {
            result = -EFAULT;
        }
    } else if (request == EVIOCGVERSION) {
        const int version = EV_VERSION;
        std::vector<uint8_t> bytes(sizeof version);
        std::memcpy(bytes.data(), &version, bytes.size());
        // The version and repeat requests report plain success as 0, so the byte count is
        // discarded here; the name and bitmap requests return theirs.
        result = copyOut(arg, bytes, length) < 0 ? -EFAULT : 0;
    } else if (request == EVIOCGREP && !description.autoRepeat) {
        result = -ENOSYS;
    } else if (request == EVIOCGREP) {
        std::vector<uint8_t> bytes(sizeof description.repeat);
        std::memcpy(bytes.data(), description.repeat.data(), bytes.size());
        result = copyOut(arg, bytes, length) < 0 ? -EFAULT : 0;
    } else if (_IOC_DIR(request) == _IOC_READ && nr == _IOC_NR(EVIOCGNAME(0))) {
        // Like evdev: the name and its terminating zero, cut to the buffer.
        std::vector<uint8_t> bytes(description.name.begin(), description.name.end());
        bytes.push_back(0);
        // Emptiness is tested on the name, because bytes already holds the terminator. The name
        // "Kbd" gives 4 bytes; a 2-byte buffer receives "Kb" with no terminator and the result 2.
        result = description.name.empty() ? -ENOENT : copyOut(arg, bytes, length);
    } else if (_IOC_DIR(request) == _IOC_READ && nr == _IOC_NR(EVIOCGLED(0))) {
        result = copyOut(arg, bitmapOf(codesOf(lit), LED_MAX), length);
    } else if (_IOC_DIR(request) == _IOC_READ && nr == _IOC_NR(EVIOCGKEY(0))) {
        result = copyOut(arg, bitmapOf(codesOf(keysDown), KEY_MAX), length);
        // The bitmap just copied already reflects key records still waiting in the pty, because
        // keysDown is updated when the test writes them. Left in the queue, they would reach the
        // reader a second time as events.
        discardQueued(EV_KEY);
    } else if (_IOC_DIR(request) == _IOC_READ && nr >= _IOC_NR(EVIOCGBIT(0, 0)) &&
               nr <= _IOC_NR(EVIOCGBIT(EV_MAX, 0))) {
        // Capability requests are numbered from EVIOCGBIT(0) upwards, so the distance from it is
        // the event type: 0x21 - 0x20 is 1, EV_KEY.
        result = capabilities(nr - _IOC_NR(EVIOCGBIT(0, 0)), arg, length);
    }
    if (result < 0) {
        *error = int(-result);
        return -1;
    }
    return result;
}

long EmulatedDevice::State::take(const uint8_t *data, size_t length)
{
    if (unplugged)
        return -ENODEV;
    // A write of nothing is allowed and takes 0 bytes; a fragment shorter than one record is
    // refused.
    if (length > 0 && length < sizeof(input_event))
        return -EINVAL;
    // A trailing fragment is left out of the count. With 24-byte records, a 50-byte write takes 48
    // bytes.
    const size_t whole = length - length % sizeof(input_event);
    // Whole records of any type are logged, including those that have no effect on the LEDs.
    written.insert(written.end(), data, data + whole);
    for (size_t at = 0; at < whole; at += sizeof(input_event)) {
        input_event record;
        // Copied out because the client's bytes need not be aligned for an input_event.
        std::memcpy(&record, data + at, sizeof record);
        // The input core applies an LED record at once, to LEDs the device has.
        if (record.type == EV_LED && hasLed(record.code))
            lit[record.code] = record.value != 0;
    }
    return long(whole);
}

// Empties the pty from the reader's side, filters what was there and writes the rest back through
// the master, the end from which the reader receives data. Without a master, as after
// closeInput(), or without a known pty path, nothing is done.
void EmulatedDevice::State::discardQueued(uint16_t type)
{
    if (master < 0 || readerSide.empty())
        return;
    // O_NONBLOCK makes the drain end with an error once the queue is empty, instead of hanging the
    // umockdev thread. O_NOCTTY keeps the pty from becoming the controlling terminal of the test.
    const int queue = ::open(readerSide.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (queue < 0)
        return;
    // The reader is blocked in this very ioctl. A test thread that wrote into
    // the node meanwhile (for a reader in another process) could see its
    // records put back out of order; a reader in the test's own thread cannot.
    std::vector<uint8_t> queued;
    uint8_t chunk[4096];
    for (;;) {
        const ssize_t n = ::read(queue, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        queued.insert(queued.end(), chunk, chunk + n);
    }
    ::close(queue);
    const std::vector<uint8_t> kept = withoutQueuedRecords(queued, 0, type);
    // This written is the loop's offset into kept and hides the member of that name, which logs
    // what the reader wrote.
    for (size_t written = 0; written < kept.size();) {
        const ssize_t n = ::write(master, kept.data() + written, kept.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += size_t(n);
    }
}

namespace {

// The pointer is the one given to g_signal_connect. It stays valid when the owning EmulatedDevice
// pointer moves, because State sits in its own allocation.
EmulatedDevice::State &stateOf(gpointer data)
{
    return *static_cast<EmulatedDevice::State *>(data);
}

// umockdev learns that a descriptor was closed only when its thread (this
// one) gets round to the end of that client's socket. Before a grab of another
// client is answered, what is ready on this thread is dispatched, so a holder
// that has been closed shows as gone and its grab is let go, as on close.
void noticeClosedGrabHolder(EmulatedDevice::State &state, UMockdevIoctlClient *client)
{
    UMockdevIoctlClient *holder = nullptr;
    {
        std::lock_guard lock(state.mutex);
        // An extra reference is taken because the lock is released before the loop below: a
        // dispatched callback may drop the state's own reference to the holder.
        if (state.grabHolder && state.grabHolder != client)
            holder = static_cast<UMockdevIoctlClient *>(g_object_ref(state.grabHolder));
    }
    if (!holder)
        return;
    GMainContext *context = g_main_context_get_thread_default();
    // FALSE means the iteration does not block, so the loop ends either when the holder shows as
    // gone or when nothing more is ready. The mutex must not be held here, since dispatched
    // callbacks lock it.
    while (umockdev_ioctl_client_get_connected(holder) && g_main_context_iteration(context, FALSE)) {
    }
    g_object_unref(holder);
}

gboolean handleIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer data)
{
    EmulatedDevice::State &state = stateOf(data);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    // Must come before the lock is taken, because it dispatches other callbacks of this thread.
    if (request == EVIOCGRAB)
        noticeClosedGrabHolder(state, client);
    int error = 0;
    long result;
    {
        std::lock_guard lock(state.mutex);
        result = state.answer(client, request, umockdev_ioctl_client_get_arg(client), &error);
    }
    umockdev_ioctl_client_complete(client, result, error);
    // TRUE tells umockdev that the request has been dealt with; FALSE would pass it on to the
    // default handling.
    return TRUE;
}

// Reads go to the pty (return FALSE) unless a step says otherwise.
gboolean handleRead(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer data)
{
    EmulatedDevice::State &state = stateOf(data);
    EmulatedDevice::State::ReadStep step;
    {
        std::lock_guard lock(state.mutex);
        // Counted on arrival, whatever the outcome, so the count can rise before the reader has
        // received its data.
        ++state.reads;
        // A queued step wins over unplugged. That is how the key releases queued by unplug() reach
        // the reader before its reads begin to fail with ENODEV.
        if (!state.readSteps.empty()) {
            step = std::move(state.readSteps.front());
            state.readSteps.pop_front();
        } else if (state.unplugged) {
            step.error = ENODEV;
        }
    }
    if (step.error) {
        umockdev_ioctl_client_complete(client, -1, step.error);
        return TRUE;
    }
    if (step.bytes.empty())
        return FALSE;
    UMockdevIoctlData *buffer = umockdev_ioctl_client_get_arg(client);
    // The step is already off the queue, so bytes that do not fit the reader's buffer are not kept
    // for its next read.
    const size_t count = std::min(step.bytes.size(), size_t(buffer->data_len));
    std::memcpy(buffer->data, step.bytes.data(), count);
    umockdev_ioctl_client_complete(client, long(count), 0);
    return TRUE;
}

// Writes are taken (recorded, LEDs applied) and go no further.
gboolean handleWrite(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer data)
{
    EmulatedDevice::State &state = stateOf(data);
    UMockdevIoctlData *buffer = umockdev_ioctl_client_get_arg(client);
    // A missing or empty buffer becomes length 0, for which take() never looks at the data
    // pointer's target.
    const size_t length = buffer && buffer->data_len > 0 ? size_t(buffer->data_len) : 0;
    long result;
    {
        std::lock_guard lock(state.mutex);
        result = state.take(length ? buffer->data : nullptr, length);
    }
    if (result < 0)
        umockdev_ioctl_client_complete(client, -1, int(-result));
    else
        umockdev_ioctl_client_complete(client, result, 0);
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
                               const EmulatedDeviceDescription &description, const std::string &madeAs)
    : m_testbed(testbed), m_path(std::move(path)), m_state(std::make_unique<State>())
{
    m_state->description = description;
    // Needs the description in place, since it checks each LED against it, and takes the mutex
    // itself. An LED the device lacks throws here, before any umockdev object is created.
    setLitLeds(description.litLeds);
    UMockdevIoctlBase *handler = umockdev_ioctl_base_new();
    m_handler = handler;
    // The callbacks are connected before the handler is attached, so the first client to open the
    // node already finds them.
    g_signal_connect(handler, "handle-ioctl", G_CALLBACK(handleIoctl), m_state.get());
    g_signal_connect(handler, "handle-read", G_CALLBACK(handleRead), m_state.get());
    g_signal_connect(handler, "handle-write", G_CALLBACK(handleWrite), m_state.get());
    g_signal_connect(handler, "client-connected", G_CALLBACK(clientConnected), m_state.get());
    GError *error = nullptr;
    umockdev_testbed_attach_ioctl(testbedOf(testbed.testbed()), m_path.c_str(), handler, &error);
    throwOnError(error, "umockdev_testbed_attach_ioctl");
    // The pty is looked up under the name its node was created with, which in plugInDevice() is
    // not the path the handler is attached to.
    const std::string &node = madeAs.empty() ? m_path : madeAs;
    m_master = umockdev_testbed_get_dev_fd(testbedOf(testbed.testbed()), node.c_str());
    if (m_master >= 0) {
        // A full pty then makes writeBytes() throw instead of blocking the test.
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        char pty[64] = {};
        // The handler is attached by now, so the umockdev thread may already be reading these
        // fields.
        std::lock_guard lock(m_state->mutex);
        m_state->master = m_master;
        if (::ptsname_r(m_master, pty, sizeof pty) == 0)
            m_state->readerSide = pty;
    }
}

EmulatedDevice::~EmulatedDevice()
{
    // The handler goes before the testbed, and no callback may outlive the state.
    if (m_handler) {
        umockdev_testbed_detach_ioctl(testbedOf(m_testbed.testbed()), m_path.c_str(), nullptr);
        // All four connections were made with this same data pointer, so one call removes them.
        // m_state itself is freed only after this body has finished.
        g_signal_handlers_disconnect_by_data(m_handler, m_state.get());
        g_object_unref(m_handler);
    }
}

// Repeats after partial writes and interruptions until everything is in the pty. On failure it
// throws, and what was written before that stays queued for the reader.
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

// Keeps keysDown, the source of the EVIOCGKEY answer, in line with what the test sends. Keys the
// device does not have are ignored, and so is value 2 (autorepeat), which does not change whether
// a key is down.
void EmulatedDevice::noteHeldKeys(const input_event *records, size_t count)
{
    std::lock_guard lock(m_state->mutex);
    const std::vector<uint16_t> &keys = m_state->description.keys;
    for (const input_event *record = records; record != records + count; ++record) {
        if (record->type != EV_KEY || std::find(keys.begin(), keys.end(), record->code) == keys.end())
            continue;
        if (record->value == 0)
            m_state->keysDown[record->code] = false;
        else if (record->value == 1)
            m_state->keysDown[record->code] = true;
    }
}

void EmulatedDevice::writeRecord(uint16_t type, uint16_t code, int32_t value)
{
    writeRecords({makeInputEvent(type, code, value)});
}

void EmulatedDevice::writeRecords(const std::vector<input_event> &records)
{
    // Done before the write, so a reader that wakes on a record and then asks for the key state
    // finds that record already counted.
    noteHeldKeys(records.data(), records.size());
    writeBytes(records.data(), records.size() * sizeof(input_event));
}

// The SYN_REPORT closes the frame, so a reader that waits for complete frames can act on the key
// at once.
void EmulatedDevice::key(uint16_t code, int32_t value)
{
    writeRecords({makeInputEvent(EV_KEY, code, value), makeInputEvent(EV_SYN, SYN_REPORT, 0)});
}

// The reader gets only SYN_DROPPED, yet the lost records still change the held keys. If a press of
// KEY_A (30) is lost, the reader can learn of it only from EVIOCGKEY, where bit 6 of byte 3 is
// set.
void EmulatedDevice::dropRecords(const std::vector<input_event> &lost)
{
    noteHeldKeys(lost.data(), lost.size());
    const input_event dropped = makeInputEvent(EV_SYN, SYN_DROPPED, 0);
    writeBytes(&dropped, sizeof dropped);
}

void EmulatedDevice::closeInput()
{
    {
        std::lock_guard lock(m_state->mutex);
        // Cleared under the lock before the descriptor is closed, so discardQueued() on the
        // umockdev thread cannot write to a closed or reused number.
        m_state->master = -1;
    }
    if (m_master >= 0)
        ::close(m_master);
    // Makes a second call harmless and turns reportHangUp() into a no-op from here on.
    m_master = -1;
}

// Releases every held key, then lets the node die. With KEY_A (30) and KEY_LEFTSHIFT (42) down,
// one read returns three records, 30 up, 42 up and a SYN_REPORT, and the read after it fails with
// ENODEV. With no key down no step is added, so once any earlier steps are used up reads fail
// directly.
void EmulatedDevice::unplug()
{
    std::vector<input_event> releases;
    {
        std::lock_guard lock(m_state->mutex);
        for (uint16_t code = 0; code < KEY_CNT; ++code)
            if (m_state->keysDown[code])
                releases.push_back(makeInputEvent(EV_KEY, code, 0));
        if (!releases.empty())
            releases.push_back(makeInputEvent(EV_SYN, SYN_REPORT, 1));
        m_state->keysDown.reset();
        if (!releases.empty()) {
            const auto *bytes = reinterpret_cast<const uint8_t *>(releases.data());
            const size_t size = releases.size() * sizeof(input_event);
            m_state->readSteps.push_back({0, std::vector<uint8_t>(bytes, bytes + size)});
        }
        // Set under the same lock as the queued step, so no read can find the node dead before the
        // releases are there.
        m_state->unplugged = true;
    }
    // Comes last: this wakes a polling reader, which must then find the state complete. It also
    // has to run outside the lock-protected block only after unplugged is set, so that these bytes
    // are not read as input.
    reportHangUp();
}

void EmulatedDevice::reportHangUp()
{
    // Never read: these bytes keep the node readable, which stands for the
    // hang-up the kernel reports on every poll of a dead node.
    if (m_master >= 0) {
        const input_event hangUp = makeInputEvent(EV_SYN, SYN_REPORT, 1);
        writeBytes(&hangUp, sizeof hangUp);
    }
}

// Unlike unplug(), no releases are delivered and steps not yet served are thrown away, so the very
// next read fails with ENODEV even if keys were down.
void EmulatedDevice::unplugLosingQueue()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->keysDown.reset();
        m_state->readSteps.clear();
        m_state->unplugged = true;
    }
    reportHangUp();
}

// An errnoValue of 0 would queue a default step, the same as passNextRead().
void EmulatedDevice::failNextRead(int errnoValue)
{
    std::lock_guard lock(m_state->mutex);
    m_state->readSteps.push_back({errnoValue, {}});
}

// A placeholder that puts later steps further back: passNextRead() followed by failNextRead(EIO)
// lets one read through to the pty and fails the second.
void EmulatedDevice::passNextRead()
{
    std::lock_guard lock(m_state->mutex);
    m_state->readSteps.push_back({});
}

// Bypasses the pty, which has two effects: the node does not become readable through this call,
// and the held keys are not updated. With size 0 the step is the same as passNextRead().
void EmulatedDevice::serveNextRead(const void *data, size_t size)
{
    const auto *bytes = static_cast<const uint8_t *>(data);
    std::lock_guard lock(m_state->mutex);
    m_state->readSteps.push_back({0, std::vector<uint8_t>(bytes, bytes + size)});
}

// The request must match in full, including its size bits. The failure repeats on every such
// request until it is removed by passing 0.
void EmulatedDevice::failIoctl(unsigned long request, int errnoValue)
{
    std::lock_guard lock(m_state->mutex);
    if (errnoValue)
        m_state->ioctlFailures[request] = errnoValue;
    else
        m_state->ioctlFailures.erase(request);
}

void EmulatedDevice::setLitLeds(const std::vector<uint16_t> &leds)
{
    std::lock_guard lock(m_state->mutex);
    // Built aside and stored only at the end, so an unknown LED throws without changing what is
    // lit. The new set replaces the old one completely.
    std::bitset<LED_CNT> lit;
    for (uint16_t led : leds) {
        if (!m_state->hasLed(led))
            throw std::invalid_argument(m_path + " has no LED " + std::to_string(led));
        lit[led] = true;
    }
    m_state->lit = lit;
}

bool EmulatedDevice::isLit(uint16_t led) const
{
    std::lock_guard lock(m_state->mutex);
    // The range check comes first because operator[] of a bitset does not check its index.
    return led < LED_CNT && m_state->lit[led];
}

std::vector<EmulatedRecord> EmulatedDevice::writtenRecords() const
{
    std::lock_guard lock(m_state->mutex);
    std::vector<EmulatedRecord> records;
    // take() stores whole records only, so the loop uses up all the bytes.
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

// Has one entry per entry of grabArguments(): 0 for success, else a positive errno. Requests
// failed through failIoctl() are in neither list.
std::vector<int> EmulatedDevice::grabErrors() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->grabErrors;
}

// Includes settings that were refused or had negative values, in the order they arrived.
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

// The condition takes the device's mutex through the accessors it calls, so a caller must not hold
// that mutex while waiting.
bool EmulatedDevice::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    return VCoreApplication::processEventsUntil(done, timeoutMs);
}

// Counts everything since the last clearWritten(), not since this call, so records written earlier
// can satisfy it at once.
bool EmulatedDevice::waitForWrittenRecords(size_t count, int timeoutMs) const
{
    return waitFor([&] { return writtenByteCount() >= count * sizeof(input_event); }, timeoutMs);
}

// The count is the total since the device was made, and a read is counted before it is completed:
// true means the reads were issued, not that their data has been handled.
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
    // The devices detach themselves from the testbed in their destructors, so they go while it
    // still exists. Left to member destruction, they would go after the unref below.
    m_devices.clear();
    g_object_unref(testbedOf(m_testbed));
}

// Builds a umockdev device description. With the next minor at 5, "input/event3" becomes
// /devices/virtual/input/input5/event3 with dev 13:5; "dri/card0" becomes
// /devices/virtual/drm/card0 with major 226.
void EmulatedTestbed::addNode(std::string_view name)
{
    const std::string node(name);
    const std::string directory = node.substr(0, node.find('/'));
    const std::string base = node.substr(node.rfind('/') + 1);
    const bool drm = directory == "dri";
    const int major = drm ? 226 : 13;
    // One counter serves both kinds of node, so no two nodes of a testbed share a device number.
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
    addNode(name);
    auto device = std::unique_ptr<EmulatedDevice>(new EmulatedDevice(*this, "/dev/" + std::string(name), description));
    // The testbed owns the device. The reference holds until the testbed is destroyed or another
    // device is stored under the same name.
    EmulatedDevice &result = *device;
    m_devices[std::string(name)] = std::move(device);
    return result;
}

// No EmulatedDevice is made for the node, so device() has no entry to return for it.
void EmulatedTestbed::addUnopenableNode(std::string_view name)
{
    addNode(name);
    makeUnopenable(name);
}

// The real location under the testbed's root directory, for file operations on the node itself. An
// empty name gives the dev directory, without a trailing slash.
std::string EmulatedTestbed::rootPath(std::string_view name) const
{
    gchar *root = umockdev_testbed_get_root_dir(testbedOf(m_testbed));
    std::string path = std::string(root) + "/dev";
    g_free(root);
    if (!name.empty())
        path += "/" + std::string(name);
    return path;
}

void EmulatedTestbed::makeDevDirectory()
{
    if (::mkdir(rootPath({}).c_str(), 0755) != 0 && errno != EEXIST)
        throw std::runtime_error("mkdir " + rootPath({}) + ": " + std::strerror(errno));
}

// Takes away only the link. The pty and the EmulatedDevice live on, so the same device can come
// back through restoreNode().
void EmulatedTestbed::removeNode(std::string_view name)
{
    const std::string path = rootPath(name);
    char target[PATH_MAX] = {};
    // The target has to be read before the unlink, since it is needed to recreate the link.
    // readlink adds no terminator, so the length is used below. A node that is not a link, such as
    // the socket left by makeUnopenable(), fails here and throws.
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    if (length <= 0 || ::unlink(path.c_str()) != 0)
        throw std::runtime_error("removing " + path + ": " + std::strerror(errno));
    m_removedLinks[std::string(name)] = std::string(target, size_t(length));
    (void)::rmdir(path.substr(0, path.rfind('/')).c_str());  // only when it has emptied
}

void EmulatedTestbed::restoreNode(std::string_view name)
{
    const auto removed = m_removedLinks.find(name);
    if (removed == m_removedLinks.end())
        throw std::runtime_error("restoreNode: /dev/" + std::string(name) + " was not removed");
    // The parent directory may have gone with its last node, so it is created again. An error from
    // mkdir is ignored because the directory usually exists; a real problem shows up in the
    // symlink call.
    const std::string path = rootPath(name);
    (void)::mkdir(path.substr(0, path.rfind('/')).c_str(), 0755);
    if (::symlink(removed->second.c_str(), path.c_str()) != 0)
        throw std::runtime_error("symlink " + path + ": " + std::strerror(errno));
    // Forgotten only after success, so a failed restore can be tried again, while a second restore
    // of the same node throws.
    m_removedLinks.erase(removed);
}

void EmulatedTestbed::setNodeMode(std::string_view name, mode_t mode)
{
    const std::string path = rootPath(name);
    // chmod follows the link, so the mode changes on the pty behind the node and survives
    // removeNode() and restoreNode().
    if (::chmod(path.c_str(), mode) != 0)
        throw std::runtime_error("chmod " + path + ": " + std::strerror(errno));
}

void EmulatedTestbed::touchNode(std::string_view name)
{
    const std::string path = rootPath(name);
    // The null times mean now, and AT_SYMLINK_NOFOLLOW puts them on the link itself instead of on
    // the pty.
    if (::utimensat(AT_FDCWD, path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("utimensat " + path + ": " + std::strerror(errno));
}

// Makes a node appear with its handler already in place, so a program watching the directory can
// open it immediately and get answers. For "input/event4" the pty is created as "staging/event4",
// the handler is attached to /dev/input/event4, and only then is the link put there.
EmulatedDevice &EmulatedTestbed::plugInDevice(std::string_view name, const EmulatedDeviceDescription &description)
{
    const std::string staged = "staging/" + std::string(name.substr(name.rfind('/') + 1));
    addNode(staged);
    auto device = std::unique_ptr<EmulatedDevice>(
        new EmulatedDevice(*this, "/dev/" + std::string(name), description, "/dev/" + staged));
    EmulatedDevice &result = *device;
    m_devices[std::string(name)] = std::move(device);
    removeNode(staged);
    // removeNode() has just saved the staged link's target; moving that entry to the final name
    // makes restoreNode() create the link there, pointing at the same pty.
    m_removedLinks[std::string(name)] = std::move(m_removedLinks.extract(staged).mapped());
    restoreNode(name);
    return result;
}

void EmulatedTestbed::makeUnopenable(std::string_view name)
{
    // Under the testbed root the node is a pty link; a socket in its place cannot be opened.
    const std::string path = rootPath(name);
    // The link's target is not saved as in removeNode(), so restoreNode() cannot undo this.
    if (::unlink(path.c_str()) != 0)
        throw std::runtime_error("unlink " + path + ": " + std::strerror(errno));
    if (::mknod(path.c_str(), S_IFSOCK | 0666, 0) != 0)
        throw std::runtime_error("mknod " + path + ": " + std::strerror(errno));
}

EmulatedDevice *EmulatedTestbed::device(std::string_view name)
{
    // Looked up by the name given to addDevice() or plugInDevice(), without the /dev/ prefix. The
    // pointer stays owned by the testbed.
    auto it = m_devices.find(name);
    return it == m_devices.end() ? nullptr : it->second.get();
}
