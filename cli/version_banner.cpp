#include "cli/version_banner.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/standard_output.h"

const char ATTRIBUTION_LINE[] =
    " Written by the Volmo authors (volmo@example.org) - https://example.org/volmo";

static const char VERSION_LOOKUP_PATH[] = "\\StringFileInfo\\0c0904b0\\FileVersion";
static const char UNKNOWN_VERSION[] = "Unknown";
static const DWORD TEXT_BUFFER_SIZE = 1024;
static const DWORD FIRST_PATH_SIZE = MAX_PATH;

// Copies a zero-terminated text into a buffer of size bytes, cut to fit and always terminated.
static void CopyTextBounded(char* to, const char* from, DWORD size) {
  DWORD i = 0;
  for (; i + 1 < size && from[i] != '\0'; ++i) to[i] = from[i];
  to[i] = '\0';
}

// Reads the FileVersion text of the file at path into version; false when there is none. The
// path is in the system's own text, which names every file; the version text is 8-bit.
static bool ReadFileVersionText(const NATIVECHAR* path, char* version, DWORD size) {
  DWORD handle = 0;
  DWORD block_size = GetFileVersionInfoSizeNative(path, &handle);
  if (block_size == 0) return false;
  void* block = std::malloc(block_size);
  if (block == nullptr) return false;
  bool found = false;
  void* value = nullptr;
  UINT value_length = 0;
  if (GetFileVersionInfoNative(path, handle, block_size, block) &&
      VerQueryValueA(block, VERSION_LOOKUP_PATH, &value, &value_length) && value != nullptr) {
    // The value lies inside the block: copy it out before the block is freed.
    CopyTextBounded(version, static_cast<const char*>(value), size);
    found = true;
  }
  std::free(block);
  return found;
}

// Reads the full path of the file that module was loaded from into path, whatever its length: the
// buffer grows from MAX_PATH units until the path fits, up to the longest path that the system
// names a file by. A path that did not fit is cut, and names some other file, or none: false.
static bool ReadModulePath(HMODULE module, std::vector<NATIVECHAR>* path) {
  for (DWORD size = FIRST_PATH_SIZE;; size = size < MAX_LONG_PATH / 2 ? size * 2 : MAX_LONG_PATH) {
    path->resize(size);
    const DWORD length = GetModuleFileNameNative(module, path->data(), size);
    if (length == 0) return false;
    if (length < size) return true;
    if (size == MAX_LONG_PATH) return false;
  }
}

void ShowVersion(HMODULE module, const char* name) {
  std::vector<NATIVECHAR> module_path;
  char version[TEXT_BUFFER_SIZE];
  if (!ReadModulePath(module, &module_path) ||
      !ReadFileVersionText(module_path.data(), version, TEXT_BUFFER_SIZE)) {
    CopyTextBounded(version, UNKNOWN_VERSION, TEXT_BUFFER_SIZE);
  }
  WriteOutputLine((std::string(name) + " Version " + version).c_str());
  WriteOutputLine(ATTRIBUTION_LINE);
}
