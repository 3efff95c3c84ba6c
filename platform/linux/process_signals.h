// The terminate right of our Linux layer's handles, and the signal that carries it out
// (process_signals.cpp). process_handles.cpp calls these for the handles it opens and uses.
#ifndef VOLMO_PLATFORM_LINUX_PROCESS_SIGNALS_H
#define VOLMO_PLATFORM_LINUX_PROCESS_SIGNALS_H

#include "platform/linux/process_handles.h"

// Decides the terminate right for the process that handle->proc_dir pins, and records in the
// handle how its signal is to be sent. A process that has ended but is not yet reaped is granted
// too: it opens, as an exited process does on Windows while someone holds it.
bool GrantTerminate(ProcessHandle* handle);

// Whether the process that a handle with terminate rights pins has ended, read now: a zombie,
// reaped, or (for a pidfd) polling readable. Asked at each call, never remembered from the open,
// since a process may end at any moment.
bool HasPinnedProcessEnded(const ProcessHandle& handle);

// Decides the terminate right for handle->process_id when /proc hides the process from us
// (hidepid): through a pidfd, which the handle then keeps in handle->pidfd.
bool GrantTerminateUnseen(ProcessHandle* handle);

// Sends SIGKILL to the process that a handle with terminate rights pins; false when the
// process has ended (looked at right before the signal, which a zombie would accept though it
// ends nothing), or the signal cannot be sent, or could reach some other process.
bool SendTermination(const ProcessHandle& handle);

#endif
