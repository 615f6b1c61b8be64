#pragma once

#include "records/LearnedParser.h"
#include "ui/design/ChromePieces.h"

#include <QList>

class QVBoxLayout;

namespace corvantis {

class DotMatrixText;
class TechButton;

// The learnings of learned.md on the Log screen: what turned out to be false, newest day first
// as the file keeps them; the five most recent unless the person asks for all.
class LearnedPanel : public BezelPanel {
    Q_OBJECT
public:
    static constexpr int recentRows = 5;

    explicit LearnedPanel(QWidget* parent = nullptr);

    void setLearned(const QList<LearnedDay>& learned);
    bool showsAll() const { return m_all; }
    void toggleAll();

    // The ids of the rows shown ("day|title"), and the button's title, empty without one.
    QStringList rowIds() const;
    QString buttonTitle() const;
    TechButton* button() const { return m_button; }
    QWidget* row(const QString& id) const;

private:
    void rebuild();
    QWidget* learnedRow(const Learning& learning);

    QList<LearnedDay> m_learned;
    bool m_all = false;
    QVBoxLayout* m_rows = nullptr;
    DotMatrixText* m_count = nullptr;
    TechButton* m_button = nullptr;
    QStringList m_shown;
};

} // namespace corvantis
