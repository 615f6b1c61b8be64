#pragma once

#include "agentrecords/CallRecord.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace corvantis {

class DotMatrixText;
class Hint;
class TechButton;

// The top band shared by the close dot and the first row's header.
struct CallPanelStrip {
    double height = 32;
    double leading = 31;
    friend bool operator==(const CallPanelStrip&, const CallPanelStrip&) = default;
};

// One ringing call in the panel: who calls and how long they wait, what they need, a few tags
// and the two answers.
class CallRow : public QWidget {
    Q_OBJECT
public:
    CallRow(const CallRecord& record, const QDateTime& now, bool first, std::optional<CallPanelStrip> strip,
            std::function<void(CallOutcome)> answer, QWidget* parent = nullptr);

    const CallRecord& record() const { return m_record; }
    void setNow(const QDateTime& now);
    // A panel answer that could not be stored, shown under the call; nothing hides it.
    void setProblem(const std::optional<QString>& problem);

    // The waiting read-out: "0:05", "59:59", "1:01:01".
    static QString waiting(qint64 seconds);
    // "claude" needs you -> "Claude needs you".
    static QString caller(const QString& agent);

    TechButton* doneButton() const { return m_done; }
    TechButton* cantButton() const { return m_cant; }
    DotMatrixText* readout() const { return m_readout; }

private:
    CallRecord m_record;
    std::function<void(CallOutcome)> m_answer;
    DotMatrixText* m_readout = nullptr;
    Hint* m_problem = nullptr;
    TechButton* m_done = nullptr;
    TechButton* m_cant = nullptr;
};

// The round dot at the panel's top left: answers every ringing call "can't now".
class CallCloseDot : public QAbstractButton {
    Q_OBJECT
public:
    explicit CallCloseDot(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {13, 13}; }
    bool hovered() const { return m_hover; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hover = false;
};

} // namespace corvantis
