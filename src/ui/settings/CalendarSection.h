#pragma once

#include <QWidget>
#include <functional>

class QSettings;

namespace corvantis {

class CalendarReader;
class DotToggle;
class Hint;
class InkLabel;
class GlyphPip;
class TechButton;

// "calendar": whether today's events count against the day, and the folder of iCalendar files
// they are read from, with what Corvantis can do with it: none chosen, unreadable, readable.
class CalendarSection : public QWidget {
    Q_OBJECT
public:
    enum class FolderState { noneChosen, unreadable, readable };
    using Chooser = std::function<QString(QWidget* parent, const QString& from)>;

    // Without a reader or settings the section says counting isn't available here.
    CalendarSection(CalendarReader* reader, QSettings* settings, Chooser chooser, QWidget* parent = nullptr);

    static FolderState folderState(const QString& folder);
    FolderState state() const;
    QString folder() const;
    // The sentence under the folder for a state.
    static QString stateLine(FolderState state);

    DotToggle* toggle() const { return m_toggle; }
    TechButton* chooseButton() const { return m_choose; }
    TechButton* clearButton() const { return m_clear; }
    QString shownLine() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void choose();
    void setFolder(const QString& folder);
    void refresh();

    CalendarReader* m_reader;
    QSettings* m_settings;
    Chooser m_chooser;
    DotToggle* m_toggle = nullptr;
    InkLabel* m_path = nullptr;
    GlyphPip* m_pip = nullptr;
    Hint* m_line = nullptr;
    QString m_access; // what the last refresh showed of the folder and its access
    TechButton* m_choose = nullptr;
    TechButton* m_clear = nullptr;
};

} // namespace corvantis
