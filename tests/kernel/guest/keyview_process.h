#pragma once
// KeyviewProcess: `keyview` running in the guest, watched by a case.
//
// Standard output is taken apart into JSON lines as it arrives, standard
// error is kept as text. Waiting is bounded everywhere: a case that does not
// get what it waits for fails after its timeout instead of hanging the boot.
// A process still running when the object goes is killed.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json_line.h"
#include "vfd.h"

class CaseReport;

class KeyviewProcess {
public:
    using Clock = std::chrono::steady_clock;
    using Predicate = std::function<bool(const std::vector<JsonLine> &)>;

    // `keyview --json <arguments...>`; nothing (reported) if it cannot start.
    // With a controlling terminal (a tty's path), keyview runs in a session of
    // its own with that tty as its controlling terminal and standard input;
    // the kernel hangs the tty up when it ends. With descriptorLimit, keyview
    // starts with that soft limit of open descriptors (RLIMIT_NOFILE).
    static std::unique_ptr<KeyviewProcess> start(const std::string &program, const std::vector<std::string> &arguments,
                                                 CaseReport &report, const std::string &controllingTerminal = {},
                                                 std::optional<unsigned> descriptorLimit = std::nullopt);
    ~KeyviewProcess();
    KeyviewProcess(const KeyviewProcess &) = delete;
    KeyviewProcess &operator=(const KeyviewProcess &) = delete;

    pid_t pid() const { return m_pid; }

    // Reads output until the predicate holds for the lines so far or the
    // timeout passes; returns whether it holds.
    bool waitFor(const Predicate &predicate, std::chrono::milliseconds timeout);
    // Until `count` lines have arrived in all.
    bool waitForLineCount(size_t count, std::chrono::milliseconds timeout);
    // Until the first deviceCount line with this count.
    bool waitForDeviceCount(int count, std::chrono::milliseconds timeout);
    // Reads whatever arrives during `quiet` (late or surplus lines).
    void settle(std::chrono::milliseconds quiet);

    const std::vector<JsonLine> &lines() const { return m_lines; }
    // Key and modifiers lines (no device counts), without the first `first`.
    std::vector<JsonLine> inputLines(size_t first = 0) const;
    const std::string &errorOutput() const { return m_stderr; }

    // Paths the process holds open (/proc/<pid>/fd), e.g. "/dev/input/event3"
    // or "/dev/input/event3 (deleted)".
    std::vector<std::string> openPaths() const;

    // Whether the process has a handler for the signal (SigCgt in
    // /proc/<pid>/status): keyview installs its termination handlers only
    // when its event loop starts, after it has reported its keyboards.
    bool catchesSignal(int signalNumber) const;
    void sendSignal(int signalNumber);
    // The wait status once the process has ended, nothing on timeout.
    std::optional<int> waitExit(std::chrono::milliseconds timeout);
    bool running() const { return m_pid > 0 && !m_status; }

private:
    explicit KeyviewProcess(CaseReport &report) : m_report(report) {}
    // Takes what the pipes hold, waiting until `deadline` for anything.
    void pump(Clock::time_point deadline);
    void takeStdout();
    void takeStderr();
    void reapIfEnded();

    CaseReport &m_report;
    pid_t m_pid = -1;
    std::optional<int> m_status;
    VFd m_stdout;
    VFd m_stderr_fd;
    std::string m_partialLine;
    std::vector<JsonLine> m_lines;
    long long m_lastKeyTime = 0;
    std::string m_stderr;
};
