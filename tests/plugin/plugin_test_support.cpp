#include "plugin_test_support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

std::string builtModulePath()
{
    return VESK_PLUGIN_MODULE;
}

void searchBuiltPlugins()
{
    setenv("VESK_PLUGIN_PATH", VESK_BUILD_PLUGIN_DIR, 1);
}

ScopedEnvironment::ScopedEnvironment(const char *name, std::optional<std::string> value) : m_name(name)
{
    if (const char *previous = std::getenv(name))
        m_previous = previous;
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (m_previous)
        setenv(m_name.c_str(), m_previous->c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

int descriptorsOpenOnNode(const std::string &path)
{
    // The testbed keeps the node under $UMOCKDEV_DIR; descriptors show where it leads.
    const char *testbed = std::getenv("UMOCKDEV_DIR");
    std::error_code error;
    const std::filesystem::path node =
        std::filesystem::canonical(std::string(testbed ? testbed : "") + path, error);
    if (error)
        return -1;
    int count = 0;
    if (DIR *dir = ::opendir("/proc/self/fd")) {
        while (const dirent *entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            const std::filesystem::path target =
                std::filesystem::read_symlink(std::string("/proc/self/fd/") + entry->d_name, error);
            count += !error && target == node;
        }
        ::closedir(dir);
    }
    return count;
}

void makeNodeUnopenable(const std::string &path)
{
    const char *testbed = std::getenv("UMOCKDEV_DIR");
    const std::string node = std::string(testbed ? testbed : "") + path;
    ::unlink(node.c_str());
    ::mknod(node.c_str(), S_IFSOCK | 0666, 0);
}

EmulatedDeviceDescription mouseDescription()
{
    EmulatedDeviceDescription mouse;
    mouse.keys = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE};
    mouse.relAxes = {REL_X, REL_Y, REL_WHEEL};
    return mouse;
}

TemporaryDirectory::TemporaryDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk-plugin-test-XXXXXX").string();
    if (mkdtemp(pattern.data()))
        m_path = pattern;
}

TemporaryDirectory::~TemporaryDirectory()
{
    std::error_code error;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, error);
}
