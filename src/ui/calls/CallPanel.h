#pragma once

#include "calls/CallDesk.h"
#include "ui/calls/CallRow.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace corvantis {

// Everything the panel shows: one row per ringing call, oldest first, read from the desk.
class CallPanelView : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 360;

    CallPanelView(CallDesk* desk, CallPanelStrip strip, QWidget* parent = nullptr);

    QList<CallRow*> rows() const { return m_rows; }
    CallCloseDot* closeDot() const { return m_close; }
    // The height the rows need at the panel's width.
    int contentHeight() const;

signals:
    void heightChanged(int height);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void tick();
    void showProblems();

    QPointer<CallDesk> m_desk;
    CallPanelStrip m_strip;
    QVBoxLayout* m_column;
    QList<CallRow*> m_rows;
    QList<QWidget*> m_dividers;
    CallCloseDot* m_close;
    int m_reported = -1;
};

// The floating window: frameless, above other windows, shown without taking focus from the
// frontmost application, movable by its background. Closing it answers every call "can't now".
class CallPanelWindow : public QWidget {
    Q_OBJECT
public:
    explicit CallPanelWindow(CallDesk* desk, QWidget* parent = nullptr);
    CallPanelView* view() const { return m_view; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<CallDesk> m_desk;
    CallPanelView* m_view;
    std::optional<QPoint> m_dragFrom;
};

// Shows, places and hides the panel for the desk. Holds the desk without owning it.
class CallPanelController : public QObject, public CallPresenting {
    Q_OBJECT
public:
    static constexpr int margin = 16;
    static constexpr int provisionalHeight = 160;
    static constexpr int minimumHeight = 60;

    explicit CallPanelController(CallDesk* desk, QObject* parent = nullptr);
    ~CallPanelController() override;

    void present(const QList<CallRecord>& ringing) override;
    // Places and sizes the panel: at the top right of the screen under the pointer when
    // anchored, else keeping its top left where it is (also after the person dragged it).
    void fit(bool anchorTopRight);

    CallPanelWindow* panel() const { return m_panel; }
    std::optional<int> contentHeight() const { return m_contentHeight; }

    // Where the panel goes; the screen under the pointer by default (tests pin it).
    std::function<QRect()> screenArea;

private:
    CallPanelWindow* make();

    QPointer<CallDesk> m_desk;
    QPointer<CallPanelWindow> m_panel;
    std::optional<int> m_contentHeight;
};

} // namespace corvantis
