#include "process/process_list.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/standard_output.h"

// Beyond this the doubling stops: no system numbers this many processes, and a broken
// enumeration that always reports a full buffer must not grow the snapshot without end.
static const DWORD SNAPSHOT_CAPACITY_LIMIT = DWORD{1} << 23;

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
  for (DWORD capacity = FIRST_SNAPSHOT_CAPACITY;; capacity *= 2) {
    // Left uninitialised: only the part that the system fills is ever touched.
    std::unique_ptr<DWORD[]> room(new DWORD[capacity]);
    DWORD count = 0;
    const BOOL enumerated = EnumProcessIds(room.get(), capacity * DWORD{sizeof(DWORD)}, &count);
    if (!enumerated || count < capacity || capacity >= SNAPSHOT_CAPACITY_LIMIT) {
      process_ids->assign(room.get(), room.get() + count);
      return enumerated;
    }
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

// Where the base name begins in path (length units): after its last separator.
template <typename Unit>
static const Unit* BaseNameOf(const Unit* path, DWORD length) {
  DWORD start = length;
  while (start > 0 && path[start - 1] != PATH_SEPARATOR) --start;
  return path + start;
}

#ifdef __GLIBC__
// A listing names every process: glibc's backward search costs a few instructions a name.
template <>
const char* BaseNameOf(const char* path, DWORD length) {
  const void* separator = memrchr(path, PATH_SEPARATOR, length);
  return separator != nullptr ? static_cast<const char*>(separator) + 1 : path;
}
#endif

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
  const NATIVECHAR* base = BaseNameOf(path, length);
  const DWORD name_length = static_cast<DWORD>(path + length - base);
  if (name_length == 0 || name_length >= size) return false;
  std::memcpy(name, base, name_length * sizeof(NATIVECHAR));
  name[name_length] = 0;
  return true;
}

// The 8-bit text of a name in the system's own text, into name (size bytes): on Windows the name
// through the ANSI code page, as the system's 8-bit forms give it (look-alikes for some
// characters, "?" for the rest). False when it does not fit whole: a double-byte or UTF-8 name is
// never cut inside a character.
[[maybe_unused]] static bool NarrowName(const WCHAR* native, char* name, DWORD size) {
  const int bytes = static_cast<int>(size < INT_MAX ? size : INT_MAX);
  return WideCharToMultiByte(CP_ACP, 0, native, -1, name, bytes, nullptr, nullptr) > 0;
}

// Reads the 8-bit name: where the system's own text is 8-bit (Linux), straight into name.
template <typename Native>
static bool ReadNarrowName(HANDLE process, char* name, DWORD size) {
  if constexpr (std::is_same<Native, char>::value) {
    return ReadNativeName(process, reinterpret_cast<Native*>(name), size);
  } else {
    Native native[NAME_SIZE];
    return ReadNativeName(process, native, NAME_SIZE) && NarrowName(native, name, size);
  }
}

void GetProcessName(HANDLE process, char* name, DWORD size) {
  if (!ReadNarrowName<NATIVECHAR>(process, name, size)) WriteUnknownName(name);
}

void GetProcessNativeName(HANDLE process, NATIVECHAR* name, DWORD size) {
  if (!ReadNativeName(process, name, size)) WriteUnknownName(name);
}

static bool IsControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Characters that a terminal obeys or shows as nothing, so that a name holding one can drive the
// terminal or pass for another name ("\u202Edhss" shows as "sshd", so does "sshd\u200B"): the C1
// controls; the zero-width space and the left-to-right and right-to-left marks; the line and
// paragraph separators and the bidirectional embeddings and overrides; the word joiner and the
// bidirectional isolates; the Arabic letter mark; the byte order mark. The zero-width joiner
// and non-joiner are left alone: scripts need them to spell words.
static bool IsHiddenCharacter(unsigned long c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200B || c == 0x200E || c == 0x200F ||
         (c >= 0x2028 && c <= 0x202E) || c == 0x2060 || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

static bool IsUtf8Continuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// The length of the well-formed UTF-8 sequence of two to four bytes that starts at c, or 0 when
// none does (no overlong form, no surrogate, nothing beyond U+10FFFF). The terminating zero is
// no continuation byte, so nothing is read past it.
static unsigned Utf8SequenceLength(const unsigned char* c) {
  if (c[0] >= 0xC2 && c[0] <= 0xDF) return IsUtf8Continuation(c[1]) ? 2 : 0;
  if (c[0] >= 0xE0 && c[0] <= 0xEF) {
    const unsigned char lowest = c[0] == 0xE0 ? 0xA0 : 0x80;
    const unsigned char highest = c[0] == 0xED ? 0x9F : 0xBF;
    return c[1] >= lowest && c[1] <= highest && IsUtf8Continuation(c[2]) ? 3 : 0;
  }
  if (c[0] >= 0xF0 && c[0] <= 0xF4) {
    const unsigned char lowest = c[0] == 0xF0 ? 0x90 : 0x80;
    const unsigned char highest = c[0] == 0xF4 ? 0x8F : 0xBF;
    return c[1] >= lowest && c[1] <= highest && IsUtf8Continuation(c[2]) && IsUtf8Continuation(c[3])
               ? 4
               : 0;
  }
  return 0;
}

// The code point of a well-formed sequence of length bytes.
static unsigned long DecodeUtf8(const unsigned char* c, unsigned length) {
  unsigned long code_point = c[0] & (0x7F >> length);
  for (unsigned i = 1; i < length; ++i) code_point = (code_point << 6) | (c[i] & 0x3F);
  return code_point;
}

size_t MakeNamePrintable(char* name) {
  // Most names are plain ASCII without a control: skip to the first byte that needs a look.
  unsigned char* to = reinterpret_cast<unsigned char*>(name);
  while (*to >= 0x20 && *to < 0x7F) ++to;
  const bool utf8 = PrintedNamesAreUtf8();
  const unsigned char* from = to;
  while (*from != 0) {
    const unsigned length = utf8 ? Utf8SequenceLength(from) : 0;
    if (length == 0) {
      // One byte: in UTF-8 one of 0x80 to 0x9F that no sequence holds is a C1 control to every
      // 8-bit terminal (0x9B is CSI); in an ANSI code page it is a character.
      const unsigned char c = *from++;
      *to++ = IsControlByte(c) || (utf8 && c >= 0x80 && c <= 0x9F) ? '?' : c;
    } else if (IsHiddenCharacter(DecodeUtf8(from, length))) {
      *to++ = '?';
      from += length;
    } else {
      for (unsigned i = 0; i < length; ++i) *to++ = *from++;
    }
  }
  *to = 0;
  return static_cast<size_t>(to - reinterpret_cast<unsigned char*>(name));
}

void MakeNamePrintable(wchar_t* name) {
  for (wchar_t* c = name; *c != 0; ++c) {
    const unsigned long unit = static_cast<unsigned long>(*c);
    if (unit < 0x20 || unit == 0x7F || IsHiddenCharacter(unit)) *c = L'?';
  }
}

NameForm PrintedNameForm() { return StandardOutputIsConsole() ? NAME_NATIVE : NAME_8BIT; }

size_t GetPrintableProcessName(HANDLE process, NameForm form, char* name, NATIVECHAR* native_name,
                               DWORD size) {
  name[0] = '\0';
  native_name[0] = 0;
  if (form == NAME_NATIVE) {
    GetProcessNativeName(process, native_name, size);
    MakeNamePrintable(native_name);
    return 0;
  }
  GetProcessName(process, name, size);
  return MakeNamePrintable(name);
}

int ListProcesses() {
  std::vector<DWORD> process_ids;
  if (!TakeProcessSnapshot(&process_ids)) return ReportEnumerationFailure();
  char name[NAME_SIZE];
  NATIVECHAR native_name[NAME_SIZE];
  const NameForm form = PrintedNameForm();
  for (DWORD process_id : process_ids) {
    HANDLE process = OpenProcess(NAME_READ_ACCESS, FALSE, process_id);
    if (process == nullptr) continue;
    const size_t length = GetPrintableProcessName(process, form, name, native_name, NAME_SIZE);
    PrintOutputListingLine(static_cast<int>(process_id), name, length, native_name);
    CloseHandle(process);
  }
  return 0;
}
