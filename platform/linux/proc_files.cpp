// Reading /proc (see proc_files.h). Paths are put together by plain copies: a listing builds
// one for every process, and a formatted print would cost more than the rest of the process's
// naming.
#include "platform/linux/proc_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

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

namespace {

// Field `number` (3 or more) of a /proc stat text, or nullptr. The command name, the second
// field, may hold any byte, ")" included: the fields after it start after the last ")".
const char* StatField(const char* stat, int number) {
  const char* field = std::strrchr(stat, ')');
  if (field == nullptr || field[1] != ' ') return nullptr;
  field += 2;
  for (int at = 3; at < number; ++at) {
    field = std::strchr(field, ' ');
    if (field == nullptr) return nullptr;
    ++field;
  }
  return field;
}

}  // namespace

bool ReadProcStat(int proc_dir, ProcStat* stat) {
  char text[1024];
  if (!ReadSmallFile(proc_dir, "stat", text, sizeof(text))) return false;
  // The fields by their numbers in proc(5).
  const char* state = StatField(text, 3);
  const char* flags = StatField(text, 9);
  const char* threads = StatField(text, 20);
  const char* start_time = StatField(text, 22);
  const char* exit_signal = StatField(text, 38);
  if (state == nullptr || flags == nullptr || threads == nullptr || start_time == nullptr ||
      exit_signal == nullptr) {
    return false;
  }
  stat->state = *state;
  stat->flags = std::strtoul(flags, nullptr, 10);
  stat->threads = std::strtol(threads, nullptr, 10);
  stat->start_time = std::strtoull(start_time, nullptr, 10);
  stat->exit_signal = std::strtol(exit_signal, nullptr, 10);
  // The last field, since Linux 3.5: the status that the parent's wait would give.
  const char* exit_code = StatField(text, 52);
  stat->exit_code =
      exit_code != nullptr ? static_cast<int>(std::strtol(exit_code, nullptr, 10)) : -1;
  return true;
}

namespace {

// No status file is this long: a process in all 65,536 supplementary groups the kernel allows
// has a Groups line of some 720 kB.
const size_t MAX_STATUS_BYTES = 16 << 20;

}  // namespace

StatusLineResult ReadStatusLine(int dir, const char* path, const char* key, char* value,
                                size_t size) {
  int fd = openat(dir, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return STATUS_MISSING;
  const size_t key_length = std::strlen(key);
  size_t matched = 0;     // bytes of the key that the current line starts with
  bool skipping = false;  // the current line is not the one
  size_t copied = 0;      // bytes of the value, once the key has matched
  bool done = false, found = false;
  char chunk[4096];
  for (size_t total = 0; !done && total < MAX_STATUS_BYTES;) {
    const ssize_t length = read(fd, chunk, sizeof(chunk));
    if (length <= 0) {
      found = (length == 0 && matched == key_length);  // a last line without its line end
      break;
    }
    total += static_cast<size_t>(length);
    for (ssize_t i = 0; i < length && !done; ++i) {
      const char c = chunk[i];
      if (matched == key_length) {
        done = (c == '\n' || copied + 1 >= size);
        found = (c == '\n');
        if (!done) value[copied++] = c;
      } else if (c == '\n') {
        matched = 0;
        skipping = false;
      } else if (!skipping && c == key[matched]) {
        ++matched;
      } else {
        skipping = true;
      }
    }
  }
  close(fd);
  if (!found) return LINE_MISSING;
  value[copied] = '\0';
  return LINE_FOUND;
}

DWORD ReadOwnProcId() {
  char link[16];
  ssize_t length = readlink("/proc/self", link, sizeof(link) - 1);
  if (length <= 0) return 0;
  link[length] = '\0';
  return static_cast<DWORD>(std::strtoul(link, nullptr, 10));
}
