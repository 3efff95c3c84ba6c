// The version-information service of Windows, which the banner reads the executable's version
// through. Volmo does not import its library, version.dll: Windows takes only its known
// libraries (kernel32, ntdll, advapi32, msvcrt, ...) from System32 first, and looks for any other
// that an executable imports in the executable's own folder, before the program runs, so that a
// version.dll planted beside volmo.exe would run inside it, elevated where Volmo is. Here each
// call loads the library from System32 by its full path, calls it and lets it go.
#include <windows.h>
// windows.h must come first: the version header builds on its types.
#include <winver.h>

#include "platform/windows/system_function.h"

namespace {

const wchar_t VERSION_LIBRARY[] = L"\\version.dll";
const UINT VERSION_LIBRARY_LENGTH = sizeof(VERSION_LIBRARY) / sizeof(VERSION_LIBRARY[0]) - 1;

// Loads System32's version.dll; nullptr when it cannot. The libraries it needs in turn are taken
// from System32 too (the altered search starts in the folder of the library loaded).
HMODULE LoadVersionLibrary() {
  wchar_t path[MAX_PATH];
  const UINT length = GetSystemDirectoryW(path, MAX_PATH);
  if (length == 0 || length + VERSION_LIBRARY_LENGTH >= MAX_PATH) return nullptr;
  for (UINT i = 0; i <= VERSION_LIBRARY_LENGTH; ++i) path[length + i] = VERSION_LIBRARY[i];
  return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR file_name, LPDWORD handle) {
  HMODULE library = LoadVersionLibrary();
  const auto function =
      GetSystemFunction<decltype(&GetFileVersionInfoSizeW)>(library, "GetFileVersionInfoSizeW");
  const DWORD size = function != nullptr ? function(file_name, handle) : 0;
  if (library != nullptr) FreeLibrary(library);
  return size;
}

BOOL WINAPI GetFileVersionInfoW(LPCWSTR file_name, DWORD handle, DWORD size, LPVOID data) {
  HMODULE library = LoadVersionLibrary();
  const auto function =
      GetSystemFunction<decltype(&GetFileVersionInfoW)>(library, "GetFileVersionInfoW");
  const BOOL read = function != nullptr ? function(file_name, handle, size, data) : FALSE;
  if (library != nullptr) FreeLibrary(library);
  return read;
}

// The value found lies inside the caller's block, which outlives the library.
BOOL WINAPI VerQueryValueA(LPCVOID block, LPCSTR sub_block, LPVOID* buffer, PUINT length) {
  HMODULE library = LoadVersionLibrary();
  const auto function = GetSystemFunction<decltype(&VerQueryValueA)>(library, "VerQueryValueA");
  const BOOL found = function != nullptr ? function(block, sub_block, buffer, length) : FALSE;
  if (library != nullptr) FreeLibrary(library);
  return found;
}
