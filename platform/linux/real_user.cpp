// Giving up the rights of a set-user-ID or set-group-ID install. An administrator may mark the
// executable so "that users can list processes"; it would then read and kill every process for
// every user. Volmo acts with the rights of the user who runs it, and nothing more.
#include "platform/linux/real_user.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <cerrno>

bool RunAsRealUser() {
  // The kernel marks every exec that changed the effective ids from the real ones (or raised
  // capabilities): an ordinary run makes no system call here.
  if (getauxval(AT_SECURE) == 0) return true;
  uid_t real_uid, effective_uid, saved_uid;
  gid_t real_gid, effective_gid, saved_gid;
  if (getresuid(&real_uid, &effective_uid, &saved_uid) != 0 ||
      getresgid(&real_gid, &effective_gid, &saved_gid) != 0) {
    return false;
  }
  const bool same_user = real_uid == effective_uid && real_uid == saved_uid;
  const bool same_group = real_gid == effective_gid && real_gid == saved_gid;
  if (same_user && same_group) return true;
  // The group first: once the user is given up, the group may no longer be changed.
  if (setresgid(real_gid, real_gid, real_gid) != 0) return false;
  if (setresuid(real_uid, real_uid, real_uid) != 0) return false;
  if (getresuid(&real_uid, &effective_uid, &saved_uid) != 0 ||
      getresgid(&real_gid, &effective_gid, &saved_gid) != 0) {
    return false;
  }
  if (real_uid != effective_uid || real_uid != saved_uid || real_gid != effective_gid ||
      real_gid != saved_gid) {
    errno = EPERM;
    return false;
  }
  return true;
}
