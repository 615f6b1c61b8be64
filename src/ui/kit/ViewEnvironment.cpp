/*
 * Attaches inheritable settings to a widget tree. An environment is a child object of its root
 * widget, and lookups climb the parent widgets to the nearest one, then on through the
 * environments above it. Dark mode and reduced motion fall back to the shared ColorScheme and
 * MotionPreference when no environment decides them. Setters end in notifyChanged(), which tells
 * the nested environments and schedules a relayout and repaint below the root.
 */
#include "ui/kit/ViewEnvironment.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/MotionPreference.h"

#include <QWidget>

namespace corvantis {

namespace {
const QByteArray kReduceMotion = "reduceMotion";
// Only names the change in changed(); the override itself lives in m_dark, not among the stored
// values.
const QByteArray kDark = "dark";
} // namespace

ViewEnvironment::ViewEnvironment(QWidget* root) : QObject(root), m_root(root)
{
    setObjectName(QStringLiteral("corvantis.environment"));
    connect(&ColorScheme::shared(), &ColorScheme::changed, this, [this] {
        if (!m_dark && !(parentEnvironment() && parentEnvironment()->m_dark))
            notifyChanged(kDark);
    });
    // The outermost environment announces it for everything under it.
    connect(&MotionPreference::shared(), &MotionPreference::changed, this, [this] {
        if (!parentEnvironment())
            notifyChanged(kReduceMotion);
    });
}

ViewEnvironment* ViewEnvironment::install(QWidget* root)
{
    if (auto* existing = at(root))
        return existing;
    return new ViewEnvironment(root);
}

ViewEnvironment* ViewEnvironment::at(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    // Direct children only, since a recursive search could return an environment installed on a
    // widget further down.
    return widget->findChild<ViewEnvironment*>(QString(), Qt::FindDirectChildrenOnly);
}

ViewEnvironment* ViewEnvironment::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* env = at(w))
            return env;
    }
    return nullptr;
}

QVariant ViewEnvironment::valueFor(const QWidget* widget, const QByteArray& key)
{
    const auto* env = of(widget);
    return env ? env->value(key) : QVariant();
}

bool ViewEnvironment::isDarkFor(const QWidget* widget)
{
    const auto* env = of(widget);
    return env ? env->isDark() : ColorScheme::shared().isDark();
}

bool ViewEnvironment::reduceMotionFor(const QWidget* widget)
{
    const auto* env = of(widget);
    return env ? env->reduceMotion() : MotionPreference::shared().reduced();
}

QWidget* ViewEnvironment::root() const
{
    return m_root.data();
}

ViewEnvironment* ViewEnvironment::parentEnvironment() const
{
    // The search starts above the root. Starting at the root would find this same environment, and
    // value() would recurse without end.
    return m_root ? of(m_root->parentWidget()) : nullptr;
}

QVariant ViewEnvironment::value(const QByteArray& key) const
{
    // A value set here wins, then a derivation applied to the inherited value, then the inherited
    // value itself. If the parent gives 10 and the derivation adds 5, the result is 15; with 8 set
    // here it is 8 and the derivation is not called.
    if (auto it = m_values.constFind(key); it != m_values.cend())
        return *it;
    const auto* parent = parentEnvironment();
    const QVariant inherited = parent ? parent->value(key) : QVariant();
    if (auto it = m_derived.constFind(key); it != m_derived.cend())
        return (*it)(inherited);
    return inherited;
}

void ViewEnvironment::setValue(const QByteArray& key, const QVariant& v)
{
    // The contains() test matters for an invalid QVariant: storing one where there was no entry is
    // a change, because it then hides the inherited value.
    if (m_values.contains(key) && m_values.value(key) == v)
        return;
    m_values.insert(key, v);
    notifyChanged(key);
}

void ViewEnvironment::clearValue(const QByteArray& key)
{
    if (m_values.remove(key))
        notifyChanged(key);
}

void ViewEnvironment::setDerived(const QByteArray& key,
                                 std::function<QVariant(const QVariant&)> derive)
{
    // Functions cannot be compared, so setting one always notifies.
    m_derived.insert(key, std::move(derive));
    notifyChanged(key);
}

bool ViewEnvironment::isDark() const
{
    if (m_dark)
        return *m_dark;
    if (const auto* parent = parentEnvironment())
        return parent->isDark();
    return ColorScheme::shared().isDark();
}

void ViewEnvironment::setDarkOverride(std::optional<bool> dark)
{
    // Unset and false are different states, so going from one to the other notifies even if
    // isDark() gives the same answer.
    if (m_dark == dark)
        return;
    m_dark = dark;
    notifyChanged(kDark);
}

bool ViewEnvironment::reduceMotion() const
{
    const QVariant set = value(kReduceMotion);
    return set.isValid() ? set.toBool() : MotionPreference::shared().reduced();
}

void ViewEnvironment::setReduceMotion(bool reduce)
{
    setValue(kReduceMotion, reduce);
}

qreal ViewEnvironment::pixelRatio() const
{
    return m_root ? m_root->devicePixelRatioF() : 1.0;
}

void ViewEnvironment::notifyChanged(const QByteArray& key)
{
    emit changed(key);
    // The root is a guarded pointer and may already be gone.
    if (!m_root)
        return;
    const auto nested = m_root->findChildren<ViewEnvironment*>();
    for (auto* env : nested) {
        // The recursive search also finds this environment, which has already emitted.
        if (env != this)
            emit env->changed(key);
    }
    m_root->update();
    for (auto* w : m_root->findChildren<QWidget*>()) {
        // A changed value may alter size hints as well as colours, so layouts are told to ask
        // again.
        w->updateGeometry();
        w->update();
    }
}

} // namespace corvantis
