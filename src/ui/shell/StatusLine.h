#pragma once

#include "ports/UpdatesPort.h"
#include "vault/StoreMode.h"

#include <QWidget>

namespace corvantis {

class ScheduleStore;

// The rail's line about the vault: "Watching ~/scheduler · v1.48.0", or after a failed read
// "Can't read ~/scheduler" in the alarm colour; two lines when one doesn't fit.
class StatusLine : public QWidget {
    Q_OBJECT
public:
    StatusLine(const ScheduleStore& store, const UpdatesPort& updates, QWidget* parent = nullptr);

    struct Run {
        QString text;
        bool accent = false; // the folder piece: alarm colour when scratch or failed
    };
    // The runs of one form of the text, joined; `oneLine` false puts a line break before "v".
    static QList<Run> text(bool failed, StoreMode presentedMode, const QString& version, bool oneLine);
    static QString plain(const QList<Run>& runs);
    // The tooltip: the error, the folder line and the live-update line.
    static QString toolTipFor(const std::optional<QString>& error, StoreMode presentedMode, const QString& vaultPath);

    QString shownText() const;
    bool failed() const;
    bool oneLine() const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    QList<Run> runs(bool oneLine) const;
    double runsWidth(const QList<Run>& runs) const;

    const ScheduleStore& m_store;
    const UpdatesPort& m_updates;
};

// The foot of the rail's update offer: "Update to …", the download's progress, "Installing…"
// or the failure with a retry while the release is still on offer.
class UpdateBadge : public QWidget {
    Q_OBJECT
public:
    explicit UpdateBadge(UpdatesPort& updates, QWidget* parent = nullptr);
    // What is shown now, for tests and assistive technology ("" when nothing).
    QString summary() const;

private:
    void refresh();
    UpdatesPort& m_updates;
};

} // namespace corvantis
