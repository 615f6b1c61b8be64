#pragma once

#include "ui/settings/SettingsCategory.h"

#include <QObject>
#include <QString>
#include <optional>

namespace corvantis {

// The app's one way into settings: which category the settings window shows, whether it is
// up, and a section to scroll to when it next shows. Any screen opens settings through it; the
// window binds its index to `category`, so a click there and a request from elsewhere move the
// same value. Main thread only.
class SettingsRoute : public QObject {
    Q_OBJECT
public:
    // Starts at scheduler with the window down.
    explicit SettingsRoute(QObject* parent = nullptr);
    // The route the app starts with: the category "-cv-settings" names, up, when it names one;
    // otherwise scheduler and down.
    static SettingsRoute* fromLaunchArguments(QObject* parent = nullptr);

    SettingsCategory category() const { return m_category; }
    bool isPresented() const { return m_presented; }
    // Assigning the value already held notifies nobody.
    void setCategory(SettingsCategory category);
    void setPresented(bool presented);

    // Shows the window at `category`; with a section caption ("calls", "energy blocks") the
    // panel scrolls to it once shown.
    void open(SettingsCategory category, const std::optional<QString>& section = std::nullopt);

    // The section asked for by `open`, handed out once.
    std::optional<QString> takeRequestedSection();

signals:
    void categoryChanged(corvantis::SettingsCategory category);
    void presentedChanged(bool presented);
    // A section was asked for while the window is already up.
    void sectionRequested();

private:
    SettingsCategory m_category = SettingsCategory::scheduler;
    bool m_presented = false;
    std::optional<QString> m_section;
};

} // namespace corvantis
