#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace corvantis {

enum class SettingsCategory { scheduler, application, vault, agents, account };
QList<SettingsCategory> allSettingsCategories();
QString rawValue(SettingsCategory category);
std::optional<SettingsCategory> settingsCategoryFromRaw(const QString& raw);
// The category's title in the settings sheet ("Scheduler", "Application" ...).
QString title(SettingsCategory category);

// The one settings navigation of the app: which category is open and whether the settings
// sheet is up. The main window raises the sheet while `isPresented` is true.
class SettingsRoute : public QObject {
    Q_OBJECT
public:
    explicit SettingsRoute(SettingsCategory category = SettingsCategory::scheduler, bool presented = false,
                           QObject* parent = nullptr);
    // As the app creates it: the category named by "-cv-settings" with the sheet up, else
    // scheduler with the sheet down.
    static SettingsRoute* fromLaunchArguments(QObject* parent = nullptr);

    SettingsCategory category() const { return m_category; }
    void setCategory(SettingsCategory category);
    bool isPresented() const { return m_presented; }
    void setPresented(bool presented);
    // Selects the category (only when it differs) and raises the sheet.
    void open(SettingsCategory category);

signals:
    void categoryChanged();
    void presentedChanged();

private:
    SettingsCategory m_category;
    bool m_presented;
};

} // namespace corvantis
