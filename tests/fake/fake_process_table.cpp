/*
 * Stands in for the Windows process, module, version and console services, answering each from one
 * global table that tests fill through the Fake* setters. Enumeration, open, close and terminate
 * calls also append a FakeCall record in call order. OpenProcess hands out the address of a
 * FakeHandle kept in a deque, and every later service finds its handle by comparing addresses.
 * CloseHandle only marks the handle closed, so a second close, or any use after it, finds nothing
 * and fails. All state is global, so FakeReset must run before each test's setup; the Windows
 * build adds wide forms that call the 8-bit ones.
 */
#include "tests/fake/fake_process_table.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace {

// What a HANDLE from OpenProcess points at: the index of its process in the table, the access
// granted at open, and whether it is still open.
struct FakeHandle {
  size_t process_index;
  DWORD access;
  bool open;
};

// opens_seen is indexed like processes, and FakeAddProcess keeps the two the same length.
struct FakeTable {
  std::vector<FakeProcess> processes;
  std::vector<int> opens_seen;  // per process, how many opens succeeded so far
  // A deque: push_back never moves the elements already held, so addresses handed out as handles
  // stay valid while more are opened.
  std::deque<FakeHandle> handles;
  std::vector<FakeCall> calls;
  DWORD own_id = 0;
  DWORD enumeration_error = 0;  // 0: the enumeration succeeds
  std::string error_text;       // FormatMessageA's text for enumeration_error
  DWORD last_error = 0;
  bool open_ignores_low_bits = false;
  DWORD extra_bytes = 0;
  // open_now counts handles opened and not yet closed; most_open is the highest that count has
  // reached.
  int open_now = 0;
  int most_open = 0;
  std::string module_path = "C:\\volmo\\volmo.exe";
  std::string file_version = "1, 0, 0, 2";
  FakeVersionFault version_fault = FAKE_VERSION_OK;
  std::vector<std::string> version_queries;
  std::vector<std::string> version_paths;
  bool console = false;
  bool console_write_fails = false;
  std::u16string console_text;
};

FakeTable g_table;

// Only ever compared, never read through: the table's address serves as a module value that no
// other module can equal.
HMODULE const FAKE_EXECUTABLE_MODULE = reinterpret_cast<HMODULE>(&g_table);

char g_standard_output;
// Standard output is this byte's address, which GetConsoleMode and WriteConsoleW compare against.
HANDLE const FAKE_STANDARD_OUTPUT = &g_standard_output;

// A linear scan by address; a closed handle, or any pointer not handed out by OpenProcess, gives
// nullptr.
FakeHandle* FindHandle(HANDLE handle) {
  for (FakeHandle& h : g_table.handles) {
    if (&h == handle && h.open) return &h;
  }
  return nullptr;
}

void Record(FakeCallKind kind, DWORD id, DWORD access, UINT exit_code, bool succeeded) {
  g_table.calls.push_back(FakeCall{kind, id, access, exit_code, succeeded});
}

// The index of the process that OpenProcess(process_id) reaches, or the table's size: the one
// with that id or, where opens ignore the two low bits, one whose id is process_id with them clear.
size_t ProcessOpenedBy(DWORD process_id) {
  const std::vector<FakeProcess>& processes = g_table.processes;
  for (size_t i = 0; i < processes.size(); ++i) {
    if (processes[i].id == process_id) return i;
  }
  // The exact pass runs first, so an id held exactly always wins. With low bits ignored, 9 reaches
  // process 8 (9 & ~3 is 8), but never a process whose own id has a low bit set.
  for (size_t i = 0; i < processes.size() && g_table.open_ignores_low_bits; ++i) {
    if ((processes[i].id & 3u) == 0 && processes[i].id == (process_id & ~3u)) return i;
  }
  return processes.size();
}

bool HasReadRights(const FakeHandle& h) {
  // Both rights are needed; a handle opened with only one of them has no read rights.
  const DWORD read_rights = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;
  return (h.access & read_rights) == read_rights;
}

}  // namespace

FakeProcess FakeNamedProcess(DWORD id, const std::string& name) {
  FakeProcess p;
  p.id = id;
  p.name = name;
  return p;
}

// Replaces the whole table: processes, handles, records and counters are cleared, and the module
// path and file version return to their defaults.
void FakeReset() { g_table = FakeTable(); }

void FakeAddProcess(const FakeProcess& process) {
  g_table.processes.push_back(process);
  g_table.opens_seen.push_back(0);
}

// With first_id 100, count 3 and prefix "p", this adds 100 "p0.exe", 101 "p1.exe" and 102
// "p2.exe".
void FakeAddProcesses(DWORD first_id, int count, const std::string& name_prefix) {
  for (int i = 0; i < count; ++i) {
    FakeAddProcess(FakeNamedProcess(first_id + static_cast<DWORD>(i),
                                    name_prefix + std::to_string(i) + ".exe"));
  }
}

void FakeSetOwnProcessId(DWORD id) { g_table.own_id = id; }
void FakeSetEnumerationError(DWORD error, const std::string& system_text) {
  g_table.enumeration_error = error;
  g_table.error_text = system_text;
}
void FakeSetOpenIgnoresLowBits(bool ignores) { g_table.open_ignores_low_bits = ignores; }
void FakeSetExtraBytesReported(DWORD extra) { g_table.extra_bytes = extra; }

void FakeSetModulePath(const std::string& path) { g_table.module_path = path; }

void FakeSetVersion(const std::string& file_version, FakeVersionFault fault) {
  g_table.file_version = file_version;
  g_table.version_fault = fault;
}

const std::vector<std::string>& FakeVersionQueries() { return g_table.version_queries; }
const std::vector<std::string>& FakeVersionFilePaths() { return g_table.version_paths; }

void FakeSetConsole(bool is_console) { g_table.console = is_console; }
void FakeSetConsoleWriteFails(bool fails) { g_table.console_write_fails = fails; }
const std::u16string& FakeConsoleText() { return g_table.console_text; }

const std::vector<FakeCall>& FakeCalls() { return g_table.calls; }

std::vector<FakeCall> FakeCallsOf(FakeCallKind kind) {
  std::vector<FakeCall> selected;
  for (const FakeCall& call : g_table.calls) {
    if (call.kind == kind) selected.push_back(call);
  }
  return selected;
}

// Only successful terminations count; a refused one is in FakeCalls but not here.
std::vector<DWORD> FakeTerminatedIds() {
  std::vector<DWORD> ids;
  for (const FakeCall& call : g_table.calls) {
    if (call.kind == FAKE_TERMINATE && call.succeeded) ids.push_back(call.id);
  }
  return ids;
}

int FakeOpenHandleCount() { return g_table.open_now; }
int FakeMostHandlesOpenAtOnce() { return g_table.most_open; }

BOOL EnumProcesses(DWORD* process_ids, DWORD size_bytes, DWORD* bytes_returned) {
  // The record's id field holds the buffer size in bytes, not a process id.
  Record(FAKE_ENUM, size_bytes, 0, 0, g_table.enumeration_error == 0);
  if (g_table.enumeration_error != 0) {
    // A failing system may leave anything behind; the program must not use it.
    *bytes_returned = size_bytes;
    // GetLastError reports only this value; no other failing service sets it.
    g_table.last_error = g_table.enumeration_error;
    return FALSE;
  }
  // A 40-byte buffer holds 10 ids; with 3 processes, 3 are written and 12 bytes reported, or 14
  // with extra_bytes 2. The extra is added only when the total still fits the buffer.
  size_t fit = std::min<size_t>(size_bytes / sizeof(DWORD), g_table.processes.size());
  for (size_t i = 0; i < fit; ++i) process_ids[i] = g_table.processes[i].id;
  *bytes_returned = static_cast<DWORD>(fit * sizeof(DWORD));
  if (*bytes_returned + g_table.extra_bytes <= size_bytes) *bytes_returned += g_table.extra_bytes;
  return TRUE;
}

HANDLE OpenProcess(DWORD desired_access, BOOL /*inherit_handle*/, DWORD process_id) {
  const size_t i = ProcessOpenedBy(process_id);
  // An id that reaches no process is still recorded, as a failed open.
  if (i == g_table.processes.size()) {
    Record(FAKE_OPEN, process_id, desired_access, 0, false);
    return nullptr;
  }
  FakeProcess& p = g_table.processes[i];
  // opens_seen counts only granted opens, so a refused first open does not trigger the new name;
  // once applied, the name stays in the table.
  if (g_table.opens_seen[i] > 0 && !p.name_after_first_open.empty()) {
    p.name = p.name_after_first_open;
  }
  bool granted = true;
  // Asking for either read right requires grants_read, and asking for terminate requires
  // grants_terminate; each refusal is recorded with the access that was asked for.
  if ((desired_access & (PROCESS_QUERY_INFORMATION | PROCESS_VM_READ)) && !p.grants_read) {
    granted = false;
  }
  if ((desired_access & PROCESS_TERMINATE) && !p.grants_terminate) granted = false;
  Record(FAKE_OPEN, process_id, desired_access, 0, granted);
  if (!granted) return nullptr;
  ++g_table.opens_seen[i];
  g_table.handles.push_back(FakeHandle{i, desired_access, true});
  // Opening raises open_now and, where it sets a new high, most_open.
  g_table.most_open = std::max(g_table.most_open, ++g_table.open_now);
  return &g_table.handles.back();
}

// Only the first module is written, and only when the buffer holds one; bytes_needed claims five
// whatever the buffer's size.
BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD size_bytes, DWORD* bytes_needed) {
  FakeHandle* h = FindHandle(process);
  if (h == nullptr || !HasReadRights(*h)) return FALSE;
  if (!g_table.processes[h->process_index].modules_readable) return FALSE;
  // The program asks for room for one module: report more, as a real process has.
  if (bytes_needed != nullptr) *bytes_needed = 5 * sizeof(HMODULE);
  if (size_bytes >= sizeof(HMODULE)) modules[0] = FAKE_EXECUTABLE_MODULE;
  return TRUE;
}

#ifdef _WIN32
const char FAKE_IMAGE_FOLDER[] = "C:\\apps\\";
#else
const char FAKE_IMAGE_FOLDER[] = "/apps/";
#endif

BOOL QueryFullProcessImageNameA(HANDLE process, DWORD flags, char* name, DWORD* size) {
  FakeHandle* h = FindHandle(process);
  // Query rights are required and only flags 0 is answered.
  if (h == nullptr || (h->access & PROCESS_QUERY_INFORMATION) == 0 || flags != 0) return FALSE;
  const FakeProcess& p = g_table.processes[h->process_index];
  if (p.image_name_fails) {
    // A failing query may still have scribbled on the buffer.
    std::memset(name, 'X', *size);
    return FALSE;
  }
  const std::string path = FAKE_IMAGE_FOLDER + p.name;
  // As Windows: a path that does not fit, with its zero, is not written at all.
  if (path.size() >= *size) return FALSE;
  std::memcpy(name, path.c_str(), path.size() + 1);
  *size = static_cast<DWORD>(path.size());
  return TRUE;
}

DWORD GetProcessId(HANDLE process) {
  // Needs query rights, as on Windows; 0 on failure.
  FakeHandle* h = FindHandle(process);
  if (h == nullptr || (h->access & PROCESS_QUERY_INFORMATION) == 0) return 0;
  return g_table.processes[h->process_index].id;
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exit_code) {
  FakeHandle* h = FindHandle(process);
  if (h == nullptr || (h->access & PROCESS_QUERY_INFORMATION) == 0) return FALSE;
  const FakeProcess& p = g_table.processes[h->process_index];
  *exit_code = p.ended ? p.exit_code : STILL_ACTIVE;
  return TRUE;
}

BOOL GetProcessTimes(HANDLE process, FILETIME* creation_time, FILETIME* exit_time,
                     FILETIME* kernel_time, FILETIME* user_time) {
  FakeHandle* h = FindHandle(process);
  if (h == nullptr || (h->access & PROCESS_QUERY_INFORMATION) == 0) return FALSE;
  const FakeProcess& p = g_table.processes[h->process_index];
  // Fixed times: a nonzero exit time marks an ended process, zero a running one.
  if (!p.times_readable) return FALSE;
  *creation_time = FILETIME{1000, 1};
  *exit_time = p.ended ? FILETIME{2000, 1} : FILETIME{0, 0};
  *kernel_time = FILETIME{10, 0};
  *user_time = FILETIME{20, 0};
  return TRUE;
}

BOOL IsProcessCritical(HANDLE process, PBOOL critical) {
  FakeHandle* h = FindHandle(process);
  if (h == nullptr || (h->access & PROCESS_QUERY_INFORMATION) == 0) return FALSE;
  *critical = g_table.processes[h->process_index].critical ? TRUE : FALSE;
  return TRUE;
}

// Always recorded, with id 0 when the handle is unknown. The table is not changed, so a terminated
// process still opens and answers afterwards.
BOOL TerminateProcess(HANDLE process, UINT exit_code) {
  FakeHandle* h = FindHandle(process);
  DWORD id = h ? g_table.processes[h->process_index].id : 0;
  bool allowed = h != nullptr && (h->access & PROCESS_TERMINATE) &&
                 !g_table.processes[h->process_index].terminate_refused;
  Record(FAKE_TERMINATE, id, 0, exit_code, allowed);
  return allowed ? TRUE : FALSE;
}

BOOL CloseHandle(HANDLE object) {
  FakeHandle* h = FindHandle(object);
  if (h == nullptr) {
    Record(FAKE_CLOSE, 0, 0, 0, false);
    return FALSE;
  }
  h->open = false;
  // open_now falls here, so a handle never closed leaves it above zero at the end of a test.
  --g_table.open_now;
  Record(FAKE_CLOSE, g_table.processes[h->process_index].id, 0, 0, true);
  return TRUE;
}

DWORD GetCurrentProcessId() { return g_table.own_id; }

DWORD GetLastError() { return g_table.last_error; }

DWORD FormatMessageA(DWORD flags, const void* source, DWORD message_id, DWORD /*language_id*/,
                     char* buffer, DWORD size, va_list* arguments) {
  // Answers only the enumeration's error code with the exact flags, no source or arguments, and a
  // buffer longer than the text; it returns the length without the zero.
  if (flags != (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS) || source != nullptr ||
      arguments != nullptr || message_id != g_table.enumeration_error ||
      g_table.error_text.empty() || g_table.error_text.size() >= size) {
    return 0;
  }
  std::memcpy(buffer, g_table.error_text.c_str(), g_table.error_text.size() + 1);
  return static_cast<DWORD>(g_table.error_text.size());
}

// The fake's version block: a marker, then the FileVersion text with its zero. Its size is
// what GetFileVersionInfoSizeA reports, and VerQueryValueA points inside it.
static const char FAKE_BLOCK_MARKER[] = "FAKE-VERSION-BLOCK";

HMODULE GetModuleHandleA(const char* module_name) {
  // Only the null name, meaning the executable itself, is known.
  return module_name == nullptr ? FAKE_EXECUTABLE_MODULE : nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, char* file_name, DWORD size) {
  if (module != FAKE_EXECUTABLE_MODULE || g_table.version_fault == FAKE_PATH_FAILS) return 0;
  if (g_table.version_fault == FAKE_PATH_TRUNCATED) {
    // Fills size - 1 'C's, zero-terminates and returns size, which is how a cut path looks.
    std::memset(file_name, 'C', size - 1);
    file_name[size - 1] = '\0';
    return size;
  }
  // As Windows: a path that does not fit is cut, zero-terminated, and reported as size.
  const size_t length = std::min<size_t>(g_table.module_path.size(), size - 1);
  std::memcpy(file_name, g_table.module_path.data(), length);
  file_name[length] = '\0';
  return length < g_table.module_path.size() ? size : static_cast<DWORD>(length);
}

DWORD GetFileVersionInfoSizeA(const char* file_name, DWORD* handle) {
  g_table.version_paths.push_back(file_name);
  *handle = 0;
  if (g_table.version_fault == FAKE_NO_VERSION_INFO) return 0;
  // The marker's sizeof counts its zero: 19, plus the default "1, 0, 0, 2" (10) and its zero,
  // makes 30.
  return static_cast<DWORD>(sizeof(FAKE_BLOCK_MARKER) + g_table.file_version.size() + 1);
}

BOOL GetFileVersionInfoA(const char* file_name, DWORD /*handle*/, DWORD size, void* data) {
  g_table.version_paths.push_back(file_name);
  const size_t needed = sizeof(FAKE_BLOCK_MARKER) + g_table.file_version.size() + 1;
  // A buffer smaller than the size GetFileVersionInfoSizeA reports is refused, and nothing is
  // written.
  if (size < needed) return FALSE;
  char* block = static_cast<char*>(data);
  std::memcpy(block, FAKE_BLOCK_MARKER, sizeof(FAKE_BLOCK_MARKER));
  std::memcpy(block + sizeof(FAKE_BLOCK_MARKER), g_table.file_version.c_str(),
              g_table.file_version.size() + 1);
  return TRUE;
}

BOOL VerQueryValueA(const void* block, const char* sub_block, void** buffer, UINT* length) {
  g_table.version_queries.push_back(sub_block);
  const char* bytes = static_cast<const char*>(block);
  // The block must begin with the marker, so only a block filled by GetFileVersionInfoA is read;
  // every query is recorded before this check.
  if (std::memcmp(bytes, FAKE_BLOCK_MARKER, sizeof(FAKE_BLOCK_MARKER)) != 0) return FALSE;
  if (g_table.version_fault == FAKE_NO_FILE_VERSION ||
      std::string(sub_block) != "\\StringFileInfo\\0c0904b0\\FileVersion") {
    return FALSE;
  }
  *buffer = const_cast<char*>(bytes + sizeof(FAKE_BLOCK_MARKER));
  *length = static_cast<UINT>(g_table.file_version.size() + 1);
  return TRUE;
}

HANDLE GetStdHandle(DWORD std_handle) {
  return std_handle == STD_OUTPUT_HANDLE ? FAKE_STANDARD_OUTPUT : nullptr;
}

BOOL GetConsoleMode(HANDLE console, DWORD* mode) {
  if (console != FAKE_STANDARD_OUTPUT || !g_table.console) return FALSE;
  *mode = 3;  // processed output, wrap at end of line
  return TRUE;
}

BOOL WriteConsoleW(HANDLE console, const void* buffer, DWORD units, DWORD* units_written,
                   void* /*reserved*/) {
  *units_written = 0;
  if (console != FAKE_STANDARD_OUTPUT || !g_table.console || g_table.console_write_fails) {
    return FALSE;
  }
  const WCHAR* text = static_cast<const WCHAR*>(buffer);
  // Each unit is appended to the recorded text; failed writes append nothing and report zero units
  // written.
  for (DWORD i = 0; i < units; ++i) g_table.console_text += static_cast<char16_t>(text[i]);
  *units_written = units;
  return TRUE;
}

#ifndef _WIN32
int MultiByteToWideChar(UINT /*code_page*/, DWORD /*flags*/, const char* text, int length,
                        WCHAR* wide, int wide_units) {
  // A wide_units of 0 asks for the size needed, one unit per byte; a buffer that is too small
  // fails with 0.
  if (wide_units == 0) return length;
  if (wide_units < length) return 0;
  for (int i = 0; i < length; ++i) wide[i] = static_cast<unsigned char>(text[i]);
  return length;
}

// Linux names are bytes already: the program never converts one.
int WideCharToMultiByte(UINT /*code_page*/, DWORD /*flags*/, const WCHAR* /*wide*/,
                        int /*wide_units*/, char* /*text*/, int /*length*/,
                        const char* /*default_char*/, PBOOL /*used_default_char*/) {
  return 0;
}
#endif

#ifdef _WIN32
// The Windows build takes paths and the names it compares in UTF-16 (NATIVECHAR). The fake
// answers those forms from the same table: each calls the 8-bit form and widens its buffer unit
// for unit, so that what it leaves behind (a cut name, scribbles) is the same. Its texts are
// ASCII.
namespace {

std::string Narrow(const WCHAR* text) {
  std::string narrow;
  // Drops each unit's high byte, which keeps the text unchanged only for ASCII.
  for (; *text != 0; ++text) narrow += static_cast<char>(*text);
  return narrow;
}

void Widen(const std::vector<char>& from, WCHAR* to) {
  // Copies the whole vector, so to must hold from.size() units.
  for (size_t i = 0; i < from.size(); ++i) to[i] = static_cast<unsigned char>(from[i]);
}

}  // namespace

BOOL QueryFullProcessImageNameW(HANDLE process, DWORD flags, WCHAR* name, DWORD* size) {
  // The narrow buffer has the caller's size, so the 8-bit form takes the same fit decision, and
  // its scribbles on failure are widened into name too.
  std::vector<char> narrow(*size);
  DWORD length = *size;
  const BOOL read = QueryFullProcessImageNameA(process, flags, narrow.data(), &length);
  Widen(narrow, name);
  if (!read) return FALSE;
  // FindHandle cannot fail here, since the 8-bit form succeeded with the same handle.
  const std::u16string& wide = g_table.processes[FindHandle(process)->process_index].wide_name;
  if (wide.empty()) {
    *size = length;
    return TRUE;
  }
  const std::string folder = FAKE_IMAGE_FOLDER;
  // The same rule as the 8-bit form, with the wide name counted in UTF-16 units: the path and its
  // zero must fit in *size.
  if (folder.size() + wide.size() >= *size) return FALSE;
  for (size_t i = 0; i < folder.size(); ++i) name[i] = static_cast<unsigned char>(folder[i]);
  for (size_t i = 0; i < wide.size(); ++i) name[folder.size() + i] = wide[i];
  *size = static_cast<DWORD>(folder.size() + wide.size());
  name[*size] = 0;
  return TRUE;
}

DWORD GetModuleFileNameW(HMODULE module, WCHAR* file_name, DWORD size) {
  std::vector<char> narrow(size);
  // The count is the 8-bit form's, so a cut path still returns size.
  DWORD length = GetModuleFileNameA(module, narrow.data(), size);
  Widen(narrow, file_name);
  return length;
}

DWORD GetFileVersionInfoSizeW(const WCHAR* file_name, DWORD* handle) {
  // The path is recorded narrowed in the version paths.
  return GetFileVersionInfoSizeA(Narrow(file_name).c_str(), handle);
}

BOOL GetFileVersionInfoW(const WCHAR* file_name, DWORD handle, DWORD size, void* data) {
  return GetFileVersionInfoA(Narrow(file_name).c_str(), handle, size, data);
}
#endif
