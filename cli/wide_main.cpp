// Volmo's entry on Windows. It is a wide entry: the runtime hands it the arguments split from
// the UTF-16 command line, exactly as the user typed them, and the program decides on them. It
// prints in 8-bit text, so each argument is also made into 8-bit text, through the ANSI code
// page, to be echoed. The two vectors stand side by side: a kill target's UTF-16 text is the
// argument at the same position, never found again by splitting the command line or by
// widening 8-bit text.
#include <string>
#include <vector>

#include "cli/dispatch.h"
#include "platform/windows/startup.h"

namespace {

// The argument as the ANSI code page spells it, "?" for each character that it cannot hold: never
// a look-alike (best fit), which would echo "Ａ" as "A", or full-width digits as digits. A UTF-8
// code page holds every character, and takes no such flag.
std::string AnsiTextOf(const wchar_t* argument) {
  const DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int size = WideCharToMultiByte(CP_ACP, flags, argument, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, flags, argument, -1, &text[0], size, nullptr, nullptr);
  text.resize(static_cast<size_t>(size) - 1);
  return text;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  RestrictLibrarySearch();
  SuppressErrorDialogs();
  EnableDebugPrivilege();
  std::vector<std::string> texts;
  for (int i = 0; i < argc; ++i) texts.push_back(AnsiTextOf(argv[i]));
  std::vector<char*> ansi_argv;
  for (std::string& text : texts) ansi_argv.push_back(&text[0]);
  ansi_argv.push_back(nullptr);
  return DispatchCommand(argc, ansi_argv.data(), argv);
}
