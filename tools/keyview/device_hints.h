#pragma once
// What usually helps when a device node cannot be opened, on standard error.

// For a node that is there but not allowed: the 'input' group.
void explainDeviceAccess();
// For a named node that is not there.
void explainMissingNode();
// For a named node that is there but no event device.
void explainNotEventDevice();
