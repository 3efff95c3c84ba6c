// Naming a process in our Linux layer: its executable is the target of /proc/ID/exe, read once
// when the process is opened for query and memory read (process_handles.cpp asks), and kept in
// the handle for the module reads (process_modules.cpp). The kernel lets the link be read
// exactly when the caller may read the process's memory (the ptrace read check), which is what
// the query and read rights mean.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/linux/process_names.h"

// openat2 and its resolve flags, for headers older than the kernels that have them: the call's
// number is the same on every architecture.
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#else
struct open_how {
  uint64_t flags;
  uint64_t mode;
  uint64_t resolve;
};
#endif
#ifndef SYS_openat2
#define SYS_openat2 437
#endif
#ifndef RESOLVE_NO_MAGICLINKS
#define RESOLVE_NO_MAGICLINKS 0x02
#endif
#ifndef RESOLVE_IN_ROOT
#define RESOLVE_IN_ROOT 0x10
#endif
#ifndef RESOLVE_CACHED
#define RESOLVE_CACHED 0x20
#endif

namespace {

const char DELETED_MARK[] = " (deleted)";
const size_t DELETED_MARK_LENGTH = sizeof(DELETED_MARK) - 1;

// Opens path, absolute as the kernel spells it, under the directory `root` as under "/", for
// its attributes only, and from the kernel's caches alone: it never waits on a file system.
// -1 with EAGAIN when the caches cannot answer at once, or with ENOSYS, EINVAL or EPERM where
// the kernel lacks such a lookup or a filter refuses it.
int OpenCachedUnderRoot(int root, const char* path) {
  struct open_how how;
  std::memset(&how, 0, sizeof(how));
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_CACHED | RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(syscall(SYS_openat2, root, path, &how, sizeof(how)));
}

// True when path (zero-terminated), looked up under the directory `root`, names the running
// file, and the kernel could tell so at once.
bool PathNamesRunningFile(int root, const char* path, const struct statx& running) {
  if (root < 0) return false;
  const int file = OpenCachedUnderRoot(root, path);
  if (file < 0) return false;
  struct statx named;
  const bool same = statx(file, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO, &named) == 0 &&
                    named.stx_dev_major == running.stx_dev_major &&
                    named.stx_dev_minor == running.stx_dev_minor &&
                    named.stx_ino == running.stx_ino;
  close(file);
  return same;
}

// Whether the " (deleted)" that ends a link's target is the kernel's mark, not part of the name.
// The kernel adds it to the link of an executable whose name was removed or replaced on disk, and
// the process keeps its name. A file that is really named so keeps all of it: the mark is the
// kernel's when the running file has no name left, or when the path as read names some other file
// or none. The kernel spells the path from Volmo's own root where the file lies within it (so a
// chrooted process's path is spelled in full), and from the root of the process's own mount
// namespace where it does not (a container's): the path is looked up under Volmo's root and,
// failing that, under the process's root (the /proc link to it). Nothing here waits on a file
// system, for the process's owner may have covered the path with one that never answers (a FUSE
// mount of their own): attributes are taken as the kernel holds them, and the path is looked up
// in the kernel's caches alone. Where they cannot answer at once (a name not cached or due for a
// fresh check, a kernel without such a lookup, a filter that refuses it), the mark is taken as
// the kernel's. A running file's own name and the directories above it stay cached while it
// runs, so on local file systems the answer is exact.
//
// It runs only for a link that ends in the mark, and is kept out of line so that the link read
// of every listed process stays small (no statx buffer in its frame).
[[gnu::noinline]] bool DeletedMarkIsKernels(const ProcEntry& at, const char* link_path,
                                            const char* target, size_t length) {
  struct statx running;
  if (statx(at.dir, link_path, AT_STATX_DONT_SYNC, STATX_NLINK | STATX_INO, &running) != 0) {
    return true;
  }
  if (running.stx_nlink == 0) return true;
  char path[PATH_MAX];
  char root_path[PROC_PATH_SIZE];
  if (length >= sizeof(path) || !ProcEntryPath(at, "root", root_path)) {
    return true;
  }
  std::memcpy(path, target, length);
  path[length] = '\0';
  const int own_root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  bool named = PathNamesRunningFile(own_root, path, running);
  if (own_root >= 0) close(own_root);
  if (named) return false;
  const int process_root = openat(at.dir, root_path, O_PATH | O_DIRECTORY | O_CLOEXEC);
  named = PathNamesRunningFile(process_root, path, running);
  if (process_root >= 0) close(process_root);
  return !named;
}

// Reads the executable link of the process or thread at `at` into the handle: 0, or the errno
// of the failure.
int ReadLinkInto(const ProcEntry& at, ProcessHandle* handle) {
  char link_path[PROC_PATH_SIZE];
  if (!ProcEntryPath(at, "exe", link_path)) return ENOENT;
  ssize_t length = readlinkat(at.dir, link_path, handle->executable, sizeof(handle->executable));
  if (length < 0) return errno;
  if (length >= static_cast<ssize_t>(sizeof(handle->executable))) return ENAMETOOLONG;
  if (length > static_cast<ssize_t>(DELETED_MARK_LENGTH) &&
      std::memcmp(handle->executable + length - DELETED_MARK_LENGTH, DELETED_MARK,
                  DELETED_MARK_LENGTH) == 0 &&
      DeletedMarkIsKernels(at, link_path, handle->executable, static_cast<size_t>(length))) {
    length -= static_cast<ssize_t>(DELETED_MARK_LENGTH);
  }
  handle->executable_length = static_cast<int>(length);
  return 0;
}

// A process whose main thread has exited while other threads run on is alive, but its own
// links are gone: it is named through the first thread that still has an executable link.
// Returns 0, or the errno of the last attempt (ENOENT when no thread had a link).
int ReadLiveThreadLink(const ProcEntry& entry, ProcessHandle* handle) {
  char path[PROC_PATH_SIZE];
  if (!ProcEntryPath(entry, "task", path)) return ENOENT;
  int tasks = openat(entry.dir, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (tasks < 0) return ENOENT;
  int error = ENOENT;
  alignas(8) char entries[4096];
  ReadDirectory(tasks, entries, sizeof(entries), [&](const char* thread_name) {
    ProcEntry at;
    if (thread_name[0] < '0' || thread_name[0] > '9') return true;
    if (!ProcEntryOfThread(tasks, thread_name, &at)) return true;
    error = ReadLinkInto(at, handle);
    return error == ENOENT;
  });
  close(tasks);
  return error;
}

ExecutableLinkResult ResultOfReadError(int error) {
  if (error == 0) return LINK_READ;
  // The read was allowed, but the kernel cannot spell a path that long.
  if (error == ENAMETOOLONG) return LINK_UNNAMED;
  return LINK_DENIED;
}

}  // namespace

ExecutableLinkResult ReadExecutableLink(const ProcEntry& entry, ProcessHandle* handle) {
  handle->executable_length = -1;
  char path[PROC_PATH_SIZE];
  int error = ReadLinkInto(entry, handle);
  if (error != ENOENT) return ResultOfReadError(error);
  // ENOENT comes after the permission check passed: the process has no executable of its own
  // (a kernel thread, a zombie, one whose main thread has exited), or there is no process.
  // Kernel threads, the common case, still have a working directory: one readlink tells them.
  char directory[2];
  if (ProcEntryPath(entry, "cwd", path) &&
      readlinkat(entry.dir, path, directory, sizeof(directory)) >= 0) {
    return LINK_NO_USER_MEMORY;
  }
  error = ReadLiveThreadLink(entry, handle);
  if (error != ENOENT) return ResultOfReadError(error);
  // No thread with an executable: a zombie if its /proc entry is still there.
  if (ProcEntryPath(entry, "stat", path) && faccessat(entry.dir, path, F_OK, 0) == 0) {
    return LINK_UNNAMED;
  }
  return LINK_NO_USER_MEMORY;
}
