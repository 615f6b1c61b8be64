#pragma once

#include "accounts/SecretStore.h"

#include <memory>

namespace corvantis {

// The entry point of the module `keyring` (LoadableModule): the Secret Service keyring, which
// needs libsecret and GIO, loaded when the keyring is first asked instead of before the first
// window.
struct KeyringFunctions {
    // A new keyring over the desktop's Secret Service.
    std::unique_ptr<SecretStore> (*secretService)();

    // The module's table, or nullptr when it cannot be loaded. Found only beside the program
    // (or in the build tree a program runs from), never in a folder the environment names.
    static const KeyringFunctions* load();
};

} // namespace corvantis
