#include "process/kill_command.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/standard_output.h"
#include "process/process_list.h"
#include "process/text_compare.h"

static const DWORD KILL_ACCESS = NAME_READ_ACCESS | PROCESS_TERMINATE;
static const DWORD KILL_ACCESS_FALLBACK = PROCESS_TERMINATE;
static const UINT KILL_EXIT_CODE = 0xFFFFFFFF;

// White space in a target: tab to carriage return, and space; nothing else, in any script.
template <typename Unit>
static bool IsTargetSpace(Unit c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

template <typename Unit>
static bool IsDecimalDigit(Unit c) {
  return c >= '0' && c <= '9';
}

// The largest magnitudes that an id may be written with: an id is the system's 32 bits, which
// print as a signed number, so "4294967295" and "-1" both name 0xFFFFFFFF, and "-2147483648" is
// the most negative. A longer number is no id: taken modulo 2^32 it would name another process.
static const unsigned long long LARGEST_ID_VALUE = 0xFFFFFFFFull;
static const unsigned long long LARGEST_NEGATED_ID_VALUE = 0x80000000ull;

// The shell completions (packaging/completions/: _volmo_is_id in volmo.bash, _volmo_not_ids in
// _volmo, __volmo_is_id in volmo.fish) never offer a name that this rule reads as an id: keep
// them in step.
// The rule over any text unit: on Windows it runs over the UTF-16 text that the user typed, where
// a full-width digit is no digit (the ANSI code page would spell it as one).
template <typename Unit>
static bool ParseProcessIdText(const Unit* target, int* process_id) {
  const Unit* p = target;
  while (IsTargetSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  if (!IsDecimalDigit(*p)) return false;
  const unsigned long long largest = negative ? LARGEST_NEGATED_ID_VALUE : LARGEST_ID_VALUE;
  unsigned long long value = 0;
  for (; IsDecimalDigit(*p); ++p) {
    value = value * 10u + static_cast<unsigned long long>(*p - '0');
    if (value > largest) return false;
  }
  while (IsTargetSpace(*p)) ++p;
  if (*p != 0) return false;
  DWORD id = static_cast<DWORD>(value);
  if (negative) id = 0u - id;
  *process_id = static_cast<int>(id);
  return true;
}

bool ParseProcessId(const char* target, int* process_id) {
  return ParseProcessIdText(target, process_id);
}

bool ParseProcessId(const wchar_t* target, int* process_id) {
  return ParseProcessIdText(target, process_id);
}

BOOL FindProcessByName(const NATIVECHAR* name, DWORD* process_id) {
  *process_id = 0;
  std::vector<DWORD> process_ids;
  if (!TakeProcessSnapshot(&process_ids)) return FALSE;
  // Volmo must never pick itself: it would end before its line is written.
  const DWORD own_id = GetCurrentProcessId();
  NATIVECHAR candidate_name[NAME_SIZE];
  DWORD found = 0;
  for (size_t i = 0; i < process_ids.size() && found == 0; ++i) {
    if (process_ids[i] == own_id) continue;
    HANDLE process = OpenProcess(NAME_READ_ACCESS, FALSE, process_ids[i]);
    if (process == nullptr) continue;
    GetProcessNativeName(process, candidate_name, NAME_SIZE);
    if (EqualsIgnoringCase(name, candidate_name)) found = process_ids[i];
    CloseHandle(process);
  }
  *process_id = found;
  return TRUE;
}

static bool StillBearsName(HANDLE process, const NATIVECHAR* name) {
  NATIVECHAR current_name[NAME_SIZE];
  GetProcessNativeName(process, current_name, NAME_SIZE);
  return EqualsIgnoringCase(name, current_name);
}

// Whether a handle is for the process whose id is exactly id. Windows opens a process by an id
// that is not exactly its own (it ignores the two low bits: 317 opens 316), so a handle opened by
// a typed id may be another process's. A handle with query rights says whose it is; one with
// terminate rights alone cannot, and is taken only when the system lists id as a process's (an
// enumeration that fails lists none).
static bool IsHandleOfId(HANDLE process, DWORD id) {
  const DWORD handle_id = GetProcessId(process);
  if (handle_id != 0) return handle_id == id;
  std::vector<DWORD> process_ids;
  return TakeProcessSnapshot(&process_ids) &&
         std::find(process_ids.begin(), process_ids.end(), id) != process_ids.end();
}

// Whether the process behind the handle has already ended. A process that has exited still opens
// while some program holds a handle to it, and Wine even reports its termination as done. Its
// exit time tells, whatever code it exited with: one that exited with 259 (STILL_ACTIVE) would
// look alive by its code. Where the handle cannot read the times, the exit code tells.
static bool HasEnded(HANDLE process) {
  FILETIME creation_time{}, exit_time{}, kernel_time{}, user_time{};
  if (GetProcessTimes(process, &creation_time, &exit_time, &kernel_time, &user_time)) {
    return exit_time.dwLowDateTime != 0 || exit_time.dwHighDateTime != 0;
  }
  DWORD exit_code = 0;
  return GetExitCodeProcess(process, &exit_code) && exit_code != STILL_ACTIVE;
}

// Whether the system marks the process critical: its end stops the machine. A handle that cannot
// tell (terminate rights alone) leaves it not critical.
static bool IsCritical(HANDLE process) {
  BOOL critical = FALSE;
  return IsProcessCritical(process, &critical) && critical;
}

static int ReportNotFound(const char* target, const NATIVECHAR* native_target) {
  PrintOutput("Process not found : ");
  PrintOutputName(target, native_target);
  PrintOutput("\n");
  return -2;
}

int KillProcess(const char* target, const NATIVECHAR* native_target) {
  int process_id = 0;
  const bool by_name = !ParseProcessId(native_target, &process_id) || process_id == 0;
  if (by_name) {
    DWORD found = 0;
    if (!FindProcessByName(native_target, &found)) return ReportEnumerationFailure();
    process_id = static_cast<int>(found);
    if (process_id == 0) return ReportNotFound(target, native_target);
  }
  const DWORD id = static_cast<DWORD>(process_id);
  HANDLE process = OpenProcess(KILL_ACCESS, FALSE, id);
  if (process == nullptr) process = OpenProcess(KILL_ACCESS_FALLBACK, FALSE, id);
  // A critical process is refused as one that cannot be opened.
  if (process != nullptr && (!IsHandleOfId(process, id) || IsCritical(process))) {
    CloseHandle(process);
    process = nullptr;
  }
  if (process == nullptr) {
    PrintOutput("Error: Opening process: %d\n", process_id);
    return -1;
  }
  // The search released its handle before this open, so the process it found may have ended
  // and its id gone to another. Only a process that still bears the name is terminated.
  if (by_name && !StillBearsName(process, native_target)) {
    CloseHandle(process);
    return ReportNotFound(target, native_target);
  }
  char name[NAME_SIZE];
  NATIVECHAR native_name[NAME_SIZE];
  GetPrintableProcessName(process, PrintedNameForm(), name, native_name, NAME_SIZE);
  PrintOutputNumberAndName("Terminating Process - %d : %s\n", process_id, name, native_name);
  const BOOL terminated = !HasEnded(process) && TerminateProcess(process, KILL_EXIT_CODE);
  CloseHandle(process);
  if (!terminated) {
    PrintOutput("Error: Terminating process: %d\n", process_id);
    return -3;
  }
  return 0;
}
