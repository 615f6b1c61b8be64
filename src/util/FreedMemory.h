#pragma once

// Called once at the top of a program's main, after the rest of the program has cut what a
// read pass allocates. A read pass of a large vault builds and drops several megabytes of
// task lists; glibc hands large blocks back to the kernel when they are freed, and every page
// of the next pass then starts as a fresh page fault, which on virtual machines costs more
// than the planning itself. Keeping freed memory for the next pass trades a resident size at
// the pass's peak for that: worth it in the app, which reads the vault again after every
// change, not in the agents' server, where a session reads it once or twice and its peak
// resident size is what matters.
namespace corvantis::FreedMemory {

void keepForReuse();

} // namespace corvantis::FreedMemory
