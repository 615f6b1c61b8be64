/*
 * Ties the switch for counting calendar events to the folder of .ics files they come from. Clicks
 * go through flip, choose and setFolder, which write to the settings or the reader and then call
 * refresh, the one place that redraws the controls from the current state. The folder is not kept
 * in a member: it is read from the settings whenever it is needed, while access and the on state
 * come from the reader. Reader and settings can each be null, and the section then shows that
 * counting isn't available.
 */
#include "ui/settings/CalendarSection.h"

#include "planning/CalendarReader.h"
#include "planning/IcsCalendarSource.h"
#include "ui/calls/AgentHookupControl.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Indicators.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Transition.h"
#include "ui/design/Typeface.h"
#include "ui/settings/SettingsDesktop.h"
#include "ui/settings/SettingsLayout.h"
#include "util/SupportPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QSettings>
#include <QVBoxLayout>

namespace corvantis {

// The controls are built and connected before the closing refresh, which uses them without
// checking for null.
CalendarSection::CalendarSection(CalendarReader* reader, QSettings* settings, Chooser chooser, QWidget* parent)
    : QWidget(parent), m_reader(reader), m_settings(settings), m_chooser(std::move(chooser))
{
    // Calling an empty std::function throws, so the fallback set here is what lets choose() call
    // m_chooser unchecked.
    if (!m_chooser)
        m_chooser = SettingsDesktop::chooseFolder;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_toggle = new DotToggle(QStringLiteral("count events in the finish time"),
                             QStringLiteral("Today's meetings come out of the day before the finish time is worked "
                                            "out. Corvantis reads your calendar and never changes it."),
                             this);
    column->addWidget(m_toggle);

    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_path = new InkLabel(QString(), OV::chalk(), this);
    m_path->setFont(Typeface::monospaced(12, QFont::Medium));
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_path->setMinimumWidth(80);
    // With the width hint ignored, a long path can't widen the section; the minimum of 80 above
    // keeps the label from vanishing when space is short.
    m_path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_path);
    auto* stateRow = new QHBoxLayout;
    stateRow->setSpacing(8);
    m_pip = new GlyphPip(false, DotInk::burnInk(), 5, this);
    stateRow->addWidget(m_pip, 0, Qt::AlignTop);
    m_line = new Hint(QString(), OV::smoke(), this);
    stateRow->addWidget(m_line, 1);
    texts->addLayout(stateRow);
    folderRow->addLayout(texts, 1);
    m_clear = new TechButton(QStringLiteral("Clear"), TechButton::Tone::secondary, true, false, this);
    m_choose = new TechButton(QStringLiteral("Choose\u2026"), TechButton::Tone::secondary, true, false, this);
    folderRow->addWidget(m_clear, 0, Qt::AlignTop);
    folderRow->addWidget(m_choose, 0, Qt::AlignTop);
    column->addLayout(folderRow);

    // The permission row: only while counting is on over a folder Corvantis can't read.
    m_permission = new QWidget(this);
    auto* permission = new QHBoxLayout(m_permission);
    permission->setContentsMargins(0, 0, 0, 0);
    permission->setSpacing(12);
    auto* denied = new Hint(deniedLine(), OV::ignition(), m_permission);
    permission->addWidget(denied, 1, Qt::AlignTop);
    permission->addSpacing(8);
    m_open = new TechButton(QStringLiteral("open"), TechButton::Tone::secondary, true, false, m_permission);
    permission->addWidget(m_open, 0, Qt::AlignTop);
    m_permission->setVisible(false);
    column->addWidget(m_permission);

    connect(m_toggle, &QAbstractButton::clicked, this, &CalendarSection::flip);
    connect(m_choose, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tap();
        choose();
    });
    // "open" runs the same choice as "Choose…": it picks another folder and doesn't open the
    // present one in a file manager.
    connect(m_open, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tap();
        choose();
    });
    // An empty path is how setFolder is told to forget the folder.
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tap();
        setFolder(QString());
    });
    if (m_reader)
        connect(m_reader, &CalendarReader::changed, this, &CalendarSection::refresh);
    // m_access is still empty on this first pass, so the section appears as it is, without a
    // cross-fade.
    refresh();
}

// Any status other than undecided or full access falls to the default and counts as unreadable, so
// a folder is called readable only on full access.
CalendarSection::FolderState CalendarSection::folderState(const QString& folder)
{
    // The same rule the reader's source gives access by.
    switch (IcsCalendarSource::statusOf(folder)) {
    case CalendarSource::Status::undecided:
        return FolderState::noneChosen;
    case CalendarSource::Status::fullAccess:
        return FolderState::readable;
    default:
        return FolderState::unreadable;
    }
}

// Without settings the answer is empty, which callers treat the same as no folder chosen.
QString CalendarSection::folder() const
{
    return m_settings ? m_settings->value(IcsCalendarSource::folderKey()).toString() : QString();
}

CalendarSection::FolderState CalendarSection::state() const
{
    return folderState(folder());
}

QString CalendarSection::stateLine(FolderState state)
{
    switch (state) {
    case FolderState::noneChosen:
        return QStringLiteral("No folder chosen yet. Pick the folder your calendar app or sync tool keeps its "
                              ".ics files in; until then the finish time counts tasks only.");
    case FolderState::unreadable:
        return QStringLiteral("Corvantis can't read this folder: it is gone, or your account can't list it.");
    case FolderState::readable:
        return QStringLiteral("Today's events are read from the .ics files in this folder.");
    }
    return {};
}

QString CalendarSection::deniedLine()
{
    return QStringLiteral("Corvantis can't read your calendar folder, so the finish time is counting tasks only. "
                          "Open another folder, or give your account read access to this one.");
}

// isVisibleTo asks whether the row would show if the section did, so the answer holds while the
// section itself is off screen; isVisible would say false then.
bool CalendarSection::permissionShown() const
{
    return m_permission->isVisibleTo(this);
}

QString CalendarSection::shownLine() const
{
    return m_line->text();
}

void CalendarSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A folder made readable (or taken away) meanwhile shows when the section is shown again.
    if (m_reader)
        m_reader->refreshAccess();
    // Called directly as well, so the folder is read afresh even with no reader to announce a
    // change.
    refresh();
}

// Returns false, with nothing written, when there are no settings or the chooser comes back empty;
// flip relies on that to leave counting off.
bool CalendarSection::choose()
{
    if (!m_settings)
        return false;
    const QString from = folder().isEmpty() ? QDir::homePath() : folder();
    const QString picked = m_chooser(window(), from);
    if (picked.isEmpty())
        return false;
    // Stored absolute and cleaned, so the setting doesn't depend on the working directory:
    // "/home/a/cal/../ics/" is kept as "/home/a/ics".
    setFolder(QDir::cleanPath(QFileInfo(picked).absoluteFilePath()));
    return true;
}

void CalendarSection::flip()
{
    Haptics::shared().tick();
    if (!m_reader)
        return;
    // The wanted state is the opposite of the reader's, not of what the toggle shows, so the two
    // can't drift apart.
    const bool on = !m_reader->enabled();
    // Choosing the folder is the question the calendar asks before it is read: a chooser
    // cancelled leaves counting off, as an unanswered permission request does.
    if (on && folder().isEmpty() && !choose()) {
        // The reader is still off here, and refresh puts the toggle back to match it.
        refresh();
        return;
    }
    // A folder picked just above is already stored by setFolder, so counting starts with its
    // folder in place.
    m_reader->setEnabled(on);
    refresh();
}

// Stores or forgets the folder, then has the reader look again. Clearing it doesn't itself flip
// the counting switch; that is done in flip.
void CalendarSection::setFolder(const QString& path)
{
    if (!m_settings)
        return;
    if (path.isEmpty())
        m_settings->remove(IcsCalendarSource::folderKey());
    else
        m_settings->setValue(IcsCalendarSource::folderKey(), path);
    // Writes the change out now instead of leaving it to the settings' own later flush.
    m_settings->sync();
    // The reader asks its source again: the permission follows the folder, and a readable one
    // is fetched at once while counting is on.
    if (m_reader)
        m_reader->refresh();
    refresh();
}

// Safe to repeat: a second call with the same state finds m_access unchanged and starts no
// cross-fade, so the reader's signal and a direct call can both lead here.
void CalendarSection::refresh()
{
    const bool available = m_reader && m_settings;
    const bool on = m_reader && m_reader->enabled();
    m_toggle->setOn(on);
    m_toggle->setEnabled(available);
    // Picking a folder needs only somewhere to store it, so this button stays enabled without a
    // reader, while the toggle needs both.
    m_choose->setEnabled(m_settings != nullptr);
    const QString current = folder();
    m_clear->setVisible(!current.isEmpty());
    // Returning here also guarantees a reader for the lines below, which use it unchecked.
    if (!available) {
        m_path->setText(QStringLiteral("Calendar counting isn't available in this window."));
        m_line->setText(QString());
        m_pip->setVisible(false);
        m_permission->setVisible(false);
        return;
    }
    const FolderState s = folderState(current);
    // A change of access (the folder turning readable or not, counting switched) fades across on
    // the crisp spring.
    const QString access = QString::number(int(s)) + (on ? u'+' : u'-') + QString::number(int(m_reader->access()))
                           + current;
    // The key joins folder state, switch, reader access and path. For a readable /home/a/ics with
    // counting on it starts "2+" and ends with the path; switching off makes it "2-", which
    // differs and fades.
    if (!m_access.isEmpty() && access != m_access)
        Transition::crossFade(this, Motion::crisp());
    m_access = access;
    // The permission row comes in sliding from 8 points to the right and goes shrinking towards
    // its leading edge, fading, on the crisp spring.
    Transition::setShown(m_permission, on && m_reader->access() == CalendarReader::Access::denied, Motion::crisp(),
                         QPointF(Transition::rise, 0));
    // Only the label gets the fromHome form; the setting keeps the full path.
    m_path->setText(current.isEmpty() ? QStringLiteral("No calendar folder") : SupportPaths::fromHome(current));
    m_path->setColor(current.isEmpty() ? OV::whisper() : OV::chalk());
    m_line->setText(stateLine(s));
    // While counting is on, the permission row below says what an unreadable folder costs.
    m_line->setColor(OV::smoke());
    m_pip->setVisible(true);
    // Lit only when events really count: a readable folder with counting off leaves it dark.
    m_pip->setLit(s == FolderState::readable && on);
}

} // namespace corvantis
