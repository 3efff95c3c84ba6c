// The stack protector's canary and what happens when a function finds it overwritten, for the
// Windows executable. GCC's own (libssp) seeds the canary in a constructor through
// CryptAcquireContext, which loads a cryptographic provider and the libraries that it needs
// before Volmo's entry runs, each searched for in the executable's folder first: a library
// planted there would run inside Volmo. Here the canary is seeded as Visual C++'s runtime seeds
// its /GS cookie where the loader gives none: from the time, the process and thread ids and the
// performance counter, with the processor's time stamp and the stack's random address beside
// them; no library is loaded.
#include <windows.h>
#include <x86intrin.h>

// How Windows reports a process that ended on an overrun stack buffer.
static const UINT STACK_BUFFER_OVERRUN = 0xC0000409;

extern "C" {

// Read by every protected function on entry and checked on return. It changes once, in the
// constructor, before any protected function of ours runs; the constructor itself is not
// protected, as the canary changes under it.
UINT_PTR __stack_chk_guard;

__attribute__((constructor, no_stack_protector)) static void SeedStackGuard() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  UINT_PTR seed = (static_cast<UINT_PTR>(now.dwHighDateTime) << 32) ^ now.dwLowDateTime;
  seed ^= static_cast<UINT_PTR>(GetCurrentProcessId()) << 16;
  seed ^= GetCurrentThreadId();
  seed ^= static_cast<UINT_PTR>(counter.QuadPart) << 32 ^ static_cast<UINT_PTR>(counter.QuadPart);
  seed ^= static_cast<UINT_PTR>(__rdtsc()) * 0x9E3779B97F4A7C15ull;
  seed ^= reinterpret_cast<UINT_PTR>(&now);
  // A zero byte first stops string copies at the canary.
  __stack_chk_guard = seed & ~static_cast<UINT_PTR>(0xFF);
}

// A protected function found its canary overwritten: the stack holds what an attacker wrote,
// so nothing more of the program runs, and no dialog waits for a user.
[[noreturn]] void __stack_chk_fail() {
  static const char MESSAGE[] = "*** stack smashing detected ***: terminated\r\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), MESSAGE, sizeof(MESSAGE) - 1, &written, nullptr);
  TerminateProcess(GetCurrentProcess(), STACK_BUFFER_OVERRUN);
  for (;;) {
  }
}

}  // extern "C"
