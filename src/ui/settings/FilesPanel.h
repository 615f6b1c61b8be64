#pragma once

#include "ledger/Op.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace corvantis {

class FoldBox;

class DotToggle;
class ScheduleStore;
class StencilLabel;
class TechButton;

// The files category: where the vault lives and a way to show it in the file manager, the
// three documents that matter most, git auto-commit, and the local index's diagnostics (its
// drift, its anomaly counters and its latest operations) read as the panel comes on screen.
class FilesPanel : public QWidget {
    Q_OBJECT
public:
    // Shows the folder in the file manager; `from` is the control pressed, where a failure is said.
    using Reveal = std::function<void(const QString& folder, QWidget* from)>;
    FilesPanel(ScheduleStore& store, Reveal reveal, QWidget* parent = nullptr);

    // The verb of an operation: "index repaired" for the index's own repair, else its verb.
    static QString word(const OpDigest& op);
    // Who made the change: "another device", "you", "your editor", "the index", or the actor.
    static QString who(const OpDigest& op);
    // The stamp's local wall-clock time, "HH:mm".
    static QString hlcClock(const HLC& stamp);
    // The counters whose names light the panel when above zero.
    static bool isWatched(const QString& tripwire);

    // Reads the ledger again (the panel does it each time it comes on screen).
    void readDiagnostics();
    bool isLit() const;
    bool showsDiagnostics() const;
    QString headerText() const;
    qint64 drift() const { return m_drift; }
    const std::vector<OpDigest>& ops() const { return m_ops; }
    // The text of each shown operation row: clock, verb, title, who.
    QList<QStringList> shownRows() const { return m_rowTexts; }
    QStringList shownNotes() const { return m_noteTexts; }
    FoldBox* diagnosticsFold() const { return m_diagnosticsFold; }

    TechButton* revealButton() const { return m_reveal; }
    DotToggle* gitToggle() const { return m_git; }
    QAbstractButton* diagnosticsHeader() const { return m_header; }
    QString shownPath() const { return m_pathText; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    ScheduleStore& m_store;
    Reveal m_revealFolder;
    qint64 m_drift = 0;
    std::vector<OpDigest> m_ops;
    QList<std::pair<QString, qint64>> m_tripwires;
    QString m_pathText;
    TechButton* m_reveal = nullptr;
    DotToggle* m_git = nullptr;
    QAbstractButton* m_header = nullptr;
    QWidget* m_headerTrail = nullptr;
    QWidget* m_diagnostics = nullptr;
    FoldBox* m_diagnosticsFold = nullptr;
    QVBoxLayout* m_diagnosticsLayout = nullptr;
    QString m_headerText;
    QList<QStringList> m_rowTexts;
    QStringList m_noteTexts;
};

} // namespace corvantis
