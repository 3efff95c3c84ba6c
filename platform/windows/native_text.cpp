// The system's own text of an argument, on Windows: the UTF-16 text that the user typed.
//
// The C runtime hands the program its arguments as 8-bit text, made from the UTF-16 command
// line through the ANSI code page, which spells some characters as look-alikes and the rest as
// "?". The UTF-16 command line is split here by the runtime's rules, and the argument whose
// 8-bit form is exactly the one given is taken. Should no argument match (a rule read
// differently), the 8-bit text is widened as it is: a "?" it holds then matches no file name,
// since Windows file names cannot hold one.
#include "process/process_services.h"

namespace {

// The longest argument looked at, in UTF-16 units; longer ones name no process.
const int ARGUMENT_UNITS = 1024;

bool IsBlank(WCHAR c) { return c == L' ' || c == L'\t'; }

// Skips the program name: up to the next blank, or within double quotes, with no escapes.
const WCHAR* SkipProgramName(const WCHAR* line) {
  if (*line == L'"') {
    ++line;
    while (*line != 0 && *line != L'"') ++line;
    if (*line == L'"') ++line;
  } else {
    while (*line != 0 && !IsBlank(*line)) ++line;
  }
  return line;
}

// Splits the next argument off line into argument (ARGUMENT_UNITS units): blanks separate
// arguments, double quotes group, 2n backslashes before a quote give n and the quote groups,
// 2n+1 give n and a literal quote, a doubled quote inside quotes gives one. Returns where the
// rest begins, or nullptr at the end. *fits is false when the argument was longer than room.
const WCHAR* SplitArgument(const WCHAR* line, WCHAR* argument, bool* fits) {
  while (IsBlank(*line)) ++line;
  if (*line == 0) return nullptr;
  int length = 0;
  *fits = true;
  auto put = [&](WCHAR c) {
    if (length + 1 < ARGUMENT_UNITS) {
      argument[length++] = c;
    } else {
      *fits = false;
    }
  };
  bool quoted = false;
  while (*line != 0 && (quoted || !IsBlank(*line))) {
    int backslashes = 0;
    while (*line == L'\\') {
      ++backslashes;
      ++line;
    }
    if (*line == L'"') {
      for (int i = 0; i < backslashes / 2; ++i) put(L'\\');
      if (backslashes % 2 == 1) {
        put(L'"');
      } else if (quoted && line[1] == L'"') {
        put(L'"');
        ++line;
      } else {
        quoted = !quoted;
      }
      ++line;
    } else {
      for (int i = 0; i < backslashes; ++i) put(L'\\');
      if (*line != 0 && (quoted || !IsBlank(*line))) put(*line++);
    }
  }
  argument[length] = 0;
  return line;
}

// True when the ANSI code page spells the UTF-16 text exactly as the 8-bit text given.
bool SpellsAs(const WCHAR* wide, const char* narrow) {
  char spelled[ARGUMENT_UNITS * 2];
  int length = WideCharToMultiByte(CP_ACP, 0, wide, -1, spelled, sizeof(spelled), nullptr, nullptr);
  if (length <= 0) return false;
  for (int i = 0; i < length; ++i) {
    if (spelled[i] != narrow[i]) return false;
  }
  return true;
}

BOOL CopyBounded(const WCHAR* from, WCHAR* to, DWORD size) {
  DWORD i = 0;
  for (; from[i] != 0; ++i) {
    if (i + 1 >= size) return FALSE;
    to[i] = from[i];
  }
  to[i] = 0;
  return TRUE;
}

}  // namespace

BOOL GetArgumentNativeText(const char* argument, NATIVECHAR* text, DWORD size) {
  const WCHAR* line = SkipProgramName(GetCommandLineW());
  WCHAR candidate[ARGUMENT_UNITS];
  bool fits = true;
  while ((line = SplitArgument(line, candidate, &fits)) != nullptr) {
    if (fits && SpellsAs(candidate, argument)) return CopyBounded(candidate, text, size);
  }
  const int length = MultiByteToWideChar(CP_ACP, 0, argument, -1, text, static_cast<int>(size));
  return length > 0 ? TRUE : FALSE;
}
