#pragma once

#include "store/SidebarTab.h"
#include "ui/controls/PressableButton.h"
#include "ui/shell/ShellContext.h"

#include <QMap>
#include <QWidget>
#include <optional>

namespace corvantis {

class AccountFooter;
class RailOutside;
class RailRow;
class StatusLine;
class UpdateBadge;

// The rail's show/hide button: a sidebar symbol that flips the "railHidden" setting.
class SidebarToggle : public PressableButton {
    Q_OBJECT
public:
    explicit SidebarToggle(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {28, 22}; }
    void refresh();

protected:
    void paintFace(QPainter& painter, bool dark) override;
};

// The main window's sidebar: the brand row, one row per tab, the scenery tile of the soft style,
// the Settings row, and at its foot the update offer, the status line and the account footer.
class SidebarRail : public QWidget {
    Q_OBJECT
public:
    SidebarRail(const ShellContext& context, QWidget* parent = nullptr);

    RailRow* row(SidebarTab tab) const { return m_rows.value(int(tab)); }
    RailRow* settingsRow() const { return m_settings; }
    AccountFooter* footer() const { return m_footer; }
    StatusLine* statusLine() const { return m_status; }
    UpdateBadge* updateBadge() const { return m_badge; }
    QWidget* brandMark() const { return m_mark; }
    bool brandImageLoaded() const;
    // Places the toggle at the end of the brand row, or takes it away.
    void setToggleInBrandRow(bool inRow);
    bool toggleInBrandRow() const;
    void setSelected(SidebarTab tab);
    // Room above the brand row, where a window without a title bar keeps its top clear.
    void setTopInset(int inset);

    // The brand row's credit line under the product name.
    static QString creditLine();

signals:
    void tabClicked(SidebarTab tab);
    void brandMarkMoved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshBadge();

    ShellContext m_context;
    QMap<int, RailRow*> m_rows;
    RailRow* m_settings = nullptr;
    AccountFooter* m_footer = nullptr;
    StatusLine* m_status = nullptr;
    UpdateBadge* m_badge = nullptr;
    RailOutside* m_outside = nullptr;
    QWidget* m_mark = nullptr;
    SidebarToggle* m_toggle = nullptr;
};

} // namespace corvantis
