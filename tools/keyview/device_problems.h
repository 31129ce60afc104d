#pragma once
// DeviceProblems: writes every log line to standard error, as the framework
// does, and remembers whether a device could not be opened, so that keyview
// can say what usually helps.

#include "vlogging.h"

class DeviceProblems {
public:
    DeviceProblems();
    ~DeviceProblems();
    DeviceProblems(const DeviceProblems &) = delete;
    DeviceProblems &operator=(const DeviceProblems &) = delete;

    bool deviceOpenFailed() const { return m_openFailed; }
    bool permissionDenied() const { return m_permissionDenied; }
    bool missingNode() const { return m_missingNode; }

private:
    void receive(VMsgType type, const char *category, const std::string &message);

    VMessageHandler m_previous;
    bool m_openFailed = false;
    bool m_permissionDenied = false;
    bool m_missingNode = false;
};
