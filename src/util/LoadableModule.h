#pragma once

namespace corvantis::LoadableModule {

// The parts that need a heavy library (sound output, archive unpacking, signature checks) are
// shared objects of their own, `corvantis-<name>.so` beside the program, loaded on first use
// instead of by the dynamic loader before main: the first window does not wait for libraries
// it never calls. Each module exports one C function, `corvantis_<name>_functions`, returning
// a table of its entry points.
//
// The table of module `name`, or nullptr when the module is missing or does not load (the
// reason goes to the "corvantis.modules" log). Loaded once; later calls answer at once.
// Looked for in CORVANTIS_MODULE_DIR when set, then beside the running program, then in the
// build tree the program was built in (the tests' programs live in folders of their own).
//
// A module trusted with secrets (the keyring) asks for `besideProgram`: it is never looked
// for in a folder the environment names, and the build tree only serves a program that runs
// from that same tree. So it comes only from where the program itself came from.
enum class Search { anywhere, besideProgram };
const void* functions(const char* name, Search search = Search::anywhere);

} // namespace corvantis::LoadableModule
