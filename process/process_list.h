// Process snapshots, process names and the "-l" listing.
#ifndef VOLMO_PROCESS_PROCESS_LIST_H
#define VOLMO_PROCESS_PROCESS_LIST_H

#include <cstddef>
#include <vector>

#include "platform/process_services.h"

// The room a snapshot first offers the system, in ids: more processes than almost any machine
// runs, so that one enumeration sees them all (each enumeration is a fresh pass over every
// process). A snapshot grows past it as far as the system needs. Room that the system does not
// fill costs no memory: it is never touched.
const DWORD FIRST_SNAPSHOT_CAPACITY = 1 << 16;

// Query information and memory read: the rights that reading a process's name needs, with which
// the listing and the search by name open each process.
const DWORD NAME_READ_ACCESS = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;

// The result of a command that could not take its snapshot: the system could not enumerate the
// processes, so none can be seen (not the same as seeing none).
const int ENUMERATION_FAILED = -5;

// Fills process_ids (size_bytes long) with the ids of the running processes and sets *count to
// how many it wrote, whole ids only. FALSE when the enumeration failed (the system's last error
// says why); *count is then 0.
BOOL EnumProcessIds(DWORD* process_ids, DWORD size_bytes, DWORD* count);

// Fills process_ids with the ids of every running process, in the order the system reports
// them. Starts with room for FIRST_SNAPSHOT_CAPACITY ids and doubles it, asking afresh, while
// the system fills the whole buffer, so that no process is dropped on a busy machine. FALSE when
// the enumeration failed (the system's last error says why); process_ids is then empty.
BOOL TakeProcessSnapshot(std::vector<DWORD>* process_ids);

// Writes "Error: Enumerating processes: REASON" in one line on standard error, REASON being the
// system's text for its last error, and returns ENUMERATION_FAILED. Called right after a
// snapshot failed, before anything else can set the last error.
int ReportEnumerationFailure();

// The size of a name buffer, in units: room for any file name (at most 255 units of the
// system's own text) in any 8-bit text, where a unit takes at most 3 bytes (UTF-8; 2 in the
// double-byte code pages).
const DWORD NAME_SIZE = 3 * MAX_PATH;

// Writes the base name of the process's executable into name (size bytes, at least 10), or
// "[unknown]" when it cannot be read. The name is the system's record of the file the process
// was started from, read only once the process's module list can be read (a process still
// starting has none); a name that does not fit whole is not read. The text is always
// zero-terminated.
void GetProcessName(HANDLE process, char* name, DWORD size);

// The same in the system's own text (see NATIVECHAR), for comparing names exactly.
void GetProcessNativeName(HANDLE process, NATIVECHAR* name, DWORD size);

// Replaces, in place, each character of a name that could drive the terminal or hide itself
// with one "?", before the name is printed: the control bytes 0x01 to 0x1F and 0x7F; and where
// printed names are UTF-8 (see PrintedNamesAreUtf8), each C1 control character (C2 80 to C2 9F),
// each byte 0x80 to 0x9F that is not part of a well-formed sequence (0x9B is CSI to an 8-bit
// terminal), and the invisible and bidirectional formatting characters (U+200B, U+200E, U+200F,
// U+2028 to U+202E, U+2060, U+2066 to U+2069, U+061C, U+FEFF). A name may hold any byte on
// Linux: a line feed or tab in one would forge listing lines, an escape or CSI would drive the
// terminal, "\u202Edhss" would read "sshd". Every other byte stays exactly as it is. Names are
// compared as they really are. Returns the name's length afterwards, in bytes.
size_t MakeNamePrintable(char* name);

// The same for a name in UTF-16, unit by unit: 0x01 to 0x1F, 0x7F, the C1 control characters
// U+0080 to U+009F (CSI, NEL, ...), which a console may obey, and the invisible and
// bidirectional formatting characters; in UTF-16 they are characters of their own, whatever the
// ANSI code page makes of the bytes 0x80 to 0x9F.
void MakeNamePrintable(wchar_t* name);

// The form in which a name is to be printed: the 8-bit text, or the system's own text (which a
// console takes; see PrintOutputName).
enum NameForm { NAME_8BIT, NAME_NATIVE };

// Reads a process's name for printing, in the form given: the system's own text into
// native_name, or the 8-bit name into name (both size units long); the other is left empty.
// Control characters are shown as "?". Returns the length of the 8-bit name, 0 for the other.
size_t GetPrintableProcessName(HANDLE process, NameForm form, char* name, NATIVECHAR* native_name,
                               DWORD size);

// The form in which standard output shows names in this run.
NameForm PrintedNameForm();

// Writes "id<TAB>name" for every process in a fresh snapshot that opens for query and memory
// read, and returns 0 (also when no line was written). When no snapshot can be taken it writes
// nothing on standard output, reports the failure and returns ENUMERATION_FAILED.
int ListProcesses();

#endif
