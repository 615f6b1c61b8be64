/*
 * Wires a CallDesk to this desktop's services and hands ownership to the caller. What the desk
 * needs at construction is gathered in one CallDeskParts first; the change listener and the panel
 * controller are attached afterwards, because both take a pointer to the finished desk.
 */
#include "ui/calls/CallsSetup.h"

#include "agentrecords/CallBox.h"
#include "platform/CallsChangedBus.h"
#include "platform/calls/CallsChangedSender.h"
#include "platform/calls/DesktopApps.h"
#include "platform/calls/DesktopFocus.h"
#include "platform/calls/DesktopPresence.h"
#include "platform/calls/CallAudio.h"
#include "calls/CallVoice.h"
#include "ui/calls/CallPanel.h"

namespace corvantis::CallsSetup {

std::unique_ptr<CallDesk> makeDesk(const Options& options)
{
    CallDeskParts parts;
    parts.directory = options.directory.isEmpty() ? CallBox::defaultDirectory() : options.directory;
    parts.api = std::make_shared<CallsAPI>(options.base);
    parts.memory = options.memory;
    parts.presence = std::make_shared<platform::DesktopPresence>();
    // The voice's sound libraries are loaded here, with the desk, not with the program.
    const bool silent = options.arguments.contains(QStringLiteral("-cv-calls-silent"));
    // The flag must match a whole argument and skips the loading. A null result, from the flag or
    // from load(), picks the silent sounds below, so the desk gets a sounds object either way.
    const platform::CallAudioFunctions* audio = silent ? nullptr : platform::CallAudioFunctions::load();
    if (!audio)
        parts.sounds = std::make_shared<SilentCallSounds>();
    else
        parts.sounds = std::make_shared<CallVoice>(audio->clipPlayer(), audio->volume());
    // The lambda shares ownership, so the focus reader lives as long as the desk's callback does.
    auto focus = std::make_shared<platform::DesktopFocus>();
    parts.focus = [focus] { return focus->state(); };
    parts.bringForward = [](const QString& app) { platform::DesktopApps::bringForward(app); };
    parts.postChanged = [] { platform::sendCallsChanged(); };
    auto desk = std::make_unique<CallDesk>(std::move(parts));
    // Stays valid after the return: moving the unique_ptr does not move the desk. As the
    // connection's context, it also ends the link when the desk is destroyed.
    CallDesk* raw = desk.get();
    desk->setListenForChanges([raw](std::function<void()> wake) {
        auto* watcher = new platform::CallsChangedWatcher(raw);
        QObject::connect(watcher, &platform::CallsChangedWatcher::changed, raw, [wake] { wake(); });
    });
    desk->setPresenter(std::make_shared<CallPanelController>(raw));
    return desk;
}

AgentIntegration::Setup hookup(QSettings* settings)
{
    return AgentIntegration::Setup::forThisProcess(settings);
}

QString presenceNote()
{
    return QStringLiteral("This desktop doesn't say when you're away, so a call reaches your phone after two minutes, "
                          "or at once when the agent marks it urgent.");
}

} // namespace corvantis::CallsSetup
