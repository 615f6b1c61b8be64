/*
 * Supplies the fixed wording for sign-in, account and keyring outcomes as small functions that
 * hold no state. They are inline so that several source files can include the header without
 * duplicate definitions at link time.
 */
#pragma once

#include <QString>

// The account service's messages to the person: one line, lower case, an em dash between
// what happened and what follows.
namespace corvantis::AccountTexts {

inline QString windowFailed() { return QStringLiteral("couldn't open the sign-in window"); }
inline QString appleFailed() { return QStringLiteral("apple sign-in failed"); }
// `code` is appended unchanged, so "access_denied" gives "apple sign-in failed: access_denied". An
// empty code would leave the text ending in a colon and a space; appleFailed() is the form without
// a code.
inline QString appleFailedWith(const QString& code) { return QStringLiteral("apple sign-in failed: ") + code; }
inline QString appleInvalid() { return QStringLiteral("apple sign-in response was invalid"); }
inline QString appleNotSetUp() { return QStringLiteral("apple sign-in isn't set up in this build"); }
inline QString googleFailed() { return QStringLiteral("google sign-in failed"); }
inline QString googleNoCode() { return QStringLiteral("google sign-in returned no code"); }
inline QString googleUnreachable() { return QStringLiteral("couldn't reach google"); }
inline QString googleExchangeFailed() { return QStringLiteral("google token exchange failed"); }
inline QString googleInvalid() { return QStringLiteral("google sign-in response was invalid"); }
inline QString googleNotSetUp() { return QStringLiteral("google sign-in isn't set up in this build"); }
// The detail of a provider's row where this build can't sign in with it: said before anyone
// presses a button that could only fail.
inline QString providerNotSetUp() { return QStringLiteral("Not set up in this build"); }
inline QString timedOut() { return QStringLiteral("sign-in timed out \u2014 try again"); }
inline QString serverUnreachable() { return QStringLiteral("couldn't reach the server"); }
inline QString rejected() { return QStringLiteral("sign-in rejected by the server"); }
inline QString deleteFailed() { return QStringLiteral("couldn't delete the account \u2014 try again"); }
inline QString deleteExpired() { return QStringLiteral("session expired \u2014 sign in again, then delete"); }
inline QString renameFailed() { return QStringLiteral("couldn't save the name \u2014 you can set it later in Settings"); }
inline QString sessionExpired() { return QStringLiteral("session expired \u2014 sign in again"); }
inline QString signOutFailed()
{
    // Speaks only of the server's side: signing out ends the session here at once, before the
    // service has answered.
    return QStringLiteral("couldn't end the session on the server \u2014 it stays open there until it expires");
}
inline QString noKeyring() { return QStringLiteral("no keyring is running \u2014 sign-in can't be kept between starts"); }
inline QString keyringUnreadable() { return QStringLiteral("couldn't read the saved session from the keyring \u2014 sign in again"); }
inline QString keyringSaveFailed()
{
    // Differs from noKeyring() in the cause: here a save failed, there no keyring is running.
    // Either way the sign-in won't outlast a restart.
    return QStringLiteral("couldn't save the session in the keyring \u2014 you'll need to sign in again after a restart");
}
inline QString keyringRemoveFailed()
{
    // Promises another attempt, so it fits only while the removal is still going to be retried.
    return QStringLiteral("couldn't remove the saved session from the keyring \u2014 retrying");
}

} // namespace corvantis::AccountTexts
