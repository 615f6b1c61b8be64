/*
 * Builds the settings page that hooks agents up and tells the person how their calls will arrive.
 * The constructor passes the hookup settings through vetHookup first, so the hookup control
 * receives either an empty command or one whose path passed the check. The calls section is drawn
 * by refreshCalls from m_refusal, m_phone, m_focus and the desk's presence; checkCalls and tryCall
 * change that state and then redraw. Showing the panel starts a check, and its phone answer comes
 * back through a callback that is matched to the newest check by m_checkSerial.
 */
#include "ui/settings/AgentsPanel.h"

#include "ui/calls/AgentHookupControl.h"
#include "ui/calls/CallsSetup.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Indicators.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Transition.h"
#include "ui/kit/Defaults.h"
#include "ui/settings/SettingsLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace corvantis {

namespace {

// Compares this one folder only, not what lies above it. The caller walks up through the parents,
// so /tmp/a/b is caught when the walk gets to /tmp.
bool isTemporaryFolder(const QString& folder)
{
    static const QStringList known{QStringLiteral("/tmp"), QStringLiteral("/var/tmp"), QStringLiteral("/dev/shm")};
    // The system's temporary folder can be set outside the fixed list. canonicalPath gives an
    // empty string when that folder does not exist, hence the test for empty below.
    const QString temp = QDir(QDir::tempPath()).canonicalPath();
    return known.contains(folder) || (!temp.isEmpty() && folder == temp);
}

// Hands the pip and the text back through the two pointers. The row owns both, so they last only
// as long as the row does.
QWidget* statusLine(GlyphPip** pip, Hint** text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    *pip = new GlyphPip(false, DotInk::burnInk(), 5, row);
    *text = new Hint(QString(), OV::smoke(), row);
    line->addWidget(*pip, 0, Qt::AlignTop);
    line->addWidget(*text, 1);
    (*pip)->setContentsMargins(0, 4, 0, 0);
    return row;
}

} // namespace

bool isSafeAgentCommand(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    const QFileInfo file(path);
    // Empty for a missing file or a link that leads nowhere, so both are refused, as is a path to
    // a folder.
    const QString canonical = file.canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile())
        return false;
    // The path as written and the file it leads to must both be out of everyone's reach.
    for (const QString& start : {QDir::cleanPath(path), canonical}) {
        // Each start is judged by its own permissions, then by every folder up to the root. For
        // /home/me/bin/x linking to /opt/c/x, the walk covers /home/me/bin, /home/me, /home and /,
        // then /opt/c, /opt and /.
        QFileInfo step(start);
        if (step.permissions() & QFileDevice::WriteOther)
            return false;
        QString folder = step.absolutePath();
        while (true) {
            if (isTemporaryFolder(folder))
                return false;
            const QFileInfo info(folder);
            // One folder writable by everyone is enough to refuse, because whoever can write there
            // can replace what is below it. A folder that does not exist has no permissions to
            // judge, so the walk goes on to its parent.
            if (info.exists() && (info.permissions() & QFileDevice::WriteOther))
                return false;
            if (folder == QStringLiteral("/"))
                break;
            const QString up = QFileInfo(folder).absolutePath();
            // A root is its own parent. This ends the loop on a root not spelled "/", such as
            // "C:/".
            if (up == folder)
                break;
            folder = up;
        }
    }
    return true;
}

VettedHookup vetHookup(AgentIntegration::Setup setup)
{
    VettedHookup out;
    // An empty command passes through without a refusal, so the panel shows a reason only when
    // there was a command and it was dropped.
    if (!setup.command.isEmpty() && !isSafeAgentCommand(setup.command)) {
        setup.command.clear();
        out.refusal = QStringLiteral("Corvantis runs from a temporary or shared folder here, so agents are not pointed "
                                     "at it. Install it in your home folder, then switch this on.");
    }
    out.setup = std::move(setup);
    return out;
}

AgentsPanel::AgentsPanel(const AgentIntegration::Setup& setup, CallDesk* desk, QWidget* parent)
    : QWidget(parent), m_desk(desk)
{
    QVBoxLayout* column = SettingsLayout::panelColumn(this);

    VettedHookup vetted = vetHookup(setup);
    m_hookupRefusal = vetted.refusal;
    QVBoxLayout* hookupColumn = nullptr;
    QWidget* hookupBox = SettingsLayout::column(12, &hookupColumn, this);
    m_hookup = new AgentHookupControl(std::move(vetted.setup), &Defaults::shared(), hookupBox);
    hookupColumn->addWidget(m_hookup);
    if (m_hookupRefusal)
        hookupColumn->addWidget(new Hint(*m_hookupRefusal, OV::ignition(), hookupBox));
    SettingsLayout::bare(column, hookupBox);
    // Qt does not emit clicked when code calls setChecked, so setting the switch that way is not
    // reported as the person's choice.
    connect(m_hookup->toggle(), &QAbstractButton::clicked, this, &AgentsPanel::uplinkChanged);

    QVBoxLayout* calls = nullptr;
    QWidget* callsBox = SettingsLayout::column(12, &calls, this);
    m_try = new TechButton(QStringLiteral("Try a call"), TechButton::Tone::secondary, desk != nullptr, false);
    m_try->setToolTip(QStringLiteral("Ring this computer the way an agent would, for two minutes"));
    calls->addWidget(SettingsLayout::settingRow(
        QStringLiteral("When an agent needs your hands"),
        QStringLiteral("A captcha, a security key, a password: the agent calls you. A panel and a voice on this "
                       "computer, then your iPhone if you're away. Never for questions \u2014 those stay in the chat."),
        nullptr, m_try, callsBox));
    m_refusalLine = new Hint(QString(), OV::ignition(), callsBox);
    m_refusalLine->setVisible(false);
    calls->addWidget(m_refusalLine);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(8);
    lines->addWidget(statusLine(&m_phonePip, &m_phoneText, callsBox));
    m_focusRow = statusLine(&m_focusPip, &m_focusText, callsBox);
    lines->addWidget(m_focusRow);
    // This pip is never lit after statusLine makes it, so no member keeps it.
    GlyphPip* presencePip = nullptr;
    m_presenceRow = statusLine(&presencePip, &m_presenceText, callsBox);
    lines->addWidget(m_presenceRow);
    calls->addLayout(lines);
    SettingsLayout::section(column, QStringLiteral("calls"), callsBox);

    connect(m_try, &QAbstractButton::clicked, this, &AgentsPanel::tryCall);
    // Fills the lines before the first check: the phone line says it is checking and the focus row
    // is hidden.
    refreshCalls();
}

// No status means no answer yet, which is kept apart from Kind::unknown, an answer that the check
// failed.
QString AgentsPanel::phoneLine(const std::optional<CallPhoneStatus>& status)
{
    if (!status)
        return QStringLiteral("Checking for your iPhone\u2026");
    switch (status->kind) {
    case CallPhoneStatus::Kind::signedOut:
        return QStringLiteral("Sign in to ring your iPhone too. Until then calls ring this computer only.");
    case CallPhoneStatus::Kind::unknown:
        return QStringLiteral("Couldn't reach Corvantis to check your iPhone just now.");
    case CallPhoneStatus::Kind::devices:
        break;
    }
    // Only Kind::devices gets here, so the count decides the wording: 0, 1, or a number in front,
    // as in "3 iPhones ring".
    if (status->count == 0)
        return QStringLiteral("No iPhone is set up for calls yet, so they ring this computer only.");
    if (status->count == 1)
        return QStringLiteral("Your iPhone rings when you're away from this computer, or after two minutes.");
    return QString::number(status->count) +
           QStringLiteral(" iPhones ring when you're away from this computer, or after two minutes.");
}

QString AgentsPanel::focusLine(const CallFocus& focus)
{
    return focus.readable
               ? QStringLiteral("During Do Not Disturb a call shows silently, unless the agent marks it urgent.")
               : QStringLiteral("The desktop keeps Do Not Disturb private from Corvantis, so a call rings during it "
                                "too.");
}

QString AgentsPanel::shownPhoneLine() const
{
    return m_phoneText->text();
}

std::optional<QString> AgentsPanel::shownFocusLine() const
{
    // isHidden asks about the row's own state, so this also works while the panel itself is not on
    // screen.
    if (m_focusRow->isHidden())
        return std::nullopt;
    return m_focusText->text();
}

bool AgentsPanel::phoneLit() const
{
    return m_phonePip->isLit();
}

std::optional<QString> AgentsPanel::shownPresenceNote() const
{
    if (m_presenceRow->isHidden())
        return std::nullopt;
    return m_presenceText->text();
}

void AgentsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    checkCalls();
}

void AgentsPanel::checkCalls()
{
    // Without a desk there is nobody to ask, so the phone counts as signed out and m_focus stays
    // empty.
    if (!m_desk) {
        m_phone = CallPhoneStatus{CallPhoneStatus::Kind::signedOut, 0};
        refreshCalls();
        return;
    }
    m_focus = m_desk->focus();
    // If check 1 is still open when check 2 starts, the serial is 2 and the late answer to 1 is
    // dropped. m_phone keeps its last answer meanwhile.
    const int serial = ++m_checkSerial;
    // The answer may come after the panel is gone. The pointer is then null, and it is tested
    // before any member is read.
    QPointer<AgentsPanel> self(this);
    m_desk->phoneStatus([self, serial](CallPhoneStatus status) {
        // An answer for a check this panel no longer waits for changes nothing.
        if (!self || serial != self->m_checkSerial)
            return;
        self->m_phone = status;
        self->refreshCalls();
    });
    refreshCalls();
}

void AgentsPanel::tryCall()
{
    Haptics::shared().tap();
    if (!m_desk)
        return;
    // Replaces the previous refusal, so an empty result takes the old sentence away.
    m_refusal = m_desk->tryCall();
    refreshCalls();
}

void AgentsPanel::refreshCalls()
{
    // A refusal comes in rising into place and goes shrinking towards its leading edge, fading,
    // on the crisp spring; a new sentence in its place fades across.
    const QString said = m_refusal.value_or(QString());
    if (m_refusal && m_refusalLine->isVisible() && m_refusalLine->text() != said)
        Transition::crossFade(m_refusalLine, Motion::crisp());
    // With no refusal the old sentence stays in the label, so the line does not go blank while it
    // leaves.
    if (m_refusal)
        m_refusalLine->setText(said);
    Transition::setShown(m_refusalLine, m_refusal.has_value(), Motion::crisp(), QPointF(0, Transition::rise));
    m_phoneText->setText(phoneLine(m_phone));
    m_phonePip->setLit(m_phone && m_phone->kind == CallPhoneStatus::Kind::devices && m_phone->count > 0);
    m_focusRow->setVisible(m_focus.has_value());
    if (m_focus) {
        m_focusText->setText(focusLine(*m_focus));
        m_focusPip->setLit(m_focus->readable);
    }
    // Without a desk presence can't be asked for, so the note stays hidden.
    const bool presenceUnknown = m_desk && !m_desk->knowsPresence();
    m_presenceRow->setVisible(presenceUnknown);
    if (presenceUnknown)
        m_presenceText->setText(CallsSetup::presenceNote());
}

} // namespace corvantis
