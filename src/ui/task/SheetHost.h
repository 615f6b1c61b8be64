#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

namespace corvantis {

// Shows a sheet over the window that holds `anchor`: the window dims, the sheet sits in its
// middle at its own size (smaller when the window is), and nothing behind it takes a click or
// the keyboard focus until the sheet goes. The host deletes itself and the sheet on dismiss().
class SheetHost : public QWidget {
    Q_OBJECT
public:
    static SheetHost* present(QWidget* anchor, QWidget* sheet, QSize size);
    // The host a sheet is shown in, or nullptr.
    static SheetHost* of(const QWidget* sheet);

    QWidget* sheet() const { return m_sheet; }
    // A sheet whose content grows or shrinks while it stands asks for its new size here.
    void resizeSheet(QSize size);
    void dismiss();

signals:
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    SheetHost(QWidget* window, QWidget* sheet, QSize size);
    void place();

    QPointer<QWidget> m_sheet;
    QSize m_size;
    bool m_dismissed = false;
};

} // namespace corvantis
