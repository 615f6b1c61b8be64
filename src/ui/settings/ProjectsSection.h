#pragma once

#include "vault/MemoryContext.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace corvantis {

class ProjectEditorSheet;
class ScheduleStore;
class TechButton;
class TechField;
class WriteFaultState;

// One project of the list: its priority badge, name, deadline chip and a chevron; pressing it
// opens the project's editor.
class ProjectRow : public QAbstractButton {
    Q_OBJECT
public:
    ProjectRow(const ProjectInfo& project, QWidget* parent = nullptr);
    const ProjectInfo& project() const { return m_project; }
    // "P1", "P12", or "P-" without a priority.
    static QString badge(qint64 priority);
    // "Tue 3 Mar".
    static QString deadlineLabel(const QDate& day);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    ProjectInfo m_project;
};

// "projects": the projects of memory.md in file order, a field that adds one, and the editor
// each row opens.
class ProjectsSection : public QWidget {
    Q_OBJECT
public:
    ProjectsSection(ScheduleStore& store, WriteFaultState& faults, QWidget* parent = nullptr);

    TechField* field() const { return m_field; }
    TechButton* addButton() const { return m_add; }
    QList<ProjectRow*> rows() const;
    bool showsEmptyState() const;
    // The editor open now, if any.
    ProjectEditorSheet* editor() const;

    // Adds the project named in the field (trimmed, bars made slashes, one line), last in rank.
    void addProject();
    ProjectEditorSheet* openEditor(const ProjectInfo& project);
    // Rebuilds the list from memory.md.
    void refresh();

private:
    void refreshAddButton();

    ScheduleStore& m_store;
    WriteFaultState& m_faults;
    QWidget* m_empty = nullptr;
    QVBoxLayout* m_list = nullptr;
    TechField* m_field = nullptr;
    TechButton* m_add = nullptr;
    QPointer<ProjectEditorSheet> m_editor;
};

} // namespace corvantis
