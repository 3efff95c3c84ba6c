// A version.dll that an attacker might leave beside volmo.exe, for the end-to-end tests under
// Wine: when any program loads it, it says so on standard output. Its version functions find
// nothing, as a planted library's need not.
#include <windows.h>

extern "C" {

__declspec(dllexport) DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR, LPDWORD) { return 0; }
__declspec(dllexport) BOOL WINAPI GetFileVersionInfoW(LPCWSTR, DWORD, DWORD, LPVOID) {
  return FALSE;
}
__declspec(dllexport) BOOL WINAPI VerQueryValueA(LPCVOID, LPCSTR, LPVOID*, PUINT) { return FALSE; }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    static const char LINE[] = "planted version.dll ran\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), LINE, sizeof(LINE) - 1, &written, nullptr);
  }
  return TRUE;
}

}  // extern "C"
