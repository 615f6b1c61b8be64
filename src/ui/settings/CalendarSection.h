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
// The folder is the calendar's permission here: switching counting on with none chosen asks for
// one, and while counting is on over a folder that can't be read, a line in ignition says the
// finish time counts tasks only, with "open" to pick another.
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
    // The permission row's sentence, shown while counting is on and access is denied.
    static QString deniedLine();

    DotToggle* toggle() const { return m_toggle; }
    TechButton* chooseButton() const { return m_choose; }
    TechButton* clearButton() const { return m_clear; }
    TechButton* openButton() const { return m_open; }
    // Whether the permission row is (or is coming) up.
    bool permissionShown() const;
    QString shownLine() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Asks for a folder; whether one was picked (and taken).
    bool choose();
    void flip();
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
    QWidget* m_permission = nullptr;
    TechButton* m_open = nullptr;
};

} // namespace corvantis
