// Fuzzes the entry function over arbitrary argument vectors (any count, any bytes, entries
// missing), with the fake process table linked in place of the platform layer. Every run must
// print exactly what a small model of the program says, on standard output and on standard
// error, terminate nothing but the process that the target names by id or by name, and close
// every handle it opened.
//
// Input: the first byte's low two bits add up to 3 to the count beyond the entries given (the
// vector then holds null entries there), and its bit 3 makes the enumeration of processes fail;
// the rest is the entries, separated by zero bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/dispatch.h"
#include "cli/version_banner.h"
#include "tests/fake/fake_process_table.h"

namespace {

const DWORD OWN_ID = 77;

// The table every run starts from: in snapshot order.
std::vector<FakeProcess> Table() {
  std::vector<FakeProcess> table;
  auto add = [&](DWORD id, const char* name) -> FakeProcess& {
    table.push_back(FakeNamedProcess(id, name));
    return table.back();
  };
  add(4, "System");
  add(8, "notepad.exe");
  add(12, "NOTEPAD.EXE");
  add(OWN_ID, "volmo");
  add(16, "ghost.exe").modules_readable = false;
  add(20, "kill-only.exe").grants_read = false;
  add(24, "stubborn.exe").terminate_refused = true;
  add(28, "guarded.exe").grants_terminate = false;
  add(32, "volmo");
  add(0xFFFFFFFF, "minus-one.exe");
  add(0x80000000, "\xC4rger.exe");
  add(36,
      "c\x01"
      "d.exe");  // printed as "c?d.exe", like the next, but matched as it is
  add(40, "c?d.exe");
  add(44,
      "csi\xC2\x9B"
      "2J.exe");  // printed as "csi?2J.exe", like the next
  add(48, "csi?2J.exe");
  add(52, "caf\xC3\xA9 nb\xC2\xA0sp \x80.exe");  // printed as it is
  add(56, "ended.exe").ended = true;  // exited, still held: opens, but nothing to terminate
  add(60, "7z.exe");                  // begins with the id of the process below
  add(7, "seven.exe");
  return table;
}

bool FoldedEqual(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// A target is an id only when the whole of it is: white space, one optional sign, digits, white
// space, whose digits denote at most 4294967295 (2147483648 after "-"); a "-" negates modulo
// 2^32. 0 is searched as a name, as is everything else.
std::int32_t ModelTargetId(const std::string& text) {
  auto is_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t digits = i;
  const std::uint64_t largest = negative ? 2147483648u : 4294967295u;
  std::uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (value > largest) return 0;
  }
  if (i == digits) return 0;
  while (i < text.size() && is_space(text[i])) ++i;
  if (i != text.size()) return 0;
  if (negative) value = (4294967296u - value) % 4294967296u;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

const char USAGE[] =
    "Usage: Volmo [command] ...\n"
    "   Volmo -l                                 - list processes\n"
    "   Volmo -k [ProcessID | ProcessName]       - kill process\n";

std::string NameThrough(const FakeProcess& p, bool readable) {
  return readable && p.modules_readable ? p.name : "[unknown]";
}

// A name as the program prints it on Linux: control bytes, bytes 0x80 to 0x9F outside any
// well-formed UTF-8 sequence, and the C1 controls and invisible or bidirectional formatting
// characters, each as one "?".
std::string Printed(const std::string& name) {
  const std::u32string hidden =
      U"\u061C\u200B\u200E\u200F\u2028\u2029\u202A\u202B\u202C\u202D"
      U"\u202E\u2060\u2066\u2067\u2068\u2069\uFEFF";
  std::string printed;
  for (size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // A well-formed sequence: its length from the lead byte, continuation bytes, and a value
    // that its length may carry (no overlong form, no surrogate, nothing past U+10FFFF).
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    char32_t value = length == 1 ? c : c & (0xFF >> (length + 1));
    bool formed = length > 1 && i + length <= name.size();
    for (size_t k = 1; formed && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(name[i + k]);
      formed = (next & 0xC0) == 0x80;
      value = (value << 6) | (next & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    formed = formed && value >= least[length] && value <= 0x10FFFF &&
             !(value >= 0xD800 && value <= 0xDFFF);
    if (formed) {
      const bool hide = (value >= 0x80 && value <= 0x9F) || hidden.find(value) != hidden.npos;
      printed += hide ? std::string("?") : name.substr(i, length);
      i += length;
    } else {
      printed += (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) ? '?' : name[i];
      ++i;
    }
  }
  return printed;
}

// The failure that the enumeration gives when the input asks for it, and its line.
const DWORD ENUMERATION_ERROR = 2;
const char ENUMERATION_ERROR_TEXT[] = "No such file or directory";
const std::string ENUMERATION_FAILURE =
    std::string("Error: Enumerating processes: ") + ENUMERATION_ERROR_TEXT + "\n";

// What the program must print and return, and the one id it may terminate (0: none).
struct Expected {
  std::string output;
  int result;
  DWORD killed;
  std::string errors;  // on standard error
};

Expected ModelKill(const std::vector<FakeProcess>& table, const std::string& target,
                   bool enumeration_fails) {
  std::int32_t id = ModelTargetId(target);
  const bool by_name = (id == 0);
  if (by_name && enumeration_fails) return {"", -5, 0, ENUMERATION_FAILURE};
  if (by_name) {
    for (const FakeProcess& p : table) {
      if (p.id != OWN_ID && p.grants_read && FoldedEqual(target, NameThrough(p, true))) {
        id = static_cast<std::int32_t>(p.id);
        break;
      }
    }
    if (id == 0) return {"Process not found : " + target + "\n", -2, 0, ""};
  }
  const FakeProcess* p = nullptr;
  for (const FakeProcess& candidate : table) {
    if (candidate.id == static_cast<DWORD>(id)) p = &candidate;
  }
  const std::string id_text = std::to_string(id);
  // A handle with terminate rights alone cannot say whose it is: only the enumeration, listing
  // the id, lets it be used.
  if (p == nullptr || !p->grants_terminate || (!p->grants_read && enumeration_fails))
    return {"Error: Opening process: " + id_text + "\n", -1, 0, ""};
  const std::string line =
      "Terminating Process - " + id_text + " : " + Printed(NameThrough(*p, p->grants_read)) + "\n";
  if (p->terminate_refused || p->ended)
    return {line + "Error: Terminating process: " + id_text + "\n", -3, 0, ""};
  return {line, 0, p->id, ""};
}

Expected Model(const std::vector<FakeProcess>& table, int argc, char** argv,
               bool enumeration_fails) {
  if (argc > 1 && argv[1] != nullptr) {
    const std::string command = argv[1];
    if (FoldedEqual(command, "-l")) {
      if (enumeration_fails) return {"", -5, 0, ENUMERATION_FAILURE};
      std::string listing;
      for (const FakeProcess& p : table) {
        if (p.grants_read) {
          listing += std::to_string(static_cast<std::int32_t>(p.id)) + "\t" +
                     Printed(NameThrough(p, true)) + "\n";
        }
      }
      return {listing, 0, 0, ""};
    }
    if (FoldedEqual(command, "-k")) {
      if (argc < 3 || argv[2] == nullptr) return {USAGE, 1, 0, ""};
      return ModelKill(table, argv[2], enumeration_fails);
    }
    const std::string banner =
        std::string("Volmo Version 1, 0, 0, 2\n") + ATTRIBUTION_LINE + "\n" + USAGE;
    for (const char* help : {"-h", "--help", "-?", "/?"}) {
      if (FoldedEqual(command, help)) return {banner, 0, 0, ""};
    }
    return {"Unknown command: " + command, 1, 0, ""};
  }
  return {std::string("Volmo Version 1, 0, 0, 2\n") + ATTRIBUTION_LINE + "\n" + USAGE, 1, 0, ""};
}

int g_output = -1;      // standard output goes to this in-memory file
int g_errors = -1;      // and standard error, while the program runs, to this one
int g_own_errors = -1;  // the fuzzer's own standard error

std::string ReadAll(int file) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  for (off_t at = 0; (n = pread(file, buffer, sizeof(buffer), at)) > 0; at += n) {
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

std::string TakeOutput() {
  std::fflush(stdout);
  std::cout.flush();
  return ReadAll(g_output);
}

void Fail(const char* what, const Expected& expected, const std::string& output, int result,
          const std::string& errors) {
  std::fprintf(stderr, "%s\nexpected (%d): [%s] errors [%s]\ngot (%d): [%s] errors [%s]\n", what,
               expected.result, expected.output.c_str(), expected.errors.c_str(), result,
               output.c_str(), errors.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_output = memfd_create("volmo-fuzz-output", 0);
  dup2(g_output, 1);
  g_errors = memfd_create("volmo-fuzz-errors", 0);
  g_own_errors = dup(2);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  std::vector<std::string> entries(1, "volmo");
  std::string current;
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0) {
      entries.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  if (size > 1) entries.push_back(current);
  const int extra = data[0] & 3;
  std::vector<char*> argv;
  for (std::string& entry : entries) argv.push_back(&entry[0]);
  for (int i = 0; i <= extra; ++i) argv.push_back(nullptr);  // argv[argc] and beyond: null
  const int argc = static_cast<int>(entries.size()) + ((data[0] & 4) ? extra : 0);

  const std::vector<FakeProcess> table = Table();
  FakeReset();
  FakeSetOwnProcessId(OWN_ID);
  // Ids open as on Windows, whose id table ignores their two low bits: "9" reaches process 8.
  // The model holds the program to exact ids all the same.
  FakeSetOpenIgnoresLowBits(true);
  for (const FakeProcess& p : table) FakeAddProcess(p);
  const bool enumeration_fails = (data[0] & 8) != 0;
  if (enumeration_fails) FakeSetEnumerationError(ENUMERATION_ERROR, ENUMERATION_ERROR_TEXT);
  const Expected expected = Model(table, argc, argv.data(), enumeration_fails);

  ftruncate(g_output, 0);
  lseek(g_output, 0, SEEK_SET);  // shared with standard output: its next write starts here
  ftruncate(g_errors, 0);
  lseek(g_errors, 0, SEEK_SET);
  std::fflush(stderr);
  dup2(g_errors, 2);
  const int result = DispatchCommand(argc, argv.data(), argv.data());
  std::fflush(stderr);
  dup2(g_own_errors, 2);
  const std::string output = TakeOutput();
  const std::string errors = ReadAll(g_errors);

  if (output != expected.output || result != expected.result || errors != expected.errors) {
    Fail("output or result differs from the model", expected, output, result, errors);
  }
  const std::vector<DWORD> killed = FakeTerminatedIds();
  if (killed.size() > 1 || (killed.size() == 1 && killed[0] != expected.killed) ||
      (killed.empty() && expected.killed != 0)) {
    Fail("terminated a process the target does not name", expected, output, result, errors);
  }
  if (FakeOpenHandleCount() != 0 || FakeMostHandlesOpenAtOnce() > 1) {
    Fail("handles left open, or two open at once", expected, output, result, errors);
  }
  return 0;
}
