// Runs a piece of the program with standard output and standard error captured.
#ifndef VOLMO_TESTS_UNIT_CAPTURE_H
#define VOLMO_TESTS_UNIT_CAPTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/dispatch.h"

struct CapturedRun {
  int result;
  std::string output;
  std::string errors;  // what was written on standard error
};

template <typename Function>
CapturedRun RunCaptured(Function function) {
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int result = function();
  std::fflush(stdout);
  std::string errors = testing::internal::GetCapturedStderr();
  return CapturedRun{result, testing::internal::GetCapturedStdout(), errors};
}

// The system's own text of a test's argument, as the entry passes it beside the 8-bit one: on
// Windows each byte widened to one UTF-16 unit, as the fake widens its names; on Linux the bytes.
inline std::basic_string<NATIVECHAR> NativeText(const std::string& text) {
  std::basic_string<NATIVECHAR> native;
  for (char c : text) native += static_cast<NATIVECHAR>(static_cast<unsigned char>(c));
  return native;
}

// The entry function over an argument vector (argc as given; the vector ends with a null entry
// and may hold fewer entries than argc claims), with the native vector made from its texts.
inline int DispatchWithNativeArguments(int argc, char* argv[]) {
  std::vector<std::basic_string<NATIVECHAR>> texts;
  for (int i = 0; argv[i] != nullptr; ++i) texts.push_back(NativeText(argv[i]));
  std::vector<NATIVECHAR*> native(texts.size() + static_cast<size_t>(argc < 0 ? 0 : argc) + 1,
                                  nullptr);
  for (size_t i = 0; i < texts.size(); ++i) native[i] = &texts[i][0];
  return DispatchCommand(argc, argv, native.data());
}

// The entry function over an argument vector, written as a list of texts.
inline CapturedRun RunVolmo(std::vector<std::string> args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("volmo"));
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  return RunCaptured(
      [&] { return DispatchWithNativeArguments(static_cast<int>(argv.size() - 1), argv.data()); });
}

#endif
