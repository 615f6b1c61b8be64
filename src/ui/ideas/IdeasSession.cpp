/*
 * Holds the draft and the baseline it is compared with, and announces each value through its own
 * signal. Opening and absorbing go through the same setters as everyone else, so listeners hear of
 * them value by value. The equality test in each setter also ends the echo when a listener writes
 * back what it was just told.
 */
#include "ui/ideas/IdeasSession.h"

#include "util/Text.h"

namespace corvantis {

IdeasSession::IdeasSession(QObject* parent) : QObject(parent) {}

void IdeasSession::setSurface(Surface surface)
{
    if (surface == m_surface)
        return;
    m_surface = surface;
    emit surfaceChanged();
}

void IdeasSession::setBaseline(const std::optional<Idea>& idea)
{
    if (idea == m_baseline)
        return;
    m_baseline = idea;
    emit baselineChanged();
}

void IdeasSession::setDraftTitle(const QString& title)
{
    if (title == m_draftTitle)
        return;
    m_draftTitle = title;
    emit draftTitleChanged();
}

void IdeasSession::setDraftBody(const QString& body)
{
    if (body == m_draftBody)
        return;
    m_draftBody = body;
    emit draftBodyChanged();
}

void IdeasSession::setPinOnSave(bool pin)
{
    if (pin == m_pinOnSave)
        return;
    m_pinOnSave = pin;
    emit pinOnSaveChanged();
}

void IdeasSession::openEditor(const std::optional<Idea>& idea)
{
    setBaseline(idea);
    setDraftTitle(idea ? idea->title : QString());
    setDraftBody(idea ? idea->body : QString());
    setPinOnSave(false);
    // The surface moves last, so whoever builds the editor on its signal finds baseline and draft
    // complete.
    setSurface(Surface::editor);
}

bool IdeasSession::canSave() const
{
    // A draft of blanks alone counts as empty.
    return !Text::trimmedBlockView(m_draftTitle).isEmpty() || !Text::trimmedBlockView(m_draftBody).isEmpty();
}

bool IdeasSession::dirty() const
{
    if (!m_baseline)
        return canSave();
    return m_draftTitle != m_baseline->title || m_draftBody != m_baseline->body;
}

void IdeasSession::absorbExternalEdits(const Idea& idea)
{
    if (!m_baseline || m_baseline->id != idea.id)
        return;
    // Both comparisons are made against the old baseline before anything moves.
    const bool titleUntouched = m_draftTitle == m_baseline->title;
    const bool bodyUntouched = m_draftBody == m_baseline->body;
    if (titleUntouched)
        setDraftTitle(idea.title);
    if (bodyUntouched)
        setDraftBody(idea.body);
    // With baseline title "A", draft "B" and incoming "C", the draft stays "B" and is now dirty
    // against "C".
    setBaseline(idea);
}

} // namespace corvantis
