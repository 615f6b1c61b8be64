#pragma once

#include "calls/AgentIntegration.h"
#include "calls/CallDesk.h"

#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class QSettings;

// How the app builds its calls desk and its agent hookup from the real parts of this desktop.
//
// Start-up, in this order:
// 1. `auto desk = CallsSetup::makeDesk({QCoreApplication::arguments(), &settings});` at launch
//    (nothing rings yet);
// 2. once the store has read the vault (its seed is done):
//    `desk->configure(CallDesk::logInto(&store), &accountService);`, which starts the desk;
// 3. the store's neighbours call `AgentIntegration::ensureRegistered(CallsSetup::hookup(&settings))`
//    from ensureAgentsRegistered(); the settings and onboarding screens embed
//    AgentHookupControl with the same setup.
// The settings screen reads desk->focus(), desk->knowsPresence() (with presenceNote()),
// desk->phoneStatus(...) and calls desk->tryCall().
namespace corvantis::CallsSetup {

struct Options {
    QStringList arguments;         // "-cv-calls-silent" anywhere mutes every call cue
    QSettings* memory = nullptr;   // the app's settings: callsLogged and answers owed to the service
    QString directory;             // default: CallBox::defaultDirectory()
    std::function<QUrl()> base;    // default: the service's base URL
};

// The desk with the calls client, the voice (or silence), presence, do-not-disturb, the call
// panel, the installed-application opener and the calls-changed wake-up both ways.
std::unique_ptr<CallDesk> makeDesk(const Options& options);

// The agent hookup of this process: its home, XDG config folder, PATH and the CorvantisMCP
// beside the running executable.
AgentIntegration::Setup hookup(QSettings* settings);

// What settings says when the desktop cannot tell whether the person is away.
QString presenceNote();

} // namespace corvantis::CallsSetup
