#pragma once

#include <QDialog>

class QAbstractButton;

namespace corvantis {

class TechButton;

// A small modal question next to the control that asked it: a title, the destructive action
// and a way back. Accepted means the action was chosen; closing it any other way is the way
// back. It closes itself either way and is deleted when closed.
class ConfirmDialog : public QDialog {
    Q_OBJECT
public:
    ConfirmDialog(const QString& title, const QString& action, const QString& cancel, QWidget* anchor);

    QString title() const { return m_title; }
    TechButton* actionButton() const { return m_action; }
    TechButton* cancelButton() const { return m_cancel; }

    // Shows the dialog beside its anchor without blocking.
    void present();

private:
    QString m_title;
    QWidget* m_anchor;
    TechButton* m_action;
    TechButton* m_cancel;
};

} // namespace corvantis
