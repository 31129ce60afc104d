/*
 * Plays the kernel's side of VT switching for one emulated node. umockdev passes each ioctl on the
 * node to handleIoctl, which lets State::answer change or report the state under a mutex,
 * completes the call and then sends any signal the switch calls for. switchTo starts a switch from
 * the test's side through the same State::beginSwitch, so both routes follow the same rules. The
 * remaining methods read or set single fields under that mutex. The testbed must outlive the
 * object, because the destructor detaches the handler from it.
 */
#include "emulated_vt.h"

#include <linux/kd.h>
#include <linux/vt.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <umockdev.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "emulated_devices.h"

// Shared by the test's thread and umockdev's handler thread, so the mutex must be held for every
// access once the handler is attached. description stays as given, while active and keyboardMode
// start as copies of its values and then change.
struct EmulatedVt::State {
    std::mutex mutex;
    EmulatedVtDescription description;
    int keyboardMode = K_UNICODE;
    vt_mode mode{VT_AUTO, 0, 0, 0, 0};
    int active = 1;
    int pending = 0;  // where a switch away goes once VT_RELDISP lets it
    bool refuse = false;
    pid_t signalled = ::getpid();
    std::vector<int> activations;
    std::vector<int> releaseAnswers;
    std::vector<unsigned long> requests;

    // A switch to target, the mutex held: the signal it sends, 0 for none.
    int beginSwitch(int target)
    {
        const int own = description.number;
        if (target == active)
            return 0;
        const bool controlled = mode.mode == VT_PROCESS;
        // With own 1 on screen under VT_PROCESS, a switch to 2 sets pending to 2 and returns
        // relsig, while active stays 1 until VT_RELDISP. A second request before that answer
        // replaces the target and signals again.
        if (active == own && controlled) {
            pending = target;
            return mode.relsig;
        }
        active = target;
        // Coming back needs no consent: active has already changed when acqsig goes out.
        return target == own && controlled ? mode.acqsig : 0;
    }

    // The answer to one ioctl, the mutex held; signal is set to what it sends.
    long answer(unsigned long request, UMockdevIoctlData *arg, int &error, int &signal);
};

namespace {

// The client's memory behind a pointer argument, or null.
UMockdevIoctlData *resolved(UMockdevIoctlData *arg, size_t length)
{
    // The caller owns a reference to the result and must unref it, as copyOut and copyIn do.
    return umockdev_ioctl_data_resolve(arg, 0, length, nullptr);
}

template <class T>
bool copyOut(UMockdevIoctlData *arg, const T &value)
{
    UMockdevIoctlData *target = resolved(arg, sizeof value);
    if (!target)
        return false;
    std::memcpy(target->data, &value, sizeof value);
    g_object_unref(target);
    return true;
}

template <class T>
bool copyIn(UMockdevIoctlData *arg, T &value)
{
    UMockdevIoctlData *source = resolved(arg, sizeof value);
    if (!source)
        return false;
    std::memcpy(&value, source->data, sizeof value);
    g_object_unref(source);
    return true;
}

// An argument passed by value (VT_ACTIVATE, KDSKBMODE, VT_RELDISP).
int valueOf(UMockdevIoctlData *arg)
{
    unsigned long value = 0;
    if (arg && arg->data_len >= int(sizeof value))
        std::memcpy(&value, arg->data, sizeof value);
    // The argument arrives as a full unsigned long, so it is copied at that width before
    // narrowing; a missing or short argument reads as 0.
    return int(value);
}

bool isSetting(unsigned long request)
{
    return request == KDSKBMODE || request == VT_SETMODE || request == VT_ACTIVATE || request == VT_RELDISP;
}

} // namespace

long EmulatedVt::State::answer(unsigned long request, UMockdevIoctlData *arg, int &error, int &signal)
{
    // Recorded before any check, so refused and unknown requests are listed too.
    requests.push_back(request);
    // Refusal comes before the switch, so a refused VT_ACTIVATE or VT_RELDISP leaves no entry in
    // activations or releaseAnswers. Queries still get their answers.
    if (refuse && isSetting(request)) {
        error = EPERM;
        return -1;
    }
    bool copied = true;
    switch (request) {
    case TIOCGDEV: {
        const unsigned int device = unsigned(makedev(description.major, description.minor));
        copied = copyOut(arg, device);
        break;
    }
    case KDGKBMODE: copied = copyOut(arg, keyboardMode); break;
    case KDSKBMODE: keyboardMode = valueOf(arg); break;
    case VT_GETMODE: copied = copyOut(arg, mode); break;
    case VT_SETMODE:
        copied = copyIn(arg, mode);
        pending = 0;  // as the kernel drops a switch that waited
        break;
    case VT_GETSTATE: {
        vt_stat state{};
        state.v_active = static_cast<unsigned short>(active);
        // Bit 0 stands for tty0. With inUse {1, 2, 3} the mask becomes 1 + 2 + 4 + 8 = 15. The
        // field has 16 bits, so a VT above 15 does not show in it.
        state.v_state = 1;
        for (const int vt : description.inUse)
            state.v_state = static_cast<unsigned short>(state.v_state | (1u << vt));
        copied = copyOut(arg, state);
        break;
    }
    case VT_ACTIVATE: {
        const int target = valueOf(arg);
        // Recorded before the range check, so a target that gets ENXIO still appears in
        // activations.
        activations.push_back(target);
        if (target < 1 || target > MAX_NR_CONSOLES) {
            error = ENXIO;
            return -1;
        }
        signal = beginSwitch(target);
        break;
    }
    case VT_RELDISP: {
        const int answer = valueOf(arg);
        releaseAnswers.push_back(answer);
        // 1 completes the waiting switch, and 0 drops it with active unchanged. VT_ACKACQ leaves
        // pending alone, as it only acknowledges an arrival.
        if (answer != VT_ACKACQ && pending) {
            if (answer)
                active = pending;
            pending = 0;
        }
        break;
    }
    default: error = ENOTTY; return -1;
    }
    if (!copied) {
        error = EFAULT;
        return -1;
    }
    return 0;
}

namespace {

EmulatedVt::State &stateOf(gpointer data)
{
    return *static_cast<EmulatedVt::State *>(data);
}

gboolean handleIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer data)
{
    EmulatedVt::State &state = stateOf(data);
    int error = 0, signal = 0;
    long result;
    pid_t signalled;
    {
        std::lock_guard lock(state.mutex);
        result = state.answer(umockdev_ioctl_client_get_request(client), umockdev_ioctl_client_get_arg(client), error,
                              signal);
        signalled = state.signalled;
    }
    // The signal follows the completed answer and the released mutex: its handler may run on this
    // very thread, which must not be holding the lock then.
    umockdev_ioctl_client_complete(client, result, error);
    // 0 means no signal is due; this covers a VT_PROCESS mode set with signal number 0 as well.
    if (signal)
        ::kill(signalled, signal);
    return TRUE;
}

UMockdevTestbed *testbedOf(EmulatedTestbed &testbed)
{
    return static_cast<UMockdevTestbed *>(testbed.testbed());
}

} // namespace

EmulatedVt::EmulatedVt(EmulatedTestbed &testbed, std::string_view name, const EmulatedVtDescription &description)
    : m_testbed(testbed), m_path("/dev/" + std::string(name)), m_state(std::make_unique<State>())
{
    m_state->description = description;
    m_state->active = description.active;
    m_state->keyboardMode = description.keyboardMode;
    const std::string node(name);
    const std::string text =
        "P: /devices/virtual/tty/" + node + "\nN: " + node + "\nE: SUBSYSTEM=tty\nE: DEVNAME=" + m_path +
        "\nA: dev=" + std::to_string(description.major) + ":" + std::to_string(description.minor) + "\n";
    GError *error = nullptr;
    // The node has to exist before an ioctl handler can be attached to its path.
    umockdev_testbed_add_from_string(testbedOf(testbed), text.c_str(), &error);
    if (error) {
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("umockdev_testbed_add_from_string: " + message);
    }
    UMockdevIoctlBase *handler = umockdev_ioctl_base_new();
    m_handler = handler;
    // The handler gets a bare pointer to the state, which therefore has to outlive the connection.
    g_signal_connect(handler, "handle-ioctl", G_CALLBACK(handleIoctl), m_state.get());
    umockdev_testbed_attach_ioctl(testbedOf(testbed), m_path.c_str(), handler, &error);
    if (error) {
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("umockdev_testbed_attach_ioctl: " + message);
    }
}

EmulatedVt::~EmulatedVt()
{
    // Detaching and disconnecting come first, since m_state is freed only after this body ends and
    // the handler must not reach it afterwards.
    umockdev_testbed_detach_ioctl(testbedOf(m_testbed), m_path.c_str(), nullptr);
    g_signal_handlers_disconnect_by_data(m_handler, m_state.get());
    g_object_unref(m_handler);
}

// Neither recorded in activations nor subject to refuseSettings, since the request does not come
// from the code under test.
void EmulatedVt::switchTo(int number)
{
    int signal;
    pid_t signalled;
    {
        std::lock_guard lock(m_state->mutex);
        signal = m_state->beginSwitch(number);
        signalled = m_state->signalled;
    }
    if (signal)
        ::kill(signalled, signal);
}

void EmulatedVt::sendSignalsTo(pid_t pid)
{
    // The pid is read under the same lock as the switch decision, so a switch begun after this
    // call signals the new process.
    std::lock_guard lock(m_state->mutex);
    m_state->signalled = pid;
}

void EmulatedVt::refuseSettings()
{
    std::lock_guard lock(m_state->mutex);
    m_state->refuse = true;
}

int EmulatedVt::keyboardMode() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->keyboardMode;
}

int EmulatedVt::vtMode() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->mode.mode;
}

int EmulatedVt::releaseSignal() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->mode.relsig;
}

int EmulatedVt::acquireSignal() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->mode.acqsig;
}

int EmulatedVt::activeVt() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->active;
}

bool EmulatedVt::switchPending() const
{
    std::lock_guard lock(m_state->mutex);
    // 0 can mark the absence of a switch because VT_ACTIVATE turns away targets below 1.
    return m_state->pending != 0;
}

std::vector<int> EmulatedVt::activations() const
{
    std::lock_guard lock(m_state->mutex);
    // Returns a copy made under the lock, as the handler thread may append to the list at any
    // moment.
    return m_state->activations;
}

std::vector<int> EmulatedVt::releaseAnswers() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->releaseAnswers;
}

std::vector<unsigned long> EmulatedVt::requests() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->requests;
}
