// Where a process's /proc entries are read from (see ProcEntry in process_handles.h). Paths are
// put together by plain copies: a listing builds one for every process, and a formatted print
// would cost more than the rest of the process's naming.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/linux/process_handles.h"

namespace {

const char PROC_PREFIX[] = "/proc/";
const unsigned PROC_PREFIX_LENGTH = sizeof(PROC_PREFIX) - 1;

// "00" to "99": a decimal number is written two digits at a time.
const char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Process ids run to seven digits, so the short ones are tested first.
unsigned DecimalDigits(DWORD value) {
  if (value < 10) return 1;
  if (value < 100) return 2;
  if (value < 1000) return 3;
  if (value < 10000) return 4;
  if (value < 100000) return 5;
  if (value < 1000000) return 6;
  if (value < 10000000) return 7;
  if (value < 100000000) return 8;
  return value < 1000000000 ? 9 : 10;
}

// Writes the pair of digits of value (below 100) at out.
void WriteDigitPair(char* out, DWORD value) {
  // Two plain stores: a two-byte memcpy into a buffer of unknown size is a checked call where
  // the C library's copies are fortified.
  out[0] = DIGIT_PAIRS[2 * value];
  out[1] = DIGIT_PAIRS[2 * value + 1];
}

// Writes value in decimal at out, without a terminating zero; returns the end of the digits.
char* WriteDecimal(char* out, DWORD value) {
  char* const end = out + DecimalDigits(value);
  char* digit = end;
  for (; value >= 100; value /= 100) {
    digit -= 2;
    WriteDigitPair(digit, value % 100);
  }
  if (value >= 10) {
    WriteDigitPair(digit - 2, value);
  } else {
    *--digit = static_cast<char>('0' + value);
  }
  return end;
}

}  // namespace

ProcEntry ProcEntryOfId(DWORD process_id) {
  ProcEntry entry{};
  entry.dir = AT_FDCWD;
  std::memcpy(entry.prefix, PROC_PREFIX, PROC_PREFIX_LENGTH);
  char* end = WriteDecimal(entry.prefix + PROC_PREFIX_LENGTH, process_id);
  *end++ = '/';
  *end = '\0';
  entry.prefix_length = static_cast<unsigned>(end - entry.prefix);
  return entry;
}

ProcEntry ProcEntryOfDirectory(int proc_dir) {
  ProcEntry entry{};
  entry.dir = proc_dir;
  entry.prefix_length = 0;
  entry.prefix[0] = '\0';
  return entry;
}

bool ProcEntryOfThread(int task_dir, const char* thread_name, ProcEntry* entry) {
  const size_t length = std::strlen(thread_name);
  if (length + 2 > sizeof(entry->prefix)) return false;
  *entry = ProcEntry{};
  entry->dir = task_dir;
  std::memcpy(entry->prefix, thread_name, length);
  entry->prefix[length] = '/';
  entry->prefix[length + 1] = '\0';
  entry->prefix_length = static_cast<unsigned>(length + 1);
  return true;
}

bool ReadSmallFile(int dir, const char* path, char* text, size_t size) {
  int fd = openat(dir, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t length = read(fd, text, size - 1);
  close(fd);
  if (length <= 0) return false;
  text[length] = '\0';
  return true;
}
