#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QAbstractButton;

namespace corvantis {

class InkLabel;
class ScheduleStore;
class TechButton;

// The one display of the store's notices about the vault: a refused or warned write, the
// progress line while an older vault is moved in, and the move's outcome. At most one at a time;
// with nothing to say it takes no space, so every host places it unconditionally. Dismissing it
// clears the notice in the store, and so in every host.
class VaultNoticeView : public QWidget {
    Q_OBJECT
public:
    explicit VaultNoticeView(ScheduleStore& store, QWidget* parent = nullptr);

    // The notice as a sentence: the first letter capitalised unless the first word is a file name
    // or a path.
    static QString sentence(const QString& text);

    QString shownText() const;
    QAbstractButton* dismissButton() const { return m_dismiss; }
    TechButton* revealButton() const { return m_reveal; }

private:
    void refresh();

    ScheduleStore& m_store;
    InkLabel* m_text;
    QAbstractButton* m_dismiss;
    TechButton* m_reveal;
    enum class Shown { nothing, notice, settling, migration };
    Shown m_shown = Shown::nothing;
    std::optional<QString> m_stash;
};

} // namespace corvantis
