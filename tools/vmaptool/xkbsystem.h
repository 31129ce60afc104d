#pragma once
// The libxkbcommon set-up that from-xkb and compare share: a context that reads
// the system's XKB data only (no folder added by the environment or the home
// folder, no XKB_DEFAULT_* names), and the compose table that dead keys use.

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

struct XkbContextUnref {
    void operator()(xkb_context *context) const { xkb_context_unref(context); }
};
struct XkbComposeTableUnref {
    void operator()(xkb_compose_table *table) const { xkb_compose_table_unref(table); }
};
using XkbContextPtr = std::unique_ptr<xkb_context, XkbContextUnref>;
using XkbComposeTablePtr = std::unique_ptr<xkb_compose_table, XkbComposeTableUnref>;

// Null, after saying why on stderr, when libxkbcommon cannot be set up.
XkbContextPtr newSystemXkbContext();

// The compose table of en_US.UTF-8, else of C.UTF-8; null when neither has one
// (the caller says what that means for it).
XkbComposeTablePtr newLocaleComposeTable(xkb_context *context);
