#pragma once

#include "vault/Idea.h"

#include <QObject>
#include <QString>
#include <optional>

namespace corvantis {

// What the Ideas screen must keep while it is not shown: which surface it shows and the draft
// being edited. The main window owns one for the life of its content and hands the same one to
// every Ideas screen it builds, so switching tabs never loses typed text. Main thread only.
class IdeasSession : public QObject {
    Q_OBJECT
public:
    enum class Surface { feed, editor };

    explicit IdeasSession(QObject* parent = nullptr);

    Surface surface() const { return m_surface; }
    // The idea as it stood when the editor opened on it, or as last absorbed from the file;
    // none while a new idea is written.
    const std::optional<Idea>& baseline() const { return m_baseline; }
    const QString& draftTitle() const { return m_draftTitle; }
    const QString& draftBody() const { return m_draftBody; }
    // A new idea's pin, applied when it is first saved.
    bool pinOnSave() const { return m_pinOnSave; }

    // Setting a value equal to the current one announces nothing.
    void setSurface(Surface surface);
    void setBaseline(const std::optional<Idea>& idea);
    void setDraftTitle(const QString& title);
    void setDraftBody(const QString& body);
    void setPinOnSave(bool pin);

    // Opens the editor on `idea`, or on a new idea, replacing whatever draft was there.
    void openEditor(const std::optional<Idea>& idea);
    // Whether the drafts hold anything worth saving.
    bool canSave() const;
    // Whether leaving now would lose typed text: against the baseline exactly (blanks count),
    // or, for a new idea, whether there is anything to save. The pin never counts.
    bool dirty() const;
    // Takes in a newer version of the idea being edited: a draft field the person left alone
    // follows the file, a field they changed keeps their text; later comparisons are made
    // against the newer version.
    void absorbExternalEdits(const Idea& idea);

signals:
    void surfaceChanged();
    void baselineChanged();
    void draftTitleChanged();
    void draftBodyChanged();
    void pinOnSaveChanged();

private:
    Surface m_surface = Surface::feed;
    std::optional<Idea> m_baseline;
    QString m_draftTitle;
    QString m_draftBody;
    bool m_pinOnSave = false;
};

} // namespace corvantis
