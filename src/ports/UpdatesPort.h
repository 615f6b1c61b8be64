#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace corvantis {

struct UpdateProgress {
    // installed: the new release is in place and starts next time, `message` says so.
    enum class Kind { idle, downloading, installing, installed, failed };
    Kind kind = Kind::idle;
    double progress = 0; // downloading: 0 to 1
    QString message;     // failed: the sentence after "Update failed: "; installed: what to do
    friend bool operator==(const UpdateProgress&, const UpdateProgress&) = default;
};

// What the main window needs of the self-updater: checks of the update feed, the install
// status, the newer version on offer and installing it. Until the updater is wired in there is
// no feed: every check ends at once and nothing is ever on offer.
class UpdatesPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Reads the feed and emits `checkFinished` when done, successful or not. With
    // `clearingFailure`, a successful read also clears a failed install status.
    virtual void check(bool clearingFailure) = 0;
    // Checks now, clearing a failure, then every 6 hours (sleep counted) until stopped; the
    // main window runs this while it is shown.
    virtual void startChecking() = 0;
    virtual void stopChecking() = 0;
    virtual UpdateProgress status() const = 0;
    // The version offered when a newer release may be installed here; nothing otherwise.
    virtual std::optional<QString> availableVersion() const = 0;
    virtual QString currentVersion() const = 0;
    virtual void installUpdate() = 0;
    // A newer release this copy can't install itself ("Version 1.49.0 is out — update it
    // through your package manager"); empty otherwise.
    virtual QString elsewhereHint() const { return {}; }

signals:
    void checkFinished();
    void changed();
};

class NoUpdateFeed final : public UpdatesPort {
    Q_OBJECT
public:
    using UpdatesPort::UpdatesPort;
    void check(bool clearingFailure) override;
    void startChecking() override { check(true); }
    void stopChecking() override {}
    UpdateProgress status() const override { return {}; }
    std::optional<QString> availableVersion() const override { return std::nullopt; }
    QString currentVersion() const override;
    void installUpdate() override {}
};

} // namespace corvantis
