#pragma once

#include <QString>

// Where the two programs keep what they share outside the vault. Both must compute the same
// folders, so every path comes from here.
namespace corvantis::SupportPaths {

// The user's home folder as the process reports it.
QString home();
// `path` as a person reads it: the home folder itself as "~", a path under it from "~/".
QString fromHome(const QString& path);
// The app's support folder: the generic data location joined with "Corvantis".
QString supportFolder();
// A private per-user folder for scratch state: $XDG_RUNTIME_DIR when set, else
// "corvantis-<uid>" in the temporary folder, created 0700 and used only when it is a real
// folder owned by this user (the temporary folder is shared between users). Should neither
// be usable, a folder inside the support folder stands in.
QString runtimeFolder();

} // namespace corvantis::SupportPaths
