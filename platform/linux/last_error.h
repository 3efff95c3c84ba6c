// The last error of our Linux layer: the code that its failing functions record, as Windows
// keeps one per thread, for GetLastError and FormatMessageA to give back.
#ifndef VOLMO_PLATFORM_LINUX_LAST_ERROR_H
#define VOLMO_PLATFORM_LINUX_LAST_ERROR_H

#include "platform/linux/win32_api.h"

// Codes of the layer's own, beside the errno values.
const DWORD ERROR_NOT_PROC_FILE_SYSTEM = 0x20000001;  // /proc is not a proc file system

void SetLastError(DWORD error);

#endif
