// A file system that never answers, for the tests: a FUSE mount whose device nobody reads, so
// every lookup under it waits. It is mounted over DIRECTORY once its parent, which is to run
// there and exec a program, runs a program that lies under DIRECTORY; the mount's source is
// "stalled-PID", its own id. It ends with its parent, or after four minutes by itself, and its
// end closes the device: the kernel then aborts the connection and every waiter gets an error.
//   stalled_fuse DIRECTORY
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// True once the process runs a program whose path begins with prefix.
bool RunsProgramUnder(pid_t process, const std::string& prefix) {
  char link[64];
  std::snprintf(link, sizeof(link), "/proc/%d/exe", static_cast<int>(process));
  char target[4096];
  const ssize_t length = readlink(link, target, sizeof(target));
  return length >= 0 && static_cast<size_t>(length) > prefix.size() &&
         std::memcmp(target, prefix.data(), prefix.size()) == 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: stalled_fuse DIRECTORY\n");
    return 2;
  }
  const pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) return 1;
  alarm(240);
  const std::string directory = argv[1];
  for (int tries = 0; !RunsProgramUnder(parent, directory + "/"); ++tries) {
    if (tries == 60000) return 1;
    usleep(1000);
  }
  const int device = open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (device < 0) {
    std::perror("/dev/fuse");
    return 1;
  }
  char options[96];
  std::snprintf(options, sizeof(options), "fd=%d,rootmode=40000,user_id=0,group_id=0", device);
  char source[32];
  std::snprintf(source, sizeof(source), "stalled-%d", static_cast<int>(getpid()));
  if (mount(source, directory.c_str(), "fuse", MS_NOSUID | MS_NODEV, options) != 0) {
    std::perror("mount");
    close(device);
    return 1;
  }
  pause();  // until the parent ends or the alarm rings: both end this process
  close(device);
  return 0;
}
