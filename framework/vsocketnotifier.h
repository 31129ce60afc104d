#pragma once
// VSocketNotifier: reports a descriptor ready through the signal activated.
//
// Level-triggered: it fires at every dispatch while the descriptor stays ready
// and the notifier is enabled. It may be destroyed inside its own activation;
// destroy or disable it before closing its descriptor.

#include "vobject.h"

class VSocketNotifier : public VObject {
    V_OBJECT(VSocketNotifier, VObject)
public:
    enum Type { Read, Write, Exception };

    VSocketNotifier(int fd, Type type, VObject *parent = nullptr);
    ~VSocketNotifier() override;

    int socket() const { return m_fd; }
    Type type() const { return m_type; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // Argument: the descriptor.
    VSignal<int> activated;

private:
    int m_fd;
    Type m_type;
    bool m_enabled = true;
    uint64_t m_id = 0;
    class VEventDispatcher *m_dispatcher = nullptr;
};
