#pragma once

#include "ui/coworker/CollabCard.h"

#include <QPointer>

class QHBoxLayout;
class QVBoxLayout;

namespace corvantis {

class CollabService;
class Hint;
class InkLabel;
class Presence;
class TechButton;
class TechField;

// The person's own link code (copy it, or replace it after a confirmation), the linked
// co-workers with an unlink each, and the field that links a new one by their code. The one
// place of the screen that shows the service's last error.
class PeersCard : public CollabCard {
    Q_OBJECT
public:
    explicit PeersCard(CollabService& collab, QWidget* parent = nullptr);

    // What the code row shows: the code, or eight dashes while none is known.
    QString shownCode() const;
    TechField* codeField() const { return m_field; }
    TechButton* linkButton() const { return m_link; }
    TechButton* copyButton() const { return m_copy; }
    TechButton* newCodeButton() const { return m_newCode; }
    // The confirmation before the code is replaced; its content while it stands or fades.
    QWidget* confirmation() const;
    Presence* confirmationPart() const { return m_confirm; }
    Hint* errorLine() const { return m_error; }
    QStringList shownPeers() const;

    // The link action of the button and of Return in the field.
    void link();

private:
    void refreshCode();
    void refreshPeers();
    void refreshLinkState();
    void setArmed(bool armed);

    CollabService& m_collab;
    InkLabel* m_code = nullptr;
    QHBoxLayout* m_codeRow = nullptr;
    TechButton* m_copy = nullptr;
    TechButton* m_newCode = nullptr;
    Presence* m_confirm = nullptr;
    QVBoxLayout* m_peers = nullptr;
    TechField* m_field = nullptr;
    TechButton* m_link = nullptr;
    Hint* m_error = nullptr;
    bool m_armed = false;
    bool m_copied = false;
};

} // namespace corvantis
