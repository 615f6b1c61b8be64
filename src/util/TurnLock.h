#pragma once

// Plain POSIX with no Qt: the exclusive advisory locks every writer of the shared files takes,
// for the agents' server's Qt-free front as much as for SharedFile::Lock.
namespace corvantis::TurnLock {

// How long any writer of the vault or a shared file waits its turn before it refuses: long
// enough for a slow but live holder on a loaded machine; a dead one releases its lock at once,
// so a holder kept past this is busy, never stuck. The app, the agents' server and its Qt-free
// hook front all wait this long, so an agent and the app give up on a held file alike.
inline constexpr int writerWaitMs = 10000;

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
