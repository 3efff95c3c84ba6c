#include "cli/standard_output.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

typedef std::basic_string<WCHAR> ConsoleText;

// The run's standard output: whether it is a console, which one, and whether a write to it
// failed.
bool g_console = false;
HANDLE g_console_handle = nullptr;
bool g_console_failed = false;

// Appends 8-bit text in the ANSI code page, converted to UTF-16.
void AppendText(ConsoleText* to, const char* text) {
  const size_t length = std::strlen(text);
  if (length == 0) return;
  const int bytes = length < INT_MAX ? static_cast<int>(length) : INT_MAX;
  const int units = MultiByteToWideChar(CP_ACP, 0, text, bytes, nullptr, 0);
  if (units <= 0) {
    g_console_failed = true;
    return;
  }
  const size_t start = to->size();
  to->resize(start + static_cast<size_t>(units));
  MultiByteToWideChar(CP_ACP, 0, text, bytes, &(*to)[start], units);
}

// Appends text that is UTF-16 already: the system's own text on Windows. (On Linux the system's
// own text is 8-bit, and takes the overload above.)
[[maybe_unused]] void AppendText(ConsoleText* to, const WCHAR* text) { to->append(text); }

// Writes text to the console at once, each "\n" as CR LF, as a text-mode channel sends it.
void WriteConsoleText(const ConsoleText& text) {
  ConsoleText out;
  for (WCHAR unit : text) {
    if (unit == '\n') out += '\r';
    out += unit;
  }
  if (out.empty()) return;
  DWORD written = 0;
  if (!WriteConsoleW(g_console_handle, out.data(), static_cast<DWORD>(out.size()), &written,
                     nullptr) ||
      written != out.size()) {
    g_console_failed = true;
  }
}

}  // namespace

void BeginStandardOutput() {
  g_console_handle = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  g_console = GetConsoleMode(g_console_handle, &mode) != FALSE;
  g_console_failed = false;
}

bool EndStandardOutput() {
  const bool written = !g_console_failed;
  g_console = false;
  g_console_handle = nullptr;
  g_console_failed = false;
  return written;
}

bool StandardOutputIsConsole() { return g_console; }

void PrintOutput(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (!g_console) {
    std::vprintf(format, args);
    va_end(args);
    return;
  }
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) g_console_failed = true;
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(&text[0], text.size() + 1, format, args);
  va_end(args);
  ConsoleText converted;
  AppendText(&converted, text.c_str());
  WriteConsoleText(converted);
}

void PrintOutputName(const char* name, const NATIVECHAR* native_name) {
  if (!g_console) {
    std::fputs(name, stdout);
    return;
  }
  ConsoleText text;
  AppendText(&text, native_name);
  WriteConsoleText(text);
}

void PrintOutputNumberAndName(const char* format, int number, const char* name,
                              const NATIVECHAR* native_name) {
  if (!g_console) {
    std::printf(format, number, name);
    return;
  }
  // At the console the name goes out in the system's own text, between the two halves of the
  // format.
  const char* conversion = std::strstr(format, "%s");
  if (conversion == nullptr) {
    g_console_failed = true;
    return;
  }
  const std::string before(format, static_cast<size_t>(conversion - format));
  PrintOutput(before.c_str(), number);
  PrintOutputName(name, native_name);
  PrintOutput("%s", conversion + 2);
}

void WriteOutputLine(const char* text) {
  if (!g_console) {
    std::cout << text;
    std::cout.put('\n');
    std::cout.flush();
    return;
  }
  ConsoleText line;
  AppendText(&line, text);
  line += '\n';
  WriteConsoleText(line);
}
