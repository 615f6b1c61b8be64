#pragma once

#include "store/SidebarTab.h"
#include "ui/shell/ShellContext.h"

#include <QStringList>
#include <QWidget>

namespace corvantis {

// What a place shows before its own screen arrives: the store's state as it stands (plans,
// counts, the vault and its notices) and the services' "nothing yet". Never invented content.
namespace PlainState {
struct Section {
    QString caption;
    QStringList lines;
    bool alarm = false; // notices that something is wrong
    friend bool operator==(const Section&, const Section&) = default;
};
QList<Section> forTab(SidebarTab tab, const ShellContext& context);
QList<Section> forPanel(const ShellContext& context);
// The vault's folder and mode, and any notice about it.
QList<Section> vault(const ScheduleStore& store);
} // namespace PlainState

// A tab's place until its screen lands: the date with the daypart art on Today, then the
// sections, kept current from the store.
class PlainStateScreen : public QWidget {
    Q_OBJECT
public:
    PlainStateScreen(SidebarTab tab, const ShellContext& context, QWidget* parent = nullptr);
    SidebarTab tab() const { return m_tab; }
    QStringList shownLines() const;

private:
    void refresh();

    SidebarTab m_tab;
    ShellContext m_context;
    QWidget* m_body = nullptr;
    class DaypartGlyph* m_daypart = nullptr;
    class DotMatrixText* m_date = nullptr;
};

// The tray panel's content until the day panel lands.
class PlainStatePanel : public QWidget {
    Q_OBJECT
public:
    PlainStatePanel(const ShellContext& context, QWidget* parent = nullptr);
    QStringList shownLines() const;

private:
    void refresh();
    ShellContext m_context;
    QWidget* m_body = nullptr;
};

// The settings sheet until the settings land: the five categories, the style picker under
// Application, and the plain state of the others.
class PlainSettingsSheet : public QWidget {
    Q_OBJECT
public:
    PlainSettingsSheet(const ShellContext& context, QWidget* parent = nullptr);

private:
    void showCategory();
    ShellContext m_context;
    QWidget* m_page = nullptr;
    QList<class RailRow*> m_rows;
};

// The first-run welcome until the walkthrough lands: what Corvantis reads, and a way in.
class FirstRunWelcome : public QWidget {
    Q_OBJECT
public:
    FirstRunWelcome(const ShellContext& context, QWidget* parent = nullptr);
};

} // namespace corvantis
