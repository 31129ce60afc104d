#pragma once
// ScopedFileAccessChecks: the calling thread's opens checked against file
// modes, as anyone's but root's are, for the lifetime of the object.
//
// Tests run as root here, and root opens a file whatever its mode; this drops
// CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH from the thread's effective
// capabilities (keeping them permitted) and raises them again afterwards. For
// a test run by another user it changes nothing. Other threads (umockdev's)
// keep what they have.

class ScopedFileAccessChecks {
public:
    ScopedFileAccessChecks();
    ~ScopedFileAccessChecks();
    ScopedFileAccessChecks(const ScopedFileAccessChecks &) = delete;
    ScopedFileAccessChecks &operator=(const ScopedFileAccessChecks &) = delete;

private:
    bool m_dropped = false;
};
