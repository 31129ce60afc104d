#pragma once
// keyview --restore-vt: a VT given back by hand, after a program that took
// it (the plugin's "vt") was killed with SIGKILL and could not give it back
// itself: its keyboard switched on again (K_UNICODE, unless it is on already)
// and its switching automatic (VT_AUTO). What it did, or why it could not,
// goes to standard output or standard error; the result is the exit status.

#include <string>

int restoreVt(const std::string &path);
