/*
 * Two onboarding steps: one waits for an account to appear, the other saves a display name to it.
 * The sign-in step starts an attempt on the account service and then follows the service's
 * signals, which either redraw the rows or begin a poll for the person's own tasks. Both steps end
 * by calling the advance callback they were given. In the sign-in step every way on meets in
 * moveOn(), which lets the callback run once. What shows is worked out in refresh() from the
 * service and a few flags, so handlers change state first and refresh afterwards.
 */
#include "ui/onboarding/AccountBeats.h"

#include "accounts/AccountService.h"
#include "accounts/AccountTexts.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Fields.h"
#include "ui/controls/Indicators.h"
#include "ui/design/AgentMark.h"
#include "ui/design/Casing.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Typeface.h"
#include "ui/onboarding/BeatClock.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace corvantis {

// With a null account neither provider counts as set up, and "not now" is the one button that gets
// connected. Both callbacks are later called without a test, so they must hold something callable:
// an empty std::function would throw.
SignInBeat::SignInBeat(AccountService* account, std::function<bool()> vaultHasOwnTasks, std::function<void()> advance,
                       QWidget* parent)
    : OnboardingScaffold(heading(), parent), m_account(account), m_vaultHasOwnTasks(std::move(vaultHasOwnTasks)),
      m_advance(std::move(advance))
{
    auto* rows = new QVBoxLayout;
    rows->setSpacing(12);
    // A provider this build can't sign in with says so in its row, and its button is off rather
    // than a way that could only fail; Apple's then gives up the primary look.
    m_appleSetUp = m_account && m_account->setUpFor(AccountService::Provider::apple);
    m_googleSetUp = m_account && m_account->setUpFor(AccountService::Provider::google);
    m_apple = new TechButton(QStringLiteral("Continue"),
                             m_appleSetUp ? TechButton::Tone::primary : TechButton::Tone::secondary, m_appleSetUp,
                             false, this);
    m_apple->setObjectName(QStringLiteral("apple"));
    m_applePip = new GlyphPip(true, DotInk::burnInk(), 5, this);
    rows->addWidget(providerRow(new AppleMark(15, OV::bone(), this), QStringLiteral("Sign in with Apple"),
                                m_appleSetUp ? QStringLiteral("The same account as your iPhone")
                                             : AccountTexts::providerNotSetUp(),
                                m_apple, m_applePip));
    m_google = new TechButton(QStringLiteral("Continue"), TechButton::Tone::secondary, m_googleSetUp, false, this);
    m_google->setObjectName(QStringLiteral("google"));
    m_googlePip = new GlyphPip(true, DotInk::burnInk(), 5, this);
    rows->addWidget(providerRow(new GoogleMark(15, this), QStringLiteral("Sign in with Google"),
                                m_googleSetUp ? QStringLiteral("Linked by email to the same account")
                                              : AccountTexts::providerNotSetUp(),
                                m_google, m_googlePip));
    content()->addLayout(rows);

    m_errorRow = new QWidget(this);
    auto* error = new QHBoxLayout(m_errorRow);
    error->setContentsMargins(0, 0, 0, 0);
    error->setSpacing(8);
    error->addWidget(new GlyphPip(true, DotInk::solid(OV::ignition()), 5, m_errorRow), 0, Qt::AlignTop);
    m_error = new Hint(QString(), OV::ignition(), m_errorRow);
    m_error->setObjectName(QStringLiteral("signInError"));
    error->addWidget(m_error, 1);
    content()->addWidget(m_errorRow);

    // With no way of signing in here, going on without an account is the beat's way on.
    m_notNow = new TechButton(QStringLiteral("not now"),
                              m_appleSetUp || m_googleSetUp ? TechButton::Tone::secondary : TechButton::Tone::primary,
                              true, false, this);
    m_notNow->setObjectName(QStringLiteral("notNow"));
    controls()->addWidget(m_notNow);
    m_cancel = new TechButton(QStringLiteral("cancel sign-in"), TechButton::Tone::secondary, true, false, this);
    m_cancel->setObjectName(QStringLiteral("cancelSignIn"));
    controls()->addWidget(m_cancel);
    m_checkPip = new GlyphPip(true, DotInk::burnInk(), 5, this);
    m_checkPip->setFixedHeight(30);
    // Stays hidden until startCheck(); refresh() never touches this pip.
    m_checkPip->hide();
    controls()->addWidget(m_checkPip);

    connect(m_notNow, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tap();
        moveOn();
    });
    if (m_account) {
        connect(m_apple, &QAbstractButton::clicked, this, [this] {
            Haptics::shared().tap();
            // Set before the call, so that a refresh() run by a signal during it already counts
            // the attempt.
            m_tried = true;
            m_account->signInWithApple();
            // Refused at once (not set up here, no browser), an attempt leaves busy as it was
            // and may leave the same words standing: no signal would show the way on.
            refresh();
        });
        connect(m_google, &QAbstractButton::clicked, this, [this] {
            Haptics::shared().tap();
            m_tried = true;
            m_account->signInWithGoogle();
            refresh();
        });
        // A browser page closed or left unanswered would hold the beat until the sign-in's own
        // time limit, minutes away.
        connect(m_cancel, &QAbstractButton::clicked, this, [this] {
            Haptics::shared().tap();
            // Cancel shows by the service's state, so the attempt may have begun outside this
            // beat. Marking it tried here as well lets "not now" follow once the service is no
            // longer busy.
            m_tried = true;
            m_account->cancelSignIn();
            refresh();
        });
        connect(m_account, &AccountService::busyChanged, this, &SignInBeat::refresh);
        connect(m_account, &AccountService::lastErrorChanged, this, &SignInBeat::refresh);
        // Only the first change that finds someone signed in starts the check. m_checking is never
        // lowered again, so a later change can't start a second poll beside it.
        connect(m_account, &AccountService::accountChanged, this, [this] {
            if (m_account->signedIn() && !m_checking)
                startCheck();
        });
    }
    refresh();
}

// Button and pip both go into the row because refresh() shows one and hides the other as busy
// changes. The widgets arrive as children of other parents and are handed to the row here, which
// then owns them. Top alignment keeps them level with the title when the text column grows taller.
QWidget* SignInBeat::providerRow(QWidget* mark, const QString& title, const QString& detail, TechButton* button,
                                 GlyphPip* pip)
{
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    mark->setParent(row);
    mark->setFixedHeight(30);
    h->addWidget(mark, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(new StencilLabel(title, 11, QFont::Medium, OV::bone(), row));
    auto* d = new InkLabel(detail, OV::whisper(), row);
    d->setFont(Typeface::system(11));
    text->addWidget(d);
    text->addStretch(1);
    h->addLayout(text, 1);
    h->addSpacing(8);
    button->setParent(row);
    pip->setParent(row);
    pip->setFixedHeight(30);
    h->addWidget(button, 0, Qt::AlignTop);
    h->addWidget(pip, 0, Qt::AlignTop);
    return row;
}

// Derives visibility from the present state instead of toggling it, so a repeated call changes
// nothing. For example, pressing Continue for Google makes the service busy and both rows show
// pips; cancelling ends busy with nobody signed in, and since m_tried is set the buttons return
// and "not now" joins them.
void SignInBeat::refresh()
{
    // One busy flag for both providers: while any sign-in runs neither button can be pressed.
    const bool busy = m_account && m_account->busy();
    m_apple->setVisible(!busy);
    m_google->setVisible(!busy);
    m_applePip->setVisible(busy);
    m_googlePip->setVisible(busy);
    const QString error = m_account ? m_account->lastError() : QString();
    // The service's words, begun as a sentence.
    m_error->setText(Casing::sentence(error));
    m_errorRow->setVisible(!error.isEmpty());
    // Without a provider this build knows, or after an attempt that ended without an account,
    // the rows alone would hold the person here for good.
    const bool cantSucceed = !m_account || !m_account->signInConfigured()
                             || (m_tried && !busy && !m_account->signedIn());
    // A signal that arrives during the check must not bring back the buttons startCheck() hid; the
    // check ends in moveOn() by itself.
    m_notNow->setVisible(cantSucceed && !m_checking);
    // Asks for the provider being signed in with rather than busy(), so cancel is offered only
    // when there is a sign-in to cancel.
    const bool waitingOnBrowser = m_account && m_account->signingIn() != AccountService::Provider::none;
    m_cancel->setVisible(waitingOnBrowser && !m_checking);
}

// isHidden() reports what refresh() chose for the row itself, so the answer holds even while the
// beat's window is not on screen.
QString SignInBeat::shownError() const
{
    return m_errorRow->isHidden() ? QString() : m_error->text();
}

// Passes straight over the beat when there is no service or someone is signed in already, without
// the check for tasks. Should a poll be running by then, its later moveOn() does nothing.
void SignInBeat::begin()
{
    if (!m_account || m_account->signedIn())
        moveOn();
}

// m_checking goes up first, so any refresh() from here on keeps the two controls hidden. The first
// look is immediate: a person whose tasks are already there doesn't wait for a clock step.
void SignInBeat::startCheck()
{
    m_checking = true;
    setTitle(checkingTitle());
    m_notNow->hide();
    m_cancel->hide();
    m_checkPip->show();
    if (m_vaultHasOwnTasks()) {
        moveOn();
        return;
    }
    checkAgain(1);
}

// Each wait arms the next only when it ends, so one is pending at a time. The tries run from 1 to
// 16 at 0.25 s each, which puts the last at 16 × 0.25 = 4 s. On that one the count is tested first
// and the beat moves on without asking the vault again.
void SignInBeat::checkAgain(int tries)
{
    BeatClock::after(checkStep, this, [this, tries] {
        if (tries >= checkTries || m_vaultHasOwnTasks()) {
            moveOn();
            return;
        }
        checkAgain(tries + 1);
    });
}

// "not now", begin() and the poll can all arrive here, for instance when a sign-in completes after
// "not now" was pressed. The flag is raised before the callback, so a call made from inside it is
// turned away too.
void SignInBeat::moveOn()
{
    if (m_moved)
        return;
    m_moved = true;
    m_advance();
}

NameBeat::NameBeat(AccountService* account, std::function<void()> advance, QWidget* parent)
    : OnboardingScaffold(QStringLiteral("HI"), parent), m_account(account), m_advance(std::move(advance))
{
    content()->addWidget(OnboardingText::label(QStringLiteral("This is how you appear to coworkers."), 12, OV::smoke(), this));
    m_field = new TechField(QStringLiteral("Your name"), 13, false, this);
    m_field->setMaximumWidth(360);
    content()->addWidget(m_field);
    m_error = new Hint(QString(), OV::ignition(), this);
    m_error->setObjectName(QStringLiteral("nameError"));
    content()->addWidget(m_error);
    m_skip = new TechButton(QStringLiteral("skip"), TechButton::Tone::secondary, true, false, this);
    m_continue = new TechButton(QStringLiteral("continue"), TechButton::Tone::primary, false, false, this);
    controls()->addWidget(m_skip);
    controls()->addWidget(m_continue);

    connect(m_field, &QLineEdit::textChanged, this, &NameBeat::refresh);
    connect(m_field, &TechField::submitted, this, &NameBeat::save);
    connect(m_continue, &QAbstractButton::clicked, this, &NameBeat::save);
    connect(m_skip, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tap();
        m_advance();
    });
    if (m_account)
        connect(m_account, &AccountService::lastErrorChanged, this, &NameBeat::refresh);
    const std::optional<QString> name =
        m_account && m_account->account() ? m_account->account()->name : std::optional<QString>();
    m_field->setText(name.value_or(QString()));
    // Setting an empty name on the empty field emits no textChanged, so the first state has to be
    // worked out here.
    refresh();
}

void NameBeat::begin()
{
    m_field->setFocus(Qt::OtherFocusReason);
}

// A name of spaces alone comes out empty and so counts as no name, both for the button and for
// save().
QString NameBeat::trimmedName() const
{
    return m_field->text().trimmed();
}

QString NameBeat::shownError() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

void NameBeat::refresh()
{
    // Both ways on are off while a save is under way: otherwise skip could advance the beat and
    // the reply would advance it again.
    m_skip->setEnabled(!m_saving);
    m_continue->setEnabled(!m_saving && !trimmedName().isEmpty());
    const QString error = m_account ? m_account->lastError() : QString();
    m_error->setText(Casing::sentence(error));
    m_error->setVisible(!error.isEmpty());
}

// The field's submitted signal leads here too, and a disabled continue button doesn't hold that
// back, so the empty and already-saving cases are tested again.
void NameBeat::save()
{
    const QString name = trimmedName();
    if (name.isEmpty() || m_saving)
        return;
    if (!m_account)
        return; // nobody to save it for: "skip" is the way on
    m_saving = true;
    refresh();
    // The reply may come after the beat is gone. The QPointer turns null with it, and the reply is
    // then dropped instead of reaching a deleted object.
    QPointer<NameBeat> self(this);
    m_account->updateName(name, [self](bool saved) {
        if (!self)
            return;
        self->m_saving = false;
        self->refresh();
        // Only a saved name moves on. After a refusal the buttons are back, the typed name still
        // stands in the field, and the person can try again or skip.
        if (saved) {
            Haptics::shared().confirm();
            self->m_advance();
        }
    });
}

} // namespace corvantis
