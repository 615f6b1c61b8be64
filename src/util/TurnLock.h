#pragma once

// Plain POSIX with no Qt: the exclusive advisory locks every writer of the shared files takes,
// for the agents' server's Qt-free front as much as for SharedFile::Lock.
namespace corvantis::TurnLock {

// Takes an exclusive lock (flock) on an open descriptor, trying again for at most `waitMs`;
// whether it was taken. When not, errno says why: EWOULDBLOCK while another holder kept it,
// anything else when the file system cannot lock this descriptor at all.
bool poll(int fd, int waitMs);

// The same, in turn with the writers already waiting: every waiter holds a shared lock on the
// waiting room `roomPath` while it waits, and a writer that finds someone there waits its turn
// with them instead of trying at once. When the room cannot be opened, plain polling remains.
// The room's folder must exist.
bool take(int fd, int waitMs, const char* roomPath);

} // namespace corvantis::TurnLock
