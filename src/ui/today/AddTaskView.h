#pragma once

#include <QString>
#include <QWidget>
#include <optional>


namespace corvantis {

class ChipRow;
class FoldBox;
class ScheduleStore;
class TechButton;
class TechField;

// The quick-add row: a title field with "Add" and, while the person composes, chips for the
// project, priority, effort and due day, and a small field for naming a new project. It builds
// one task line and hands it to the store; it touches no file itself.
class AddTaskView : public QWidget {
    Q_OBJECT
public:
    AddTaskView(ScheduleStore& store, bool autofocus, QWidget* parent = nullptr);

    // The task line a title and the chosen chips make, without the open-task prefix; nothing for
    // a title that is blank once cleaned. A "|" never makes a token: it becomes "/".
    static std::optional<QString> lineFor(const QString& title, const std::optional<QString>& project,
                                          const std::optional<QString>& effort, const std::optional<QString>& deadline,
                                          std::optional<int> priority);

    void submit();
    void commitNewProject();
    bool isComposing() const;
    bool isSubmittable() const;

    TechField* titleField() const { return m_title; }
    TechButton* addButton() const { return m_add; }
    ChipRow* projectRow() const { return m_projectRow; }
    ChipRow* priorityRow() const { return m_priorityRow; }
    ChipRow* effortRow() const { return m_effortRow; }
    ChipRow* dueRow() const { return m_dueRow; }
    TechButton* newProjectButton() const { return m_newProject; }
    TechField* newProjectField() const { return m_newProjectField; }
    // The unfolding area of the composer's rows.
    FoldBox* detailArea() const { return m_detailBox; }
    // At most this many points for the composer's rows, which scroll within them when they need
    // more (the tray panel keeps its now card in view); 0 lets them take what they need.
    void setDetailRoom(int points);

private:
    void rebuildProjects();
    void refresh();

    ScheduleStore& m_store;
    std::optional<QString> m_project;
    std::optional<QString> m_effort;
    std::optional<QString> m_deadline;
    std::optional<int> m_priority;
    bool m_newProjectOpen = false;

    TechField* m_title;
    TechButton* m_add;
    QWidget* m_details;
    FoldBox* m_detailBox;
    ChipRow* m_projectRow = nullptr;
    QWidget* m_projectHolder;
    ChipRow* m_priorityRow;
    ChipRow* m_effortRow;
    ChipRow* m_dueRow = nullptr;
    QWidget* m_dueHolder;
    QString m_dueDay;
    TechButton* m_newProject;
    QWidget* m_newProjectBox;
    TechField* m_newProjectField;
};

} // namespace corvantis
