#pragma once

#include "ports/AccountsPort.h"
#include "ui/kit/Animator.h"
#include "ui/settings/SettingsRoute.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>


namespace corvantis {

// The texts the account footer and menu derive from the account.
namespace AccountText {
// The first letters of the name's first two words, upper-cased; else the e-mail's first
// letter; else "·".
QString initials(const std::optional<QString>& name, const std::optional<QString>& email);
// "Not signed in"; else the name's first word; else the e-mail before the "@"; else "Signed in".
QString footerName(const std::optional<AccountProfile>& account);
// The menu header's first line: the whole name, else the e-mail, else "Signed in".
QString headerPrimary(const AccountProfile& account);
// The e-mail under the name, only when both are present.
std::optional<QString> headerSecondary(const AccountProfile& account);
} // namespace AccountText

// A round avatar: initials on the burn gradient when signed in, an outlined person otherwise.
class AccountAvatar : public QWidget {
    Q_OBJECT
public:
    AccountAvatar(double diameter, QWidget* parent = nullptr);
    void setAccount(const std::optional<AccountProfile>& account);
    QString shownInitials() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_diameter;
    std::optional<AccountProfile> m_account;
};

class AccountMenu;

// The foot of the rail: avatar, short name and a chevron. A click opens the account menu:
// signed in it offers Settings, Account and Sign out; signed out it explains what signing in
// gives and leads to the account settings. The menu never signs in by itself.
class AccountFooter : public QAbstractButton {
    Q_OBJECT
public:
    AccountFooter(AccountsPort& accounts, std::function<void(SettingsCategory)> openSettings,
                  QWidget* parent = nullptr);
    ~AccountFooter() override;

    QString shownName() const;
    bool menuShown() const;
    AccountMenu* menu() const { return m_menu; }
    void setMenuShown(bool shown);
    // A line the menu adds under the account, e.g. that sync isn't connected.
    void setNote(const std::optional<QString>& note);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    AccountsPort& m_accounts;
    std::function<void(SettingsCategory)> m_openSettings;
    AccountAvatar* m_avatar;
    AccountMenu* m_menu = nullptr;
    std::optional<QString> m_note;
    bool m_hovering = false;
    bool m_menuShown = false;
    bool m_launchMenuPending = false;
    Animator m_hover{0};
};

// The popover under the footer: 244 points wide on the page surface.
class AccountMenu : public QWidget {
    Q_OBJECT
public:
    AccountMenu(AccountsPort& accounts, QWidget* parent = nullptr);
    void setNote(const std::optional<QString>& note);
    void refresh();
    // Titles of the rows and buttons shown, in order (tests and assistive technology).
    QStringList entries() const;
    QAbstractButton* entry(const QString& title) const;

signals:
    void openSettings(SettingsCategory category);
    void signOutRequested();
    void dismissed();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    AccountsPort& m_accounts;
    std::optional<QString> m_note;
};

} // namespace corvantis
