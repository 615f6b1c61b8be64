#pragma once

namespace corvantis::test {

// Ends the process (exit code 9, no clean-up, as a kill leaves it) right after its `writes`-th
// write of a vault document from now on: every such write ends in the rename of its temporary
// onto a ".md" file, and the test executable's own rename counts them. 0 disarms. For a child
// process (or a fork) standing in for a writer killed between two writes of one change.
void cutAfterDocumentWrites(int writes);

} // namespace corvantis::test
