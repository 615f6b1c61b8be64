#pragma once

#include <QString>
#include <QWidget>

class QAbstractButton;

namespace corvantis {

class InkLabel;
class ScheduleStore;

// The banner the day screens show while the store cannot read the vault: the store's message and
// "Retry", which runs the store's read pass again. Compact in the menu-bar panel, full size on the
// Today screen.
class FaultPanel : public QWidget {
    Q_OBJECT
public:
    FaultPanel(ScheduleStore& store, const QString& message, bool compact, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const { return m_message; }
    QAbstractButton* retryButton() const { return m_retry; }

private:
    ScheduleStore& m_store;
    QString m_message;
    InkLabel* m_text;
    QAbstractButton* m_retry;
};

} // namespace corvantis
