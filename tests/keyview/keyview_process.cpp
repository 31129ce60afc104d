#include "keyview_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

extern char **environ;

namespace {

void drain(const pollfd &polled, int fd, std::string &buffer, bool &closed)
{
    if (closed || !(polled.revents & (POLLIN | POLLHUP)))
        return;
    char chunk[4096];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0)
        buffer.append(chunk, size_t(n));
    else if (n == 0)
        closed = true;
}

} // namespace

KeyviewProcess::KeyviewProcess(std::vector<std::string> arguments, std::vector<std::string> launcher)
{
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    arguments.insert(arguments.begin(), KEYVIEW_PATH);
    arguments.insert(arguments.begin(), launcher.begin(), launcher.end());
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    m_out = out[0];
    m_err = err[0];
}

KeyviewProcess::~KeyviewProcess()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    ::close(m_out);
    ::close(m_err);
}

std::optional<std::string> KeyviewProcess::readLine()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        if (const size_t end = m_outBuffer.find('\n'); end != std::string::npos) {
            std::string line = m_outBuffer.substr(0, end);
            m_outBuffer.erase(0, end + 1);
            return line;
        }
        if (m_outClosed || std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        pollOnce(200);
    }
}

std::vector<std::string> KeyviewProcess::readAllLines()
{
    std::vector<std::string> lines;
    while (std::optional<std::string> line = readLine())
        lines.push_back(*line);
    return lines;
}

int KeyviewProcess::wait()
{
    readAllLines();
    while (!m_errClosed)
        pollOnce(200);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void KeyviewProcess::signal(int signo) const
{
    ::kill(m_pid, signo);
}

bool KeyviewProcess::stop() const
{
    ::kill(m_pid, SIGSTOP);
    int status = 0;
    return waitpid(m_pid, &status, WUNTRACED) == m_pid && WIFSTOPPED(status);
}

void KeyviewProcess::resume() const
{
    ::kill(m_pid, SIGCONT);
}

void KeyviewProcess::pollOnce(int timeoutMs)
{
    pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0)
        return;
    drain(fds[0], m_out, m_outBuffer, m_outClosed);
    drain(fds[1], m_err, m_errBuffer, m_errClosed);
}

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::optional<std::string> nextLineOf(KeyviewProcess &keyview, const std::vector<std::string> &prefixes)
{
    while (std::optional<std::string> line = keyview.readLine())
        for (const std::string &prefix : prefixes)
            if (line->starts_with(prefix))
                return line;
    return std::nullopt;
}
