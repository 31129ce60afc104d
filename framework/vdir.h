#pragma once
// VDir: lists the entries of one directory.
//
// Entries are sorted by name, code unit by code unit ignoring ASCII case, ties
// broken case-sensitively (no locale or numeric collation: event10 before
// event2). The filter decides by stat() on the full path.

#include "vstring.h"

class VDir {
public:
    enum Filter {
        Dirs = 0x001,
        Files = 0x002,
        System = 0x200,  // device nodes, FIFOs, sockets: neither directories nor regular files
        NoFilter = 0x003 | 0x200,
    };

    explicit VDir(const VString &path = VString()) : m_path(path) {}

    void setPath(const VString &path) { m_path = path; }
    const VString &path() const { return m_path; }
    void setFilter(int filters) { m_filters = filters; }
    int filter() const { return m_filters; }

    // The path made absolute and without a trailing "/" (the root stays "/").
    VString absolutePath() const;
    // Names of the entries that pass the filter ("." and ".." never do); empty
    // when the directory cannot be listed.
    VStringList entryList() const;

private:
    VString m_path;
    int m_filters = NoFilter;
};
