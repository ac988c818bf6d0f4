// The library's module object: its lock count (objects alive and server locks), which
// decides whether the library may be unloaded.
#pragma once

void PNXModuleLock();
void PNXModuleUnlock();
