/*
 * Exports a static function table through which the program, without linking libsecret itself,
 * obtains a LibsecretStore it then owns.
 */
#include "accounts/KeyringFunctions.h"
#include "accounts/keyring/LibsecretStore.h"

namespace {

std::unique_ptr<corvantis::SecretStore> secretService()
{
    return std::make_unique<corvantis::LibsecretStore>();
}

} // namespace

extern "C" Q_DECL_EXPORT const void* corvantis_keyring_functions()
{
    static const corvantis::KeyringFunctions functions{&secretService};
    return &functions;
}
