#pragma once

#include "ports/UpdatesPort.h"

#include <memory>

namespace corvantis {

class UpdateChecker;

// The self-updater behind the app's update port: the feed, the install and the badge's state.
class UpdateCheckerPort final : public UpdatesPort {
    Q_OBJECT
public:
    // The running app's updater.
    explicit UpdateCheckerPort(QObject* parent = nullptr);
    // Tests: an updater of their own making.
    explicit UpdateCheckerPort(std::unique_ptr<UpdateChecker> checker, QObject* parent = nullptr);
    ~UpdateCheckerPort() override;

    void check(bool clearingFailure) override;
    void startChecking() override;
    void stopChecking() override;
    UpdateProgress status() const override;
    std::optional<QString> availableVersion() const override;
    QString currentVersion() const override;
    void installUpdate() override;
    QString elsewhereHint() const override;

    UpdateChecker& checker() { return *m_checker; }

private:
    std::unique_ptr<UpdateChecker> m_checker;
};

} // namespace corvantis
