/*
 * Lists a directory in three steps: the path is made absolute and tidied as text, each entry is
 * classified by stat() into one of the VDir filter bits, and the names that pass are sorted. The
 * helpers in the unnamed namespace do the path and stat() work for the two VDir methods.
 */
#include "vdir.h"

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct DirCloser {
    void operator()(DIR *dir) const { closedir(dir); }
};

VString currentDirectory()
{
    // Given a null buffer, getcwd() allocates one of the needed size with malloc(), so free() must
    // release it.
    std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
    return cwd ? VString::fromLocal8Bit(cwd.get()) : VString("/");
}

// Collapses repeated separators and "." elements, and resolves ".." textually.
VString cleanAbsolute(const VString &path)
{
    VStringList kept;
    for (VString &element : path.split(u'/')) {
        if (element.isEmpty() || element == ".")
            continue;
        // Drops the element before it; at the root there is none, so "/../a" becomes "/a", while
        // "/a//b/../c/" becomes "/a/c".
        if (element == "..") {
            if (!kept.empty())
                kept.pop_back();
            continue;
        }
        kept.push_back(std::move(element));
    }
    VString result;
    for (const VString &element : kept) {
        result += u'/';
        result += element;
    }
    return result.isEmpty() ? VString("/") : result;
}

// Returns a single filter bit, or 0, which passes no filter, when the entry cannot be examined,
// for instance because it vanished after readdir().
int kindOf(const std::string &fullPath)
{
    struct stat info;
    // d_type is not to be trusted (emulated device trees leave it unknown):
    // always ask stat(), following links to what they name.
    if (stat(fullPath.c_str(), &info) != 0)
        return lstat(fullPath.c_str(), &info) == 0 ? VDir::System : 0;  // a dangling link
    if (S_ISDIR(info.st_mode))
        return VDir::Dirs;
    if (S_ISREG(info.st_mode))
        return VDir::Files;
    return VDir::System;
}

} // namespace

VString VDir::absolutePath() const
{
    if (m_path.startsWith("/"))
        return cleanAbsolute(m_path);
    // An empty path ends up as the current directory, because the trailing separator is cleaned
    // away.
    return cleanAbsolute(currentDirectory() + "/" + m_path);
}

VStringList VDir::entryList() const
{
    const VString directory = absolutePath();
    const std::string base = directory.toLocal8Bit();
    std::unique_ptr<DIR, DirCloser> dir(opendir(base.c_str()));
    if (!dir)
        return {};
    // Bits outside NoFilter are masked off; if none remain, everything is listed.
    const int wanted = (m_filters & NoFilter) ? (m_filters & NoFilter) : NoFilter;
    // The root already ends in a slash; any other directory needs one before the entry name.
    const std::string prefix = base == "/" ? base : base + "/";
    VStringList names;
    while (const dirent *entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (kindOf(prefix + entry->d_name) & wanted)
            names.push_back(VString::fromLocal8Bit(name));
    }
    std::sort(names.begin(), names.end(), [](const VString &a, const VString &b) {
        const int folded = a.compareIgnoreAsciiCase(b);
        return folded != 0 ? folded < 0 : a < b;
    });
    return names;
}
