// A process for the tests to list and kill. It says "ready ID" (its own process id) once it is
// set up, then sleeps and ends by itself, so that a failed test never leaves it behind for long.
//   victim [seconds] [nondumpable] [mainexit]
// nondumpable: Linux only; its memory, and so its name, is closed to other users.
// mainexit: Linux only; its main thread exits and a second thread sleeps on. Both may be given.
// access=MASK: Windows only; the process grants everyone only the rights in MASK (for instance
// 0x100001, synchronize and terminate), through an access list of its own.
// pose=NAME: Windows only; the process writes NAME (UTF-8) over the base name in its own loader
// entry, which lies in its own memory, as a process that poses as another does. It says ready
// only once the system's module name reads NAME back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#ifdef _WIN32
#include <windows.h>
// windows.h first: the security headers build on its types.
#include <aclapi.h>
#include <psapi.h>
#include <sddl.h>
#include <winternl.h>
#else
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#endif

static int g_seconds = 120;

static void SayReady(unsigned long id) {
  std::printf("ready %lu\n", id);
  std::fflush(stdout);
}

#ifdef _WIN32
static bool RestrictOwnAccess(const char* mode) {
  const char prefix[] = "access=";
  if (std::strncmp(mode, prefix, sizeof(prefix) - 1) != 0) return true;
  char descriptor[64];
  std::snprintf(descriptor, sizeof(descriptor), "D:(A;;%s;;;WD)", mode + sizeof(prefix) - 1);
  PSECURITY_DESCRIPTOR security = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(descriptor, SDDL_REVISION_1, &security,
                                                            nullptr)) {
    return false;
  }
  BOOL present = FALSE, defaulted = FALSE;
  PACL access_list = nullptr;
  DWORD result = ERROR_INVALID_DATA;
  if (GetSecurityDescriptorDacl(security, &present, &access_list, &defaulted) && present) {
    result = SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION,
                             nullptr, nullptr, access_list, nullptr);
  }
  LocalFree(security);
  return result == ERROR_SUCCESS;
}

static bool PoseAs(const char* mode) {
  const char prefix[] = "pose=";
  if (std::strncmp(mode, prefix, sizeof(prefix) - 1) != 0) return true;
  static wchar_t name[1024];
  const int units = MultiByteToWideChar(CP_UTF8, 0, mode + sizeof(prefix) - 1, -1, name, 1024);
  if (units <= 1) return false;
  // The executable's entry comes first. Its base name follows its full name (the public header
  // leaves it unnamed).
  PROCESS_BASIC_INFORMATION basic;
  if (NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &basic, sizeof(basic),
                                nullptr) < 0) {
    return false;
  }
  LIST_ENTRY* first = basic.PebBaseAddress->Ldr->InMemoryOrderModuleList.Flink;
  LDR_DATA_TABLE_ENTRY* entry = CONTAINING_RECORD(first, LDR_DATA_TABLE_ENTRY, InMemoryOrderLinks);
  UNICODE_STRING* base_name = reinterpret_cast<UNICODE_STRING*>(entry->Reserved4);
  base_name->Buffer = name;
  base_name->Length = static_cast<USHORT>((units - 1) * sizeof(wchar_t));
  base_name->MaximumLength = static_cast<USHORT>(units * sizeof(wchar_t));
  static wchar_t read_back[1024];
  const DWORD length = GetModuleBaseNameW(GetCurrentProcess(), nullptr, read_back, 1023);
  read_back[length < 1023 ? length : 1023] = 0;
  return std::wcscmp(read_back, name) == 0;
}
#else
static bool HasMode(int argc, char* argv[], const char* mode) {
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], mode) == 0) return true;
  }
  return false;
}

// The second thread of "mainexit": says ready once the main thread is gone, which shows in
// the process's executable link and then its working directory going away with it (the exiting
// thread lets go of its memory before its file system state; in between, the process would look
// like a kernel thread, which has a working directory but no executable).
static void* WaitForMainThreadThenSleep(void*) {
  char link[16];
  while (readlink("/proc/self/exe", link, sizeof(link)) >= 0 ||
         readlink("/proc/self/cwd", link, sizeof(link)) >= 0) {
    usleep(1000);
  }
  SayReady(static_cast<unsigned long>(getpid()));
  sleep(static_cast<unsigned>(g_seconds));
  std::exit(0);
}
#endif

int main(int argc, char* argv[]) {
  g_seconds = argc > 1 ? std::atoi(argv[1]) : 120;
  if (g_seconds <= 0 || g_seconds > 600) g_seconds = 120;
#ifdef _WIN32
  if (!RestrictOwnAccess(argc > 2 ? argv[2] : "") || !PoseAs(argc > 2 ? argv[2] : "")) return 1;
  SayReady(GetCurrentProcessId());
  Sleep(static_cast<DWORD>(g_seconds) * 1000);
#else
  // End with the test that started us.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (HasMode(argc, argv, "nondumpable")) prctl(PR_SET_DUMPABLE, 0);
  if (HasMode(argc, argv, "mainexit")) {
    pthread_t sleeper;
    if (pthread_create(&sleeper, nullptr, WaitForMainThreadThenSleep, nullptr) != 0) return 1;
    pthread_exit(nullptr);
  }
  SayReady(static_cast<unsigned long>(getpid()));
  sleep(static_cast<unsigned>(g_seconds));
#endif
  return 0;
}
