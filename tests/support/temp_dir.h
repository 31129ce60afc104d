#pragma once
// TempDir: a fresh directory under the system's temporary directory
// ($TMPDIR or /tmp), removed with all it holds when the object goes.
//
// Failing to make it throws (std::system_error, naming the path), so the
// test stops at once instead of writing its files elsewhere. Failing to
// remove it is recorded as a test failure: a destructor cannot throw.

#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return m_path; }
    // The path of name in the directory ("" gives the directory with a trailing slash).
    std::string file(const std::string &name) const { return m_path + "/" + name; }
    // Writes bytes to the file name (throws when it cannot); gives its path.
    std::string write(const std::string &name, const std::string &bytes) const;

private:
    std::string m_path;
};
