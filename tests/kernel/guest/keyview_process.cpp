#include "keyview_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "case_report.h"

extern char **environ;

namespace {

bool makePipe(VFd &readEnd, VFd &writeEnd)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) < 0)
        return false;
    readEnd = VFd(fds[0]);
    writeEnd = VFd(fds[1]);
    // Only the read end becomes non-blocking. Passing O_NONBLOCK to pipe2 would also change the
    // write end, and with it keyview's own writes.
    return fcntl(readEnd.get(), F_SETFL, O_NONBLOCK) == 0;
}

} // namespace

std::unique_ptr<KeyviewProcess> KeyviewProcess::start(const std::string &program,
                                                      const std::vector<std::string> &arguments, CaseReport &report,
                                                      const std::string &controllingTerminal,
                                                      std::optional<unsigned> descriptorLimit)
{
    std::unique_ptr<KeyviewProcess> process(new KeyviewProcess(report));
    VFd outWrite, errWrite;
    if (!makePipe(process->m_stdout, outWrite) || !makePipe(process->m_stderr_fd, errWrite)) {
        report.fail(std::string("pipe: ") + std::strerror(errno));
        return nullptr;
    }

    std::vector<std::string> argvStrings{program, "--json"};
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    std::string commandLine;
    for (auto &argument : argvStrings) {
        argv.push_back(argument.data());
        commandLine += (commandLine.empty() ? "" : " ") + argument;
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outWrite.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errWrite.get(), STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (controllingTerminal.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    } else {
        // A session leader without a controlling terminal takes the first tty it opens.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, controllingTerminal.c_str(), O_RDWR, 0);
        commandLine += " (controlling terminal " + controllingTerminal + ")";
    }
    // The child takes the limit it is spawned with; this process opens nothing until it is set back.
    rlimit ownLimit{};
    getrlimit(RLIMIT_NOFILE, &ownLimit);
    if (descriptorLimit) {
        rlimit lowered = ownLimit;
        lowered.rlim_cur = std::min<rlim_t>(*descriptorLimit, ownLimit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    int error = posix_spawn(&process->m_pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    if (descriptorLimit)
        setrlimit(RLIMIT_NOFILE, &ownLimit);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        report.fail("cannot start " + commandLine + ": " + std::strerror(error));
        return nullptr;
    }
    report.note("started " + commandLine);
    return process;
}

KeyviewProcess::~KeyviewProcess()
{
    // The child may have ended since the last pump. It is then still unreaped, so its pid cannot
    // belong to another process, and waitpid collects it.
    if (running()) {
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
}

void KeyviewProcess::takeStdout()
{
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(m_stdout.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        m_partialLine.append(buffer, size_t(n));
    }
    size_t end;
    while ((end = m_partialLine.find('\n')) != std::string::npos) {
        std::string text = m_partialLine.substr(0, end);
        m_partialLine.erase(0, end + 1);
        std::optional<JsonLine> line = JsonLine::parse(text);
        if (!line) {
            m_report.fail("keyview wrote a line that is no flat JSON object: " + text);
            continue;
        }
        // The time keyview got a key event, which no expected line can hold:
        // on the real kernel's clock, never earlier than the one before.
        if (line->isEvent("key")) {
            const std::string time = line->take("time");
            char *end = nullptr;
            const long long microseconds = std::strtoll(time.c_str(), &end, 10);
            if (time.empty() || *end != '\0' || microseconds < m_lastKeyTime)
                m_report.fail("keyview wrote a key event without a monotonic time: " + text);
            m_lastKeyTime = microseconds;
        }
        m_lines.push_back(*line);
    }
}

void KeyviewProcess::takeStderr()
{
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(m_stderr_fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        m_stderr.append(buffer, size_t(n));
    }
}

void KeyviewProcess::reapIfEnded()
{
    // After a successful wait the pid may be reused, and waitpid with -1 would collect any child.
    if (m_pid <= 0 || m_status)
        return;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid)
        m_status = status;
}

void KeyviewProcess::pump(Clock::time_point deadline)
{
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (m_status) {
        // The pipes of an ended process stay at end of file and poll would
        // report them at once: just drain them and let the time pass.
        takeStdout();
        takeStderr();
        std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<long long>(remaining, 0, 10)));
        return;
    }
    pollfd fds[2] = {{m_stdout.get(), POLLIN, 0}, {m_stderr_fd.get(), POLLIN, 0}};
    // The lower bound matters because a negative timeout makes poll wait forever. The upper one
    // lets a long wait look at the process at least once a second, even without output.
    poll(fds, 2, int(std::clamp<long long>(remaining, 0, 1000)));
    takeStdout();
    takeStderr();
    reapIfEnded();
}

bool KeyviewProcess::waitFor(const Predicate &predicate, std::chrono::milliseconds timeout)
{
    auto deadline = Clock::now() + timeout;
    for (;;) {
        // Tested before the deadline, so lines already read can satisfy it even with a zero
        // timeout, and the output of the last pump is still considered.
        if (predicate(m_lines))
            return true;
        if (Clock::now() >= deadline)
            return false;
        pump(deadline);
    }
}

bool KeyviewProcess::waitForLineCount(size_t count, std::chrono::milliseconds timeout)
{
    return waitFor([count](const std::vector<JsonLine> &lines) { return lines.size() >= count; }, timeout);
}

bool KeyviewProcess::waitForDeviceCount(int count, std::chrono::milliseconds timeout)
{
    return waitFor(
        [count](const std::vector<JsonLine> &lines) {
            // Looks at old lines too: after counts 1 and 0, waiting for 1 succeeds at once.
            for (const auto &line : lines)
                if (line.isEvent("deviceCount") && line.number("count") == count)
                    return true;
            return false;
        },
        timeout);
}

void KeyviewProcess::settle(std::chrono::milliseconds quiet)
{
    auto deadline = Clock::now() + quiet;
    while (Clock::now() < deadline)
        pump(deadline);
}

std::vector<JsonLine> KeyviewProcess::inputLines(size_t first) const
{
    std::vector<JsonLine> lines;
    size_t seen = 0;
    for (const auto &line : m_lines)
        if ((line.isEvent("key") || line.isEvent("modifiers")) && seen++ >= first)
            lines.push_back(line);
    return lines;
}

std::vector<std::string> KeyviewProcess::openPaths() const
{
    std::vector<std::string> paths;
    std::string dir = "/proc/" + std::to_string(m_pid) + "/fd";
    DIR *listing = opendir(dir.c_str());
    if (!listing)
        return paths;
    while (dirent *entry = readdir(listing)) {
        if (entry->d_name[0] == '.')
            continue;
        char target[PATH_MAX] = {};
        // readlink adds no terminating zero, so the path is built from the returned length.
        ssize_t n = readlink((dir + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        if (n > 0)
            paths.emplace_back(target, size_t(n));
    }
    closedir(listing);
    return paths;
}

bool KeyviewProcess::catchesSignal(int signalNumber) const
{
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) != 0)
            continue;
        // Skips the seven characters of the label. Signal n is bit n - 1 of the mask: SIGTERM, 15,
        // is bit 14, or 0x4000.
        unsigned long long caught = std::strtoull(line.c_str() + 7, nullptr, 16);
        return (caught >> (signalNumber - 1)) & 1;
    }
    return false;
}

void KeyviewProcess::sendSignal(int signalNumber)
{
    // The check also guards against a pid of -1, with which kill would signal every process it
    // may.
    if (running())
        kill(m_pid, signalNumber);
}

std::optional<int> KeyviewProcess::waitExit(std::chrono::milliseconds timeout)
{
    auto deadline = Clock::now() + timeout;
    while (!m_status && Clock::now() < deadline)
        pump(deadline);
    // Output written just before the end is still in the pipes.
    takeStdout();
    takeStderr();
    return m_status;
}
