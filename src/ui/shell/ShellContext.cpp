/*
 * Keeps one process-wide registry of screen factories and builds the shell's screens from it. The
 * set functions replace an entry, and a make function calls the matching factory or, when that is
 * empty, builds a plain built-in screen instead. A factory has to be registered before its make
 * call, because a screen already built isn't replaced afterwards.
 */
#include "ui/shell/ShellContext.h"

#include "ui/shell/PlainState.h"

#include <QHash>

namespace corvantis::ShellScreens {

namespace {

struct Registry {
    QHash<int, Factory> tabs;
    Factory panel;
    Factory settings;
    Factory onboarding;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

void setTab(SidebarTab tab, Factory factory)
{
    registry().tabs.insert(int(tab), std::move(factory));
}

void setPanel(Factory factory)
{
    registry().panel = std::move(factory);
}

void setSettings(Factory factory)
{
    registry().settings = std::move(factory);
}

void setOnboarding(Factory factory)
{
    registry().onboarding = std::move(factory);
}

void reset()
{
    registry() = Registry{};
}

QWidget* makeTab(SidebarTab tab, const ShellContext& context, QWidget* parent)
{
    // QHash::value returns a temporary, kept alive by the const reference; an unregistered tab
    // yields an empty std::function, which tests false.
    if (const Factory& f = registry().tabs.value(int(tab)))
        return f(context, parent);
    return new PlainStateScreen(tab, context, parent);
}

QWidget* makePanel(const ShellContext& context, QWidget* parent)
{
    if (registry().panel)
        return registry().panel(context, parent);
    return new PlainStatePanel(context, parent);
}

QWidget* makeSettings(const ShellContext& context, QWidget* parent)
{
    if (registry().settings)
        return registry().settings(context, parent);
    return new PlainSettingsSheet(context, parent);
}

QWidget* makeOnboarding(const ShellContext& context, QWidget* parent)
{
    if (registry().onboarding)
        return registry().onboarding(context, parent);
    return new FirstRunWelcome(context, parent);
}

} // namespace corvantis::ShellScreens
