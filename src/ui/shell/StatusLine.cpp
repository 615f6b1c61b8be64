/*
 * Draws the rail's one-line or two-line status about the watched folder, and builds the update
 * offer shown near it. The status line keeps no text of its own: measuring, painting, tooltip and
 * accessible name are worked out anew from the store and the updates port, so they agree. Its
 * width decides between the two forms. The update badge instead throws away its child widgets and
 * rebuilds them whenever the port signals a change, hiding itself when there is nothing to say.
 */
#include "ui/shell/StatusLine.h"

#include "store/ScheduleStore.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Indicators.h"
#include "ui/design/InkLabel.h"
#include "ui/design/OV.h"
#include "ui/design/Typeface.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/kit/PlainText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace corvantis {

namespace {
constexpr double pipSize = 5;
constexpr double pipGap = 6;
constexpr double lineSpacing = 2;

QFont statusFont()
{
    return Typeface::system(11);
}
} // namespace

// Returns four runs: verb, folder, separator, version. The separator is always a run of its own,
// because paintEvent recognises a line break by a run that is exactly "\n". In scratch mode
// without an error and on one line, the joined text is "Watching scratch folder · v1.48.0", with
// only the folder accented.
QList<StatusLine::Run> StatusLine::text(bool failed, StoreMode presentedMode, const QString& version, bool oneLine)
{
    const bool scratch = presentedMode == StoreMode::scratch;
    return {{failed ? QStringLiteral("Can't read ") : QStringLiteral("Watching "), false},
            {scratch ? QStringLiteral("scratch folder") : QStringLiteral("~/scheduler"), scratch || failed},
            {oneLine ? QStringLiteral(" \u00b7 ") : QStringLiteral("\n"), false},
            {QStringLiteral("v") + version, false}};
}

QString StatusLine::plain(const QList<Run>& runs)
{
    QString out;
    for (const Run& r : runs)
        out += r.text;
    return out;
}

QString StatusLine::toolTipFor(const std::optional<QString>& error, StoreMode presentedMode, const QString& vaultPath)
{
    QStringList lines;
    if (error)
        lines << *error;
    lines << (presentedMode == StoreMode::scratch ? QStringLiteral("override \u00b7 ") + vaultPath
                                                  : QStringLiteral("~/scheduler \u00b7 the markdown files"));
    lines << QStringLiteral("todos.md and memory.md update live");
    return lines.join(u'\n');
}

StatusLine::StatusLine(const ScheduleStore& store, const UpdatesPort& updates, QWidget* parent)
    : QWidget(parent), m_store(store), m_updates(updates)
{
    // The height is fixed to what the hints give, so spare height in the rail doesn't stretch the
    // line.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&store, &ScheduleStore::errorMessageChanged, this, &StatusLine::refresh);
    connect(&updates, &UpdatesPort::changed, this, &StatusLine::refresh);
    refresh();
}

bool StatusLine::failed() const
{
    return m_store.errorMessage().has_value();
}

QList<StatusLine::Run> StatusLine::runs(bool oneLine) const
{
    // The mode goes through DebugLaunch::presented here and in refresh, so the line and its
    // tooltip describe the same mode.
    return text(failed(), DebugLaunch::presented(m_store.mode()), m_updates.currentVersion(), oneLine);
}

// Measures the widest line, not the sum, so the two-line form is measured correctly too.
double StatusLine::runsWidth(const QList<Run>& runs) const
{
    const QFontMetricsF fm(statusFont());
    double widest = 0;
    for (const QString& line : plain(runs).split(u'\n'))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

bool StatusLine::oneLine() const
{
    // A widget without a width yet is judged at 168, the width sizeHint also uses for its height.
    const double room = width() > 0 ? width() : 192 - 24;
    // The pip and its gap take 5 + 6 = 11, so at a width of 168 the text may be up to 157 wide
    // before it breaks in two.
    return pipSize + pipGap + runsWidth(runs(true)) <= room;
}

QString StatusLine::shownText() const
{
    return plain(runs(oneLine()));
}

QSize StatusLine::sizeHint() const
{
    return QSize(int(std::ceil(pipSize + pipGap + runsWidth(runs(true)))), heightForWidth(168));
}

int StatusLine::heightForWidth(int width) const
{
    const QFontMetricsF fm(statusFont());
    // Judges the width passed in, not the current one, since a layout asks about widths it hasn't
    // applied yet. With a font height of 14 the answer is 14 on one line, or 2 * 14 + 2 = 30 on
    // two.
    const bool one = pipSize + pipGap + runsWidth(runs(true)) <= width;
    return int(std::ceil(one ? fm.height() : 2 * fm.height() + lineSpacing));
}

void StatusLine::refresh()
{
    setToolTip(PlainText::toolTip(
        toolTipFor(m_store.errorMessage(), DebugLaunch::presented(m_store.mode()), m_store.schedulerDir())));
    setAccessibleName(shownText());
    // New text can change the number of lines, so the layout must ask for the height again; a
    // repaint alone would leave the old height.
    updateGeometry();
    update();
}

void StatusLine::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width can switch the form, which swaps the dot for a line break in the spoken text as
    // well.
    setAccessibleName(shownText());
}

void StatusLine::paintEvent(QPaintEvent*)
{
    const bool dark = ViewEnvironment::isDarkFor(this);
    const bool isFailed = failed();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF fm(statusFont());
    p.setFont(statusFont());
    // The pip sits on the first line's middle.
    GlyphPip::paint(p, QPointF(pipSize / 2, fm.height() / 2), true,
                    isFailed ? DotInk::solid(OV::ignition()) : DotInk::burnInk(), pipSize, dark);
    const QColor base = (isFailed ? OV::ignition() : OV::whisper()).resolve(dark);
    const QColor accent = OV::ignition().resolve(dark);
    double x = pipSize + pipGap;
    // drawText at a point takes the baseline, so the first line starts one ascent below the top.
    double y = fm.ascent();
    for (const Run& run : runs(oneLine())) {
        // A break isn't drawn: it moves down a line and returns to the text's left edge, past the
        // pip, so the version lines up with the verb.
        if (run.text == QLatin1String("\n")) {
            x = pipSize + pipGap;
            y += fm.height() + lineSpacing;
            continue;
        }
        // On failure the base colour is already the alarm colour, so the accent stands out only
        // while reading works in scratch mode.
        p.setPen(run.accent ? accent : base);
        p.drawText(QPointF(x, y), run.text);
        x += fm.horizontalAdvance(run.text);
    }
}

// --- Update badge --------------------------------------------------------------------------------

UpdateBadge::UpdateBadge(UpdatesPort& updates, QWidget* parent) : QWidget(parent), m_updates(updates)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    connect(&updates, &UpdatesPort::changed, this, &UpdateBadge::refresh);
    refresh();
}

QString UpdateBadge::summary() const
{
    QStringList parts;
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindChildrenRecursively)) {
        // isVisibleTo asks whether a child would show if the badge did, so the summary works
        // before the window is on screen. It also skips the hidden widgets of an earlier refresh
        // that are still waiting to be deleted.
        if (!w->isVisibleTo(this) || w->accessibleName().isEmpty())
            continue;
        parts << w->accessibleName();
    }
    return parts.join(u' ');
}

void UpdateBadge::refresh()
{
    QLayout* column = layout();
    // Taking an item from the layout doesn't remove its widget from the badge, so the widget has
    // to be retired separately.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // A button may be the one whose click led here: it goes once the click is over.
            w->hide();
            // deleteLater leaves the widget among the badge's children until the event loop runs.
            // The mark keeps the loop at the end of this method from showing it again.
            w->setProperty("corvantis.gone", true);
            w->deleteLater();
        }
        // Empties one level of nesting, which is what the downloading row below needs.
        if (QLayout* inner = item->layout()) {
            while (QLayoutItem* child = inner->takeAt(0)) {
                if (QWidget* w = child->widget()) {
                    w->hide();
                    w->setProperty("corvantis.gone", true);
                    w->deleteLater();
                }
                delete child;
            }
        }
        delete item; // for a nested layout the item is the layout itself
    }
    // The cast holds because the constructor installs a QVBoxLayout.
    auto* box = static_cast<QVBoxLayout*>(column);
    const UpdateProgress status = m_updates.status();
    const auto offered = m_updates.availableVersion();
    auto installButton = [this](const QString& title, const QString& tip) {
        auto* button = new TechButton(title, TechButton::Tone::accent, true, true, this);
        button->setToolTip(tip);
        button->setAccessibleName(title);
        // The click changes nothing here; the display moves on when the port emits changed.
        connect(button, &QAbstractButton::clicked, this, [this] { m_updates.installUpdate(); });
        return button;
    };
    switch (status.kind) {
    case UpdateProgress::Kind::idle:
        // An offered version comes before the hint about updating elsewhere. With neither, the
        // column stays empty and the badge is hidden at the end.
        if (offered) {
            box->addWidget(installButton(QStringLiteral("Update to ") + *offered,
                                         QStringLiteral("Click to download and install the latest version")),
                           0, Qt::AlignLeft);
        } else if (const QString elsewhere = m_updates.elsewhereHint(); !elsewhere.isEmpty()) {
            auto* hint = new Hint(elsewhere, OV::whisper(), this);
            hint->setWordWrap(true);
            hint->setAccessibleName(elsewhere);
            box->addWidget(hint);
        }
        break;
    case UpdateProgress::Kind::downloading: {
        auto* row = new QHBoxLayout();
        row->setSpacing(6);
        // The strip gets the progress of this moment and moves on by being rebuilt at the next
        // change.
        auto* strip = new GlyphStrip(status.progress, 12, 4, 0.34, false, this);
        strip->setFixedSize(56, 4);
        row->addWidget(strip, 0, Qt::AlignVCenter);
        auto* hint = new Hint(QStringLiteral("Downloading"), OV::whisper(), this);
        hint->setAccessibleName(hint->text());
        row->addWidget(hint);
        row->addStretch(1);
        box->addLayout(row);
        break;
    }
    case UpdateProgress::Kind::installing: {
        auto* hint = new Hint(QStringLiteral("Installing\u2026"), OV::whisper(), this);
        hint->setAccessibleName(hint->text());
        box->addWidget(hint);
        break;
    }
    case UpdateProgress::Kind::installed: {
        auto* hint = new Hint(status.message, OV::whisper(), this);
        hint->setWordWrap(true);
        hint->setAccessibleName(status.message);
        box->addWidget(hint);
        break;
    }
    case UpdateProgress::Kind::failed: {
        auto* hint = new Hint(QStringLiteral("Update failed: ") + status.message, OV::ignition(), this);
        hint->setWordWrap(true);
        // Keeps the whole message for assistive technology even where the height limit cuts it off
        // on screen.
        hint->setAccessibleName(hint->text());
        // At most two lines.
        hint->setMaximumHeight(int(std::ceil(2 * QFontMetricsF(hint->font()).lineSpacing())));
        box->addWidget(hint);
        // A retry needs a version to install, so a failure without an offer shows the message
        // alone.
        if (offered)
            box->addWidget(installButton(QStringLiteral("Retry ") + *offered, QStringLiteral("Try the update again")),
                           0, Qt::AlignLeft);
        break;
    }
    }
    // Widgets added to a badge already on screen show only when told to.
    for (QWidget* w : findChildren<QWidget*>()) {
        // findChildren goes down into the children's own parts; the parent check leaves the
        // visibility of those to their owners.
        if (!w->property("corvantis.gone").toBool() && w->parentWidget() == this)
            w->show();
    }
    // The downloading row counts as one item, so the count is zero only when nothing was added.
    setVisible(box->count() > 0);
}

} // namespace corvantis
