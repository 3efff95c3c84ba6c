#include "platform/standard_output.h"

#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <streambuf>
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

// A stream buffer that keeps nothing of its own: every character goes straight into the C
// runtime's standard output buffer, which formatted printing fills too, so the two writers'
// text stays in the order it is written; a sync flushes that buffer. Its writes fail as the C
// runtime's do, and leave their mark in standard output's error state.
class StandardOutputBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    return std::fputc(c, stdout) == EOF ? traits_type::eof() : c;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    return static_cast<std::streamsize>(std::fwrite(text, 1, static_cast<size_t>(count), stdout));
  }
  int sync() override { return std::fflush(stdout) == 0 ? 0 : -1; }
};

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

// Writes "id<TAB>name<LF>" at out, which has room for it; returns the end of the line.
static char* PutListingLine(char* out, int id, const char* name, size_t length) {
  // The id as "%i" writes it: at most 11 characters.
  out = std::to_chars(out, out + 11, id).ptr;
  *out++ = '\t';
  std::memcpy(out, name, length);
  out[length] = '\n';
  return out + length + 1;
}

void PrintOutputListingLine(int id, const char* name, size_t length,
                            const NATIVECHAR* native_name) {
  if (g_console) {
    PrintOutputNumberAndName("%i\t%s\n", id, name, native_name);
    return;
  }
  const size_t longest_line = 11 + 1 + length + 1;
#ifdef __GLIBC__
  // While the C library's standard output buffer has room, the line is put straight into it, as
  // glibc's own putc puts a character: the same buffer, the same order, a listing line a few
  // moves. A line-buffered stream (a terminal) shows no room, so there every line still goes
  // through fwrite, which writes it out at its line end.
  if (static_cast<size_t>(stdout->_IO_write_end - stdout->_IO_write_ptr) >= longest_line) {
    stdout->_IO_write_ptr = PutListingLine(stdout->_IO_write_ptr, id, name, length);
    return;
  }
#endif
  // Otherwise the line is put together here and handed over in one write.
  char line[12 + MAX_PATH + 1];
  if (longest_line <= sizeof(line)) {
    std::fwrite(line, 1, static_cast<size_t>(PutListingLine(line, id, name, length) - line),
                stdout);
    return;
  }
  // A longer name goes out after the id as it is: no Linux file name is (they end at 255
  // bytes), a Windows one only in a code page of several bytes a character.
  char* end = std::to_chars(line, line + 11, id).ptr;
  *end++ = '\t';
  std::fwrite(line, 1, static_cast<size_t>(end - line), stdout);
  std::fwrite(name, 1, length, stdout);
  std::fputc('\n', stdout);
}

void WriteOutputLine(const char* text) {
  if (!g_console) {
    // The stream is made for the line, over the C runtime's buffer: a run that prints no
    // banner never builds one.
    StandardOutputBuffer buffer;
    std::ostream stream(&buffer);
    stream << text;
    stream.put('\n');
    stream.flush();
    return;
  }
  ConsoleText line;
  AppendText(&line, text);
  line += '\n';
  WriteConsoleText(line);
}
