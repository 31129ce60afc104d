/*
 * Makes a uniquely named directory, writes files below it and removes the whole tree at the end.
 */
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

TempDir::TempDir()
{
    // mkdtemp fills in the six X's in place, so it needs a writable string, which then holds the
    // real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
    if (error)
        ADD_FAILURE() << "cannot remove " << m_path << ": " << error.message();
}

std::string TempDir::write(const std::string &name, const std::string &bytes) const
{
    const std::string path = file(name);
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // Closing flushes the buffer, so an error that appears only at that point is still caught by
    // the check below.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}
