#pragma once

#include "ui/settings/SettingsServices.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class QVBoxLayout;
class QNetworkReply;

namespace corvantis {

class AccountService;
class GlyphPip;
class StencilLabel;
class GitHubService;
class Hint;
class InkLabel;
class TechButton;
class TechField;

// The account category. Signed out: sign in with Apple or Google. Signed in: who, the state of
// sync, the providers linked to the account, the account id, the display name, signing out and
// deleting the account after a confirming press. Both show the GitHub connection of the Log
// (on a build without GitHub's client id its row says so and connecting is off) and the account
// service's last error. All account work is the account service's; the panel calls
// it and shows its busy state, its error and its account.
class AccountPanel : public QWidget {
    Q_OBJECT
public:
    AccountPanel(AccountService* account, GitHubService* github, SyncStatusBoard* sync, const QUrl& serviceBase,
                 QWidget* parent = nullptr);

    struct SyncReadout {
        QString text;
        bool lit = false;
        bool alert = false;
        friend bool operator==(const SyncReadout&, const SyncReadout&) = default;
    };
    static SyncReadout syncReadout(const SyncStatus& status);
    // The title line of a signed-in account: its name, else its e-mail, else "Signed in".
    static QString identityTitle(const std::optional<QString>& name, const std::optional<QString>& email);

    bool showsSignedIn() const { return m_signedInLayout; }
    bool confirmingDelete() const { return m_confirmingDelete; }
    QString shownError() const;
    QString shownTitle() const { return m_title; }
    std::optional<QString> shownEmail() const { return m_email; }
    // "checking" until the account record is read, then the providers' names.
    QStringList shownProviders() const { return m_providerTexts; }
    QString shownSync() const { return m_syncText; }
    QString shownGitHub() const { return m_githubText; }

    TechButton* appleButton() const { return m_apple; }
    TechButton* googleButton() const { return m_google; }
    TechButton* signOutButton() const { return m_signOut; }
    TechButton* deleteButton() const { return m_delete; }
    TechField* nameField() const { return m_nameField; }
    TechButton* nameButton() const { return m_nameSave; }
    TechButton* githubButton() const { return m_githubAction; }
    TechButton* githubCancelButton() const { return m_githubCancel; }

    void pressDelete();
    void signOut();
    void saveName();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool appleSetUp() const;
    bool googleSetUp() const;
    void rebuild();
    void refreshDynamic();
    void fetchProviders();
    QWidget* githubRow(QWidget* parent);
    // Whether the GitHub button leads anywhere: not a connection this build can't make.
    bool githubActionUsable() const;
    // The GitHub row's detail: what it is for, or that this build can't connect.
    QString githubDetail() const;
    void refreshGitHub();

    AccountService* m_account;
    GitHubService* m_github;
    SyncStatusBoard* m_sync;
    QUrl m_serviceBase;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_providersReply;

    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
    bool m_signedInLayout = false;
    bool m_confirmingDelete = false;
    std::optional<QStringList> m_providers; // read from the account record; none until then
    QString m_providersFor;                 // the user they were read for
    QString m_title;
    std::optional<QString> m_email;
    QStringList m_providerTexts;
    QString m_syncText;
    QString m_githubText;

    TechButton* m_apple = nullptr;
    TechButton* m_google = nullptr;
    TechButton* m_signOut = nullptr;
    TechButton* m_delete = nullptr;
    InkLabel* m_deleteDetail = nullptr;
    QWidget* m_deleteRow = nullptr;
    TechField* m_nameField = nullptr;
    TechButton* m_nameSave = nullptr;
    Hint* m_error = nullptr;
    GlyphPip* m_syncPip = nullptr;
    StencilLabel* m_syncLabel = nullptr;
    QWidget* m_providerBox = nullptr;
    QWidget* m_githubControls = nullptr;
    InkLabel* m_githubDetail = nullptr;
    Hint* m_githubLine = nullptr;
    TechButton* m_githubAction = nullptr;
    TechButton* m_githubCancel = nullptr;
};

} // namespace corvantis
