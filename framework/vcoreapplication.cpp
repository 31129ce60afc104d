#include "vcoreapplication.h"

#include <csignal>
#include <memory>

#include "veventdispatcher.h"
#include "vframeworkqueue.h"
#include "vunixsignalwatch.h"

namespace {

VCoreApplication *g_instance = nullptr;
bool g_quit = false;
int g_exitCode = 0;
int g_terminationSignal = 0;
// SIGINT and SIGTERM are watched from the moment the application exists, so a
// signal that arrives while plugins are still being set up, before exec(),
// is not lost to the default action: exec() then ends at once.
std::unique_ptr<VUnixSignalWatch> g_applicationWatch;

void onTerminationSignalSeen(int signo)
{
    g_terminationSignal = signo;
    g_quit = true;
}

std::unique_ptr<VUnixSignalWatch> watchTerminationSignals()
{
    return std::make_unique<VUnixSignalWatch>(std::vector<int>{SIGINT, SIGTERM}, onTerminationSignalSeen);
}

} // namespace

VCoreApplication::VCoreApplication(int & /*argc*/, char ** /*argv*/)
{
    g_instance = this;
    if (!g_applicationWatch)
        g_applicationWatch = watchTerminationSignals();
}

VCoreApplication::~VCoreApplication()
{
    if (g_instance == this) {
        g_instance = nullptr;
        g_applicationWatch.reset();
    }
}

VCoreApplication *VCoreApplication::instance()
{
    return g_instance;
}

int VCoreApplication::exec()
{
    if (!g_quit)
        g_terminationSignal = 0;
    VEventDispatcher *dispatcher = VEventDispatcher::instance();
    if (g_quit) {
        // Asked for before the loop started: run what is posted (the framework
        // queue's flush among it), then end.
        dispatcher->runPosted();
    } else {
        static int depth = 0;
        ++depth;
        {
            std::unique_ptr<VUnixSignalWatch> watch;
            if (depth == 1 && !g_applicationWatch)
                watch = watchTerminationSignals();
            while (!g_quit)
                dispatcher->processEvents(-1);
        }
        --depth;
    }
    g_quit = false;
    const int code = g_terminationSignal ? 0 : g_exitCode;
    g_exitCode = 0;
    return code;
}

void VCoreApplication::quit()
{
    VFrameworkQueue::appendQuit();
    exit(0);
}

void VCoreApplication::exit(int code)
{
    // Called from inside a dispatch (or before exec()): exec() looks at the
    // flag before it waits again, so nothing needs waking.
    g_exitCode = code;
    g_quit = true;
}

bool VCoreApplication::processEvents(int timeoutMs)
{
    return VEventDispatcher::instance()->processEvents(timeoutMs);
}

bool VCoreApplication::processEventsUntil(const std::function<bool()> &done, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return done();
        processEvents(static_cast<int>(left));
    }
    return true;
}

void VCoreApplication::processEventsFor(int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return;
        processEvents(static_cast<int>(left));
    }
}

int VCoreApplication::terminationSignal()
{
    return g_terminationSignal;
}

bool VCoreApplication::quitPending()
{
    return g_quit;
}
