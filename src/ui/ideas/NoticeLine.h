#pragma once

#include <QWidget>

class QAbstractButton;

namespace corvantis {

class InkLabel;
class ScheduleStore;

// The store's one notice line where a screen shows it: the text beside a lit pip and a way to
// dismiss it (which clears it in the store); with no notice it takes no space.
class NoticeLine : public QWidget {
    Q_OBJECT
public:
    explicit NoticeLine(ScheduleStore& store, QWidget* parent = nullptr);

    QString shownText() const;
    QAbstractButton* dismissButton() const { return m_dismiss; }

private:
    void refresh();

    ScheduleStore& m_store;
    InkLabel* m_text;
    QAbstractButton* m_dismiss;
};

} // namespace corvantis
