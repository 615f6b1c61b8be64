/*
 * Carries the app style through ViewEnvironment as an int under one key, which appStyleOf reads
 * back for a widget. AppStyleReader, setAppStyle and applySheetPaper each write that key on the
 * root they are given.
 */
#include "ui/design/StyleEnvironment.h"

#include "ui/kit/Defaults.h"
#include "ui/kit/ViewEnvironment.h"

#include <QWidget>

namespace corvantis {

namespace {
const QByteArray kAppStyle = "appStyle";
}

AppStyle appStyleOf(const QWidget* widget)
{
    const QVariant v = ViewEnvironment::valueFor(widget, kAppStyle);
    if (!v.isValid())
        return AppStyle::horizon;
    return AppStyle(v.toInt());
}

// Calling this again on the same root returns the reader it already has, so there is one
// connection per root. The root owns the reader.
AppStyleReader* AppStyleReader::apply(QWidget* root)
{
    if (auto* existing = root->findChild<AppStyleReader*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new AppStyleReader(root);
}

AppStyleReader::AppStyleReader(QWidget* root) : QObject(root), m_root(root)
{
    ViewEnvironment::install(root);
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(Defaults::Key::appStyle))
            evaluate();
    });
    // The change signal reports later changes only, so the value already stored is put in place
    // here.
    evaluate();
}

AppStyle AppStyleReader::current() const
{
    return resolveAppStyle(Defaults::shared().string(QString::fromLatin1(Defaults::Key::appStyle),
                                                     QStringLiteral("horizon")));
}

void AppStyleReader::evaluate()
{
    ViewEnvironment::install(m_root)->setValue(kAppStyle, int(current()));
}

void applySheetPaper(QWidget* sheetRoot)
{
    // An unset style is passed on unset, and appStyleOf then reads it as horizon.
    ViewEnvironment::install(sheetRoot)->setDerived(kAppStyle, [](const QVariant& inherited) {
        if (inherited.isValid() && AppStyle(inherited.toInt()) == AppStyle::window)
            return QVariant(int(AppStyle::horizon));
        return inherited;
    });
}

} // namespace corvantis

namespace corvantis {
void setAppStyle(QWidget* root, AppStyle style)
{
    ViewEnvironment::install(root)->setValue(kAppStyle, int(style));
}
} // namespace corvantis
