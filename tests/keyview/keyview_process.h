#pragma once
// KeyviewProcess: keyview (the one built, KEYVIEW_PATH) as a child process,
// its standard output and error read through pipes. The child inherits this
// process's environment, the umockdev one included, so it sees the same
// emulated nodes. Killed, if still running, when the object goes.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

class KeyviewProcess {
public:
    // keyview with these arguments; with a launcher (e.g. {"setpriv", ...}),
    // the launcher runs keyview with them.
    explicit KeyviewProcess(std::vector<std::string> arguments, std::vector<std::string> launcher = {});
    ~KeyviewProcess();
    KeyviewProcess(const KeyviewProcess &) = delete;
    KeyviewProcess &operator=(const KeyviewProcess &) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // The next line of standard output; nothing at its end (or when the child
    // stays silent far longer than any run here needs).
    std::optional<std::string> readLine();
    // Every remaining line, until standard output closes.
    std::vector<std::string> readAllLines();
    // The exit status once the child has ended (reading what it still writes).
    int wait();

    void signal(int signo) const;
    // SIGSTOP, returning once the child has stopped (true) or ended (false);
    // resume() lets it go on.
    bool stop() const;
    void resume() const;
    const std::string &standardError() const { return m_errBuffer; }

private:
    void pollOnce(int timeoutMs);

    pid_t m_pid = -1;
    int m_out = -1, m_err = -1;
    std::string m_outBuffer, m_errBuffer;
    bool m_outClosed = false, m_errClosed = false;
};

// The lines of a text, without their newlines.
std::vector<std::string> linesOf(const std::string &text);

// The next line of keyview that begins with one of the prefixes, passing over the others.
std::optional<std::string> nextLineOf(KeyviewProcess &keyview, const std::vector<std::string> &prefixes);
