#pragma once

#include <QDBusVariant>
#include <QObject>
#include <optional>

namespace corvantis {

// Whether the app draws dark or light. The desktop's preference (the freedesktop portal's
// colour scheme, else the palette's lightness) unless the app forces one.
class ColorScheme : public QObject {
    Q_OBJECT
public:
    static ColorScheme& shared();

    bool isDark() const { return m_forced.value_or(m_systemDark); }
    bool systemDark() const { return m_systemDark; }
    std::optional<bool> forced() const { return m_forced; }

    // The app's own appearance setting: a value forces dark or light, none follows the desktop.
    void setForced(std::optional<bool> dark);
    // What the desktop says; the portal and palette watchers call it, tests may too.
    void setSystemDark(bool dark);

signals:
    void changed(bool dark);

private:
    ColorScheme();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void readPortal();
    Q_SLOT void portalSettingChanged(const QString& ns, const QString& key,
                                     const QDBusVariant& value);
    void applyPortalValue(uint value);
    void readPalette();

    bool m_systemDark = false;
    bool m_portalAnswers = false;
    std::optional<bool> m_forced;
};

} // namespace corvantis
