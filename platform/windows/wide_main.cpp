// Volmo's entry on Windows. It is a wide entry: the runtime hands it the arguments split from
// the UTF-16 command line, exactly as the user typed them. The program reads its command words
// and prints in 8-bit text, so each argument is also made into the 8-bit text that a plain entry
// would have received, through the ANSI code page as the runtime does it. The two vectors stand
// side by side: a kill target's UTF-16 text is the argument at the same position, never found
// again by splitting the command line or by widening 8-bit text.
#include <string>
#include <vector>

#include "cli/dispatch.h"

namespace {

// The argument as the ANSI code page spells it (look-alikes for some characters, "?" for those it
// cannot hold).
std::string AnsiTextOf(const wchar_t* argument) {
  const int size = WideCharToMultiByte(CP_ACP, 0, argument, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, argument, -1, &text[0], size, nullptr, nullptr);
  text.resize(static_cast<size_t>(size) - 1);
  return text;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  std::vector<std::string> texts;
  for (int i = 0; i < argc; ++i) texts.push_back(AnsiTextOf(argv[i]));
  std::vector<char*> ansi_argv;
  for (std::string& text : texts) ansi_argv.push_back(&text[0]);
  ansi_argv.push_back(nullptr);
  return DispatchCommand(argc, ansi_argv.data(), argv);
}
