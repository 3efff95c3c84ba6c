#include "process/process_list.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "cli/standard_output.h"

// Query information and memory read: enough to read a process's module list and names.
static const DWORD NAME_READ_ACCESS = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;

// Beyond this the doubling stops: no system numbers this many processes, and a broken
// enumeration that always reports a full buffer must not grow the snapshot without end.
static const DWORD SNAPSHOT_CAPACITY_LIMIT = MAX_PROCESS_IDS << 15;

static const char UNKNOWN_NAME[] = "[unknown]";

BOOL EnumProcessIds(DWORD* process_ids, DWORD size_bytes, DWORD* count) {
  *count = 0;
  DWORD bytes_returned = 0;
  if (!EnumProcesses(process_ids, size_bytes, &bytes_returned)) return FALSE;
  if (bytes_returned > size_bytes) bytes_returned = size_bytes;
  *count = bytes_returned / DWORD{sizeof(DWORD)};
  return TRUE;
}

BOOL TakeProcessSnapshot(std::vector<DWORD>* process_ids) {
  DWORD capacity = MAX_PROCESS_IDS;
  for (;;) {
    process_ids->resize(capacity);
    DWORD count = 0;
    const BOOL enumerated =
        EnumProcessIds(process_ids->data(), capacity * DWORD{sizeof(DWORD)}, &count);
    if (!enumerated || count < capacity || capacity >= SNAPSHOT_CAPACITY_LIMIT) {
      process_ids->resize(count);
      return enumerated;
    }
    capacity *= 2;
  }
}

// Makes the system's text of an error one line: Windows ends it with ".\r\n", and a long one
// may break within.
static void MakeReasonOneLine(char* reason) {
  size_t length = std::strlen(reason);
  while (length > 0 && std::strchr(" .\r\n", reason[length - 1]) != nullptr) --length;
  reason[length] = 0;
  for (char* c = reason; *c != 0; ++c) {
    if (static_cast<unsigned char>(*c) < 0x20) *c = ' ';
  }
}

int ReportEnumerationFailure() {
  const DWORD error = GetLastError();
  char reason[512];
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, reason, sizeof(reason), nullptr);
  if (length > 0 && length < sizeof(reason)) {
    reason[length] = 0;
    MakeReasonOneLine(reason);
  } else {
    reason[0] = 0;
  }
  if (reason[0] == 0) {
    std::snprintf(reason, sizeof(reason), "system error %lu", static_cast<unsigned long>(error));
  }
  std::fprintf(stderr, "Error: Enumerating processes: %s\n", reason);
  return ENUMERATION_FAILED;
}

template <typename Char>
static void WriteUnknownName(Char* name) {
  for (size_t i = 0; i < sizeof(UNKNOWN_NAME); ++i) name[i] = static_cast<Char>(UNKNOWN_NAME[i]);
}

// Reads the base name of the process's executable into name (size units, at least 10), in the
// system's own text, and says whether it did. The name is the kernel's record of the image the
// process was started from, which the process cannot change (the loader's entry lies in its own
// memory, where it may write any name). The module list is the gate: a process whose list cannot
// be read is still starting (created suspended) or ending, and is named by nothing. A name that
// does not fit, with its zero, is not read: it is never compared or printed cut.
static bool ReadNativeName(HANDLE process, NATIVECHAR* name, DWORD size) {
  HMODULE first_module = nullptr;
  DWORD bytes_needed = 0;
  if (!EnumProcessModules(process, &first_module, sizeof(first_module), &bytes_needed)) {
    return false;
  }
  // One unit is kept back, so that even a call that writes its zero one past the size it was
  // given stays inside the buffer.
  NATIVECHAR path[MAX_LONG_PATH];
  DWORD length = MAX_LONG_PATH - 1;
  if (!QueryFullProcessImageNameNative(process, 0, path, &length) || length >= MAX_LONG_PATH - 1) {
    return false;
  }
  DWORD start = length;
  while (start > 0 && path[start - 1] != PATH_SEPARATOR) --start;
  const DWORD name_length = length - start;
  if (name_length == 0 || name_length >= size) return false;
  for (DWORD i = 0; i < name_length; ++i) name[i] = path[start + i];
  name[name_length] = 0;
  return true;
}

// The 8-bit text of a name in the system's own text, into name (size bytes): on Linux the same
// bytes; on Windows the name through the ANSI code page, as the system's 8-bit forms give it
// (look-alikes for some characters, "?" for the rest). False when it does not fit whole: a
// double-byte or UTF-8 name is never cut inside a character.
[[maybe_unused]] static bool NarrowName(const char* native, char* name, DWORD size) {
  const size_t length = std::strlen(native);
  if (length >= size) return false;
  std::memcpy(name, native, length + 1);
  return true;
}

[[maybe_unused]] static bool NarrowName(const WCHAR* native, char* name, DWORD size) {
  const int bytes = static_cast<int>(size < INT_MAX ? size : INT_MAX);
  return WideCharToMultiByte(CP_ACP, 0, native, -1, name, bytes, nullptr, nullptr) > 0;
}

void GetProcessName(HANDLE process, char* name, DWORD size) {
  NATIVECHAR native[NAME_SIZE];
  if (!ReadNativeName(process, native, NAME_SIZE) || !NarrowName(native, name, size)) {
    WriteUnknownName(name);
  }
}

void GetProcessNativeName(HANDLE process, NATIVECHAR* name, DWORD size) {
  if (!ReadNativeName(process, name, size)) WriteUnknownName(name);
}

static bool IsControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

// C2 80 to C2 9F: a C1 control character in UTF-8. C2 is never a continuation byte, so the pair
// is one wherever it stands.
static bool IsUtf8C1Control(const unsigned char* c) {
  return PRINTED_NAMES_ARE_UTF8 && c[0] == 0xC2 && c[1] >= 0x80 && c[1] <= 0x9F;
}

// The bytes at which the printable pass must stop and look: the terminating zero, the control
// bytes and, where printed names are UTF-8, C2, which may open a C1 control.
struct ByteSet {
  bool contains[256];
};

static constexpr ByteSet MakePrintablePassStops() {
  ByteSet stops{};
  for (int c = 0; c < 256; ++c) {
    stops.contains[c] = c < 0x20 || c == 0x7F || (PRINTED_NAMES_ARE_UTF8 && c == 0xC2);
  }
  return stops;
}

static constexpr ByteSet PRINTABLE_PASS_STOPS = MakePrintablePassStops();

void MakeNamePrintable(char* name) {
  // Most names hold no control at all: skip to the first byte that may be one.
  unsigned char* to = reinterpret_cast<unsigned char*>(name);
  while (!PRINTABLE_PASS_STOPS.contains[*to]) ++to;
  for (const unsigned char* from = to; *from != 0; ++from) {
    if (IsUtf8C1Control(from)) {
      *to++ = '?';
      ++from;
    } else {
      *to++ = IsControlByte(*from) ? '?' : *from;
    }
  }
  *to = 0;
}

void MakeNamePrintable(wchar_t* name) {
  for (wchar_t* c = name; *c != 0; ++c) {
    if (*c < 0x20 || (*c >= 0x7F && *c <= 0x9F)) *c = L'?';
  }
}

void GetPrintableProcessName(HANDLE process, char* name, NATIVECHAR* native_name, DWORD size) {
  name[0] = '\0';
  native_name[0] = 0;
  if (StandardOutputIsConsole()) {
    GetProcessNativeName(process, native_name, size);
    MakeNamePrintable(native_name);
  } else {
    GetProcessName(process, name, size);
    MakeNamePrintable(name);
  }
}

int ListProcesses() {
  std::vector<DWORD> process_ids;
  if (!TakeProcessSnapshot(&process_ids)) return ReportEnumerationFailure();
  char name[NAME_SIZE];
  NATIVECHAR native_name[NAME_SIZE];
  for (DWORD process_id : process_ids) {
    HANDLE process = OpenProcess(NAME_READ_ACCESS, FALSE, process_id);
    if (process == nullptr) continue;
    GetPrintableProcessName(process, name, native_name, NAME_SIZE);
    PrintOutputNumberAndName("%i\t%s\n", static_cast<int>(process_id), name, native_name);
    CloseHandle(process);
  }
  return 0;
}
