#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <optional>

class QWidget;

namespace corvantis {

// Values a window root hands to everything inside it (the style, the project palette, whether
// motion is reduced, a forced colour scheme). A widget finds the nearest environment at or
// above itself; a nested environment inherits every value it does not set or derive. A change
// repaints every widget under the environment's root.
class ViewEnvironment : public QObject {
    Q_OBJECT
public:
    // The environment at `root`, created on first call.
    static ViewEnvironment* install(QWidget* root);
    // The environment exactly at `widget`, or nullptr.
    static ViewEnvironment* at(const QWidget* widget);
    // The nearest environment at or above `widget`, or nullptr.
    static ViewEnvironment* of(const QWidget* widget);

    // Shortcuts that also work where no environment is installed.
    static QVariant valueFor(const QWidget* widget, const QByteArray& key);
    static bool isDarkFor(const QWidget* widget);
    static bool reduceMotionFor(const QWidget* widget);

    QWidget* root() const;
    ViewEnvironment* parentEnvironment() const;

    // Own value, else the derivation of the inherited value, else the inherited value.
    QVariant value(const QByteArray& key) const;
    void setValue(const QByteArray& key, const QVariant& value);
    void clearValue(const QByteArray& key);
    void setDerived(const QByteArray& key, std::function<QVariant(const QVariant&)> derive);

    // Dark unless forced here or above; otherwise the app's colour scheme.
    bool isDark() const;
    void setDarkOverride(std::optional<bool> dark);
    // Set here or above, else the desktop's (MotionPreference).
    bool reduceMotion() const;
    void setReduceMotion(bool reduce);
    qreal pixelRatio() const;

    // Announces a change of `key` here and in every environment nested below, and repaints.
    void notifyChanged(const QByteArray& key);

signals:
    void changed(const QByteArray& key);

private:
    explicit ViewEnvironment(QWidget* root);

    QPointer<QWidget> m_root;
    QHash<QByteArray, QVariant> m_values;
    QHash<QByteArray, std::function<QVariant(const QVariant&)>> m_derived;
    std::optional<bool> m_dark;
};

} // namespace corvantis
