// The one place that declares the platform operations Volmo uses: the process services, and
// the module and version-information services of the banner. On Windows these are the system's
// own; elsewhere they come from our layer, which provides them under the same names.
#ifndef VOLMO_PLATFORM_PROCESS_SERVICES_H
#define VOLMO_PLATFORM_PROCESS_SERVICES_H

#ifdef _WIN32
#include <windows.h>
// windows.h must come first: the psapi and version headers build on its types.
#include <psapi.h>
#include <winver.h>

#include "platform/windows/process_criticality.h"

// The system's own text, in which file paths and process names are exact: UTF-16 on Windows.
// The 8-bit ("A") forms pass them through the ANSI code page, which spells some characters as
// look-alikes ("Ａ" as "A") and the rest as "?", so two names can read the same. Paths and the
// names that a kill compares are taken in the system's own text; what is printed stays 8-bit.
typedef WCHAR NATIVECHAR;
#define GetModuleFileNameNative GetModuleFileNameW
#define GetFileVersionInfoSizeNative GetFileVersionInfoSizeW
#define GetFileVersionInfoNative GetFileVersionInfoW
#define QueryFullProcessImageNameNative QueryFullProcessImageNameW

// Paths name directories with a backslash; the longest path that Windows names a file by is
// 32,767 units (long paths enabled), and a file name, the last part of a path, at most 255.
const WCHAR PATH_SEPARATOR = L'\\';
const DWORD MAX_LONG_PATH = 32768;

// Printed names are in the ANSI code page, where the bytes 0x80 to 0x9F are characters, not
// controls; unless that code page is UTF-8 (65001), as Windows lets a machine choose.
inline bool PrintedNamesAreUtf8() { return GetACP() == CP_UTF8; }
#else
#include "platform/linux/win32_api.h"

// On Linux, names and paths are bytes: the system's own text is the 8-bit text.
typedef char NATIVECHAR;
#define GetModuleFileNameNative GetModuleFileNameA
#define GetFileVersionInfoSizeNative GetFileVersionInfoSizeA
#define GetFileVersionInfoNative GetFileVersionInfoA
#define QueryFullProcessImageNameNative QueryFullProcessImageNameA

const char PATH_SEPARATOR = '/';
const DWORD MAX_LONG_PATH = 4096;  // PATH_MAX: the longest path the kernel gives

// Printed names are UTF-8 by custom: the bytes C2 80 to C2 9F there are the C1 control
// characters U+0080 to U+009F (CSI, NEL, ...), which many terminals obey.
inline bool PrintedNamesAreUtf8() { return true; }
#endif

#endif
