#pragma once
// VCoreApplication: the application object and the event loop's entry points.
//
// exec() runs dispatches until quit() or exit() is asked for, or until SIGINT or
// SIGTERM arrives, and returns, so that the caller's objects are destroyed
// normally. The signals are caught through a self-pipe from the application
// object's construction on (inside exec() alone when there is none).

#include <chrono>
#include <functional>

#include "vobject.h"

class VCoreApplication : public VObject {
    V_OBJECT(VCoreApplication, VObject)
public:
    // Takes main()'s arguments, as every application passes them; none of them is read.
    VCoreApplication(int &argc, char **argv);
    ~VCoreApplication() override;

    static VCoreApplication *instance();

    // Runs the event loop; returns the code given to exit() (0 for quit() and for
    // SIGINT or SIGTERM).
    static int exec();
    // Queues a quit request for the framework's receivers and asks the loop to end
    // after the current dispatch. Works with or without an application object.
    static void quit();
    static void exit(int code);

    // One dispatch, waiting at most timeoutMs.
    static bool processEvents(int timeoutMs = 0);
    // Dispatches until done() is true or timeoutMs has passed; returns done().
    static bool processEventsUntil(const std::function<bool()> &done, int timeoutMs);
    // Dispatches for about timeoutMs.
    static void processEventsFor(int timeoutMs);

    // The signal number that ended the last exec(), or 0.
    static int terminationSignal();

    // Whether quit()/exit() has been asked for and not yet consumed by exec().
    static bool quitPending();
};
