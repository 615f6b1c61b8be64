/*
 * Shows a year of activity from one of two sources, the own log or GitHub, chosen with the chips
 * in the header. Every change, whether a pick, new counts, a new calendar or a signal from the
 * service, leads to refresh, which updates the login caption and has rebuildContent replace the
 * whole area below the header. What the GitHub side shows follows the service's state: a way to
 * connect, a code to enter, the grid, or an error with a retry. m_source, m_cleared and m_calendar
 * carry over between rebuilds, while m_grid and m_buttons describe only the current content.
 */
#include "ui/log/YearPanel.h"

#include "accounts/AccountTexts.h"
#include "accounts/GitHubService.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/ChipRow.h"
#include "ui/controls/Indicators.h"
#include "ui/controls/YearGrid.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/InkLabel.h"
#include "ui/design/OV.h"
#include "ui/design/Typeface.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace corvantis {

namespace {

constexpr int kWeeks = 53;
constexpr double kCell = 11;
constexpr double kKerf = 0.22;

// The service keeps its counts in a sorted map, while the grid takes the same hash as the own
// log's counts.
QHash<QString, int> hashOf(const QMap<QString, int>& counts)
{
    QHash<QString, int> out;
    out.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

} // namespace

// These strings are the chips' option values: the constructor offers them, and the selection
// handler compares against them to get back to a GridSource.
QString rawValue(GridSource source)
{
    return source == GridSource::github ? QStringLiteral("github") : QStringLiteral("corvantis");
}

YearPanel::YearPanel(GitHubService* github, QWidget* parent)
    : BezelPanel(std::nullopt, OV::carbon(), false, parent), m_github(github)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(12, 12, 12, 12);
    m_column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    ChipRow::Config config;
    config.label = QStringLiteral("Year");
    config.options = {{rawValue(GridSource::corvantis), QStringLiteral("Corvantis")}};
    // Without a service the GitHub chip is not offered, so m_source stays on the own log.
    if (m_github)
        config.options.append({rawValue(GridSource::github), QStringLiteral("GitHub")});
    config.clearable = false;
    config.emptyText = QStringLiteral("none");
    config.wraps = false;
    m_chips = new ChipRow(config, QVariant(rawValue(m_source)), this);
    header->addWidget(m_chips, 0, Qt::AlignBottom);
    header->addStretch(1);
    m_login = new StencilLabel(QString(), 9.5, QFont::Medium, OV::whisper(), this);
    header->addWidget(m_login, 0, Qt::AlignBottom);
    m_column->addLayout(header);

    connect(m_chips, &ChipRow::selectionWritten, this, [this](std::optional<QVariant> picked) {
        if (!picked)
            return;
        pick(picked->toString() == rawValue(GridSource::github) ? GridSource::github : GridSource::corvantis);
    });
    if (m_github) {
        connect(m_github, &GitHubService::stateChanged, this, &YearPanel::refresh);
        connect(m_github, &GitHubService::countsChanged, this, &YearPanel::refresh);
        connect(m_github, &GitHubService::loadingChanged, this, &YearPanel::refresh);
    }
    // Builds the first content; from here on m_content is set.
    refresh();
}

// Without a service the GitHub side is refused here, which is what lets the rest of the method use
// m_github unchecked. Picking the current source again does nothing, so it neither restarts a
// connection nor rebuilds the content.
void YearPanel::pick(GridSource source)
{
    if (source == GridSource::github && !m_github)
        return;
    if (source == m_source)
        return;
    // A build without GitHub's client id starts no connection that could only fail; the GitHub
    // side says why instead.
    if (source == GridSource::github && m_github->state().kind != GitHubState::Kind::connected && m_github->setUp())
        m_github->connectAccount();
    // The source is stored before the chips are updated, so a selection signal coming back from
    // them would stop at the check above. It also precedes refreshIfStale, so whatever the service
    // signals meanwhile is drawn for the new side.
    m_source = source;
    m_chips->setSelection(QVariant(rawValue(source)));
    // Switching to GitHub brings its counts up to date when they are old; the service decides.
    if (source == GridSource::github)
        m_github->refreshIfStale();
    refresh();
}

// The counts are kept even while GitHub is showing, and are drawn when the person switches back.
void YearPanel::setCleared(const QHash<QString, int>& counts)
{
    if (counts == m_cleared && m_content)
        return;
    // Stored before refresh, because makeGrid receives m_cleared from there.
    m_cleared = counts;
    if (m_source == GridSource::corvantis)
        refresh();
}

// Kept in m_calendar rather than set on the present grid alone, because each rebuild makes a new
// grid that needs it again.
void YearPanel::setCalendar(QDate today, Qt::DayOfWeek firstWeekday)
{
    m_calendar = std::make_pair(today, firstWeekday);
    refresh();
}

QString YearPanel::loginCaption() const
{
    // Tests the label's own visibility within the panel, so the caption can be read while the
    // panel is not on screen.
    return m_login->isVisibleTo(this) ? m_login->text() : QString();
}

// The grid is made without a parent; the caller must add it to a layout, which gives it one. Until
// setCalendar has been called, the grid keeps its own default calendar.
YearGrid* YearPanel::makeGrid(const QHash<QString, int>& counts, bool github)
{
    auto* grid = new YearGrid(counts, github ? YearGrid::Feed::github : YearGrid::Feed::corvantis, kWeeks, kCell, kKerf);
    if (m_calendar)
        grid->setCalendar(m_calendar->first, m_calendar->second);
    return grid;
}

void YearPanel::refresh()
{
    const bool connected = m_github && m_github->state().kind == GitHubState::Kind::connected;
    // The order of the tests matters: the service must exist and be connected before its optional
    // login is read, and the login must be set before it is tested for text.
    const bool showLogin = m_source == GridSource::github && connected && m_github->state().login
                           && !m_github->state().login->isEmpty();
    m_login->setText(showLogin ? QStringLiteral("@") + *m_github->state().login : QString());
    m_login->setVisible(showLogin);
    rebuildContent();
}

// Throws away the area under the header and builds it anew for the current source and state.
// Callers go through refresh, so that the login caption changes along with it.
void YearPanel::rebuildContent()
{
    if (m_content) {
        m_content->hide();
        // A rebuild can start from a press on a button inside this very content: Retry or Connect
        // changes the service's state, which signals refresh. Deleting the widget outright could
        // destroy the button while its click is still being handled, so it is hidden now and
        // deleted from the event loop.
        m_content->deleteLater();
    }
    // Both point into the content just discarded, so they are emptied before anything new is
    // registered.
    m_grid = nullptr;
    m_buttons.clear();
    auto* content = new QWidget(this);
    m_content = content;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Registers each button under its title, which is how button() finds it; titles therefore have
    // to be unique within one content.
    const auto button = [this, content](const QString& title, TechButton::Tone tone) {
        auto* b = new TechButton(title, tone, true, true, content);
        m_buttons.insert(title, b);
        return b;
    };

    // The second test also guards the other branch, which uses m_github without checking it.
    if (m_source == GridSource::corvantis || !m_github) {
        m_grid = makeGrid(m_cleared, false);
        column->addWidget(m_grid, 0, Qt::AlignLeft);
    } else {
        const GitHubState& state = m_github->state();
        switch (state.kind) {
        case GitHubState::Kind::awaitingCode: {
            column->addWidget(new Hint(QStringLiteral("Enter this at ") + state.code.verificationUri, OV::smoke(), content));
            auto* code = new DotMatrixText(state.code.userCode, DotScale{3.2, 1.8, 4.4}, DotInk::burnInk(), std::nullopt,
                                           false, 1, content);
            // The code is drawn as dots, so its text is given separately for screen readers.
            code->setAccessibleName(state.code.userCode);
            column->addWidget(code, 0, Qt::AlignLeft);
            auto* row = new QHBoxLayout;
            row->setContentsMargins(0, 4, 0, 0);
            row->setSpacing(8);
            auto* copy = button(QStringLiteral("Copy code"), TechButton::Tone::secondary);
            auto* open = button(QStringLiteral("Open GitHub"), TechButton::Tone::accent);
            auto* cancel = button(QStringLiteral("Cancel"), TechButton::Tone::secondary);
            // The handler keeps its own copy, so a press copies the code that is on display even
            // if the service's state has moved on.
            const QString userCode = state.code.userCode;
            connect(copy, &QAbstractButton::clicked, this, [userCode] {
                QClipboard* board = QGuiApplication::clipboard();
                board->clear();
                board->setText(userCode);
            });
            // The address came from the network: the service opens it only when it is https.
            connect(open, &QAbstractButton::clicked, this, [this] { m_github->openVerificationPage(); });
            connect(cancel, &QAbstractButton::clicked, this, [this] { m_github->cancelConnect(); });
            row->addWidget(copy);
            row->addWidget(open);
            row->addWidget(cancel);
            row->addStretch(1);
            column->addLayout(row);
            break;
        }
        case GitHubState::Kind::connected:
            m_grid = makeGrid(hashOf(m_github->counts()), true);
            column->addWidget(m_grid, 0, Qt::AlignLeft);
            // Empty counts mean an empty year only once loading has ended; before that the bare
            // grid is shown without the hint.
            if (m_github->counts().isEmpty() && !m_github->loading())
                column->addWidget(new Hint(QStringLiteral("No contributions in the last year."), OV::whisper(), content));
            break;
        case GitHubState::Kind::failed: {
            // A failure does not take away counts fetched earlier: their grid stays above the
            // message. With none, only the error row is shown.
            if (!m_github->counts().isEmpty()) {
                m_grid = makeGrid(hashOf(m_github->counts()), true);
                column->addWidget(m_grid, 0, Qt::AlignLeft);
            }
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            row->addWidget(new GlyphPip(true, DotInk::solid(OV::ignition()), 4, content), 0, Qt::AlignVCenter);
            row->addWidget(new Hint(state.message, OV::smoke(), content), 1);
            auto* retry = button(QStringLiteral("Retry"), TechButton::Tone::secondary);
            // Retry is off without the client id, and the hint added below the row gives the
            // reason.
            retry->setEnabled(m_github->setUp());
            connect(retry, &QAbstractButton::clicked, this, [this] { m_github->connectAccount(); });
            row->addWidget(retry, 0, Qt::AlignVCenter);
            column->addLayout(row);
            if (!m_github->setUp())
                column->addWidget(new Hint(AccountTexts::providerNotSetUp(), OV::whisper(), content));
            break;
        }
        case GitHubState::Kind::disconnected: {
            column->addWidget(new StencilLabel(QStringLiteral("Connect your GitHub"), 10, QFont::Medium, OV::smoke(), content));
            // Without GitHub's client id the way in says so, and Connect is off rather than a
            // press that could only fail.
            const bool setUp = m_github->setUp();
            auto* detail = new InkLabel(setUp ? QStringLiteral("To see contributions beside your log.")
                                              : AccountTexts::providerNotSetUp(),
                                        OV::whisper(), content);
            detail->setFont(Typeface::system(11));
            detail->setWordWrap(true);
            column->addWidget(detail);
            // The button is the primary action only when it can be pressed; otherwise it takes the
            // quieter tone as well as being disabled.
            auto* connectButton =
                button(QStringLiteral("Connect"), setUp ? TechButton::Tone::primary : TechButton::Tone::secondary);
            connectButton->setEnabled(setUp);
            connect(connectButton, &QAbstractButton::clicked, this, [this] { m_github->connectAccount(); });
            column->addSpacing(4);
            column->addWidget(connectButton, 0, Qt::AlignLeft);
            break;
        }
        }
    }
    m_column->addWidget(content);
    // A child created under a parent that is already visible starts out hidden, so later rebuilds
    // need this call.
    content->show();
}

// Collects the text of the current content whichever source is showing. Labels come first and
// dot-matrix texts after them, so the order is by type and not from top to bottom.
QStringList YearPanel::githubTexts() const
{
    QStringList out;
    if (!m_content)
        return out;
    for (const QLabel* label : m_content->findChildren<QLabel*>())
        out << label->text();
    for (const DotMatrixText* dots : m_content->findChildren<DotMatrixText*>())
        out << dots->text();
    return out;
}

// Null when the current content has no button of that title. The pointer is good only until the
// next rebuild.
TechButton* YearPanel::button(const QString& title) const
{
    return m_buttons.value(title);
}

} // namespace corvantis
