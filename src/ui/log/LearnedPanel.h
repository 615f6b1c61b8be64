#pragma once

#include "records/LearnedParser.h"
#include "ui/design/ChromePieces.h"

#include <QList>

class QVBoxLayout;

namespace corvantis {

class DotMatrixText;
class FoldBox;
class TechButton;

// The learnings of learned.md on the Log screen: what turned out to be false, newest day first
// as the file keeps them; the five most recent unless the person asks for all, the others
// unfolding below them on the glide spring.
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
    // The learnings past the recent five, folded away unless all are shown.
    FoldBox* more() const { return m_more; }

private:
    void rebuild();
    void refreshMore();
    QWidget* buildMore();
    QList<Learning> placedRows() const;
    QWidget* learnedRow(const Learning& learning, QWidget* parent);

    QList<LearnedDay> m_learned;
    bool m_all = false;
    QVBoxLayout* m_rows = nullptr;
    FoldBox* m_more = nullptr;
    DotMatrixText* m_count = nullptr;
    TechButton* m_button = nullptr;
    QStringList m_shown;
};

} // namespace corvantis
