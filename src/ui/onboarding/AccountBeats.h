#pragma once

#include "ui/onboarding/OnboardingScaffold.h"

#include <functional>

namespace corvantis {

class AccountService;
class GlyphPip;
class Hint;
class TechButton;
class TechField;

// Sign in with Apple or Google. Once an account is signed in the beat looks for the person's
// list in todos.md (a sync the sign-in started can bring it) for up to 4 s, then moves on. A
// provider this build has no client id for says so in its row and its button is off.
// Where signing in can't succeed here it also offers "not now", and while an attempt waits on
// the browser a way to cancel it, so nobody is held at this beat.
class SignInBeat : public OnboardingScaffold {
    Q_OBJECT
public:
    static constexpr double checkStep = 0.25;
    static constexpr int checkTries = 16;
    static QString checkingTitle() { return QStringLiteral("CHECKING FOR YOUR LIST"); }
    static QString heading() { return QStringLiteral("SIGN IN"); }

    // `account` may be null (no account service in this process): the rows cannot be used and
    // the beat moves on as for a person who stays signed out.
    SignInBeat(AccountService* account, std::function<bool()> vaultHasOwnTasks, std::function<void()> advance,
               QWidget* parent = nullptr);
    void begin() override;
    bool checking() const { return m_checking; }
    TechButton* appleButton() const { return m_apple; }
    TechButton* googleButton() const { return m_google; }
    // "not now": shown only where signing in can't succeed here (no provider set up in this
    // build, or an attempt failed or was cancelled); it goes on without an account. With no
    // provider set up it is the beat's primary way on.
    TechButton* notNowButton() const { return m_notNow; }
    // "cancel sign-in": shown while an attempt waits on the browser, which the person may have
    // closed or left; it ends the attempt, and "not now" follows.
    TechButton* cancelButton() const { return m_cancel; }
    QString shownError() const;

private:
    QWidget* providerRow(QWidget* mark, const QString& title, const QString& detail, TechButton* button, GlyphPip* pip);
    void refresh();
    void startCheck();
    void checkAgain(int tries);
    void moveOn();

    AccountService* m_account;
    std::function<bool()> m_vaultHasOwnTasks;
    std::function<void()> m_advance;
    bool m_checking = false;
    bool m_moved = false;
    bool m_tried = false; // a "Continue" was pressed on this beat
    bool m_appleSetUp = false;
    bool m_googleSetUp = false;
    TechButton* m_apple;
    TechButton* m_google;
    TechButton* m_notNow;
    TechButton* m_cancel;
    GlyphPip* m_applePip;
    GlyphPip* m_googlePip;
    QWidget* m_errorRow;
    Hint* m_error;
    GlyphPip* m_checkPip;
};

// The name co-workers see, saved to the account; skippable.
class NameBeat : public OnboardingScaffold {
    Q_OBJECT
public:
    NameBeat(AccountService* account, std::function<void()> advance, QWidget* parent = nullptr);
    void begin() override;
    TechField* field() const { return m_field; }
    TechButton* skipButton() const { return m_skip; }
    TechButton* continueButton() const { return m_continue; }
    bool saving() const { return m_saving; }
    QString shownError() const;

private:
    QString trimmedName() const;
    void save();
    void refresh();

    AccountService* m_account;
    std::function<void()> m_advance;
    bool m_saving = false;
    TechField* m_field;
    TechButton* m_skip;
    TechButton* m_continue;
    Hint* m_error;
};

} // namespace corvantis
