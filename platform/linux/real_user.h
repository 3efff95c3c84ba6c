// Running as the user who started Volmo, whatever the executable's set-user-ID or set-group-ID
// bits say.
#ifndef VOLMO_PLATFORM_LINUX_REAL_USER_H
#define VOLMO_PLATFORM_LINUX_REAL_USER_H

// When the effective user or group differs from the real one (the executable was installed
// set-user-ID or set-group-ID), sets the effective and saved ids to the real ones and confirms
// that they stay so. True when Volmo now runs with the real user's rights alone; false, with
// errno set, when they could not be given up. File capabilities are left as they are: they are
// the way to let a user signal others' processes.
bool RunAsRealUser();

#endif
