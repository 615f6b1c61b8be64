/*
 * Draws the account row at the foot of the rail and the popup menu it opens, with the texts both
 * derive from the account. Footer and menu read the same accounts port, but only the footer
 * listens for account changes; it then hands the new account to its avatar, which paints from its
 * own copy, and has the menu rebuild itself. The menu acts on nothing: its rows emit signals, and
 * the footer closes it before it opens settings or signs out. Whether the menu is open is kept in
 * the footer, which must also learn of a popup that closed by itself.
 */
#include "ui/shell/AccountFooter.h"

#include "ui/art/RailChrome.h"
#include "ui/controls/Buttons.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/PixelIcon.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/design/SurfacePainter.h"
#include "ui/design/Typeface.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/kit/ViewEnvironment.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>

namespace corvantis {

namespace {

// Cuts at a grapheme boundary, not after one QChar, so a letter with a combining accent or an
// emoji made of several code units stays whole. Empty text has no next boundary and gives an empty
// string.
QString firstCharacter(const QString& text)
{
    QTextBoundaryFinder bounds(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = bounds.toNextBoundary();
    return end <= 0 ? QString() : text.left(end);
}

// Leading, trailing and doubled separators leave no empty pieces: "  Ada  Lovelace" split at a
// space gives "Ada" and "Lovelace". Text that is empty or holds only separators gives an empty
// list, so callers check before they take the first piece.
QStringList blankPieces(const QString& text, QChar separator)
{
    return text.split(separator, Qt::SkipEmptyParts);
}

// The key itself is bound by a QShortcut in MainWindow; change both together or the menu shows a
// key that does nothing.
const char* const settingsShortcut = "Ctrl+,";

// One row of the account menu: a title and an optional shortcut label, the selected surface
// behind it while the pointer is over it. The label is text only; the row binds no key.
class MenuRow : public QAbstractButton {
public:
    MenuRow(const QString& title, const QString& shortcut, QWidget* parent)
        : QAbstractButton(parent), m_shortcut(shortcut)
    {
        setText(title);
        setAccessibleName(title);
        setFixedHeight(30);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt send the HoverEnter and HoverLeave events that event() turns into repaints.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const bool dark = ViewEnvironment::isDarkFor(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool hovered = underMouse();
        // In the menu's 244 points the surface spans 6 to 238 and the text 12 to 232, so the text
        // keeps 6 points inside the surface.
        if (hovered) {
            const SurfaceSpec look = SurfaceSpec::of(SurfaceRole::selected, appStyleOf(this), dark);
            SurfacePainter::paint(p, QRectF(rect()).adjusted(6, 0, -6, 0), look);
        }
        const QRectF inner = QRectF(rect()).adjusted(12, 0, -12, 0);
        p.setFont(Typeface::system(13));
        p.setPen((hovered ? OV::bone() : OV::chalk()).resolve(dark));
        p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, text());
        if (!m_shortcut.isEmpty()) {
            p.setFont(Typeface::monospaced(11));
            p.setPen(OV::whisper().resolve(dark));
            p.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, m_shortcut);
        }
    }
    bool event(QEvent* e) override
    {
        // paintEvent asks underMouse() afresh and keeps no hover flag, so all a hover change needs
        // is a repaint. The event still goes on to the base class, which handles the clicks.
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)
            update();
        return QAbstractButton::event(e);
    }

private:
    QString m_shortcut;
};

// A one-line text cut at the tail (or in the middle) to its width.
class ElidedText : public QWidget {
public:
    ElidedText(const QString& text, const QFont& font, const Color& color, Qt::TextElideMode mode, QWidget* parent)
        : QWidget(parent), m_text(text), m_color(color), m_mode(mode)
    {
        setFont(font);
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // sizeHint asks for the whole text, but a layout may squeeze the widget down to this
        // width; paintEvent then elides.
        setMinimumWidth(20);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(font());
        // Rounded up, so that at its own hint the text is not cut for a fraction of a point: 57.2
        // becomes 58.
        return QSize(int(std::ceil(fm.horizontalAdvance(m_text))), int(std::ceil(fm.height())));
    }
    void setColor(const Color& color)
    {
        m_color = color;
        update();
    }
    void setText(const QString& text)
    {
        m_text = text;
        setAccessibleName(text);
        // The hint follows the text, so the layout has to ask for it again; a new colour needs
        // only the repaint.
        updateGeometry();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(m_color.resolve(ViewEnvironment::isDarkFor(this)));
        // Elided while painting, against the width of the moment: m_text stays whole, and a wider
        // widget shows more of it again.
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(font()).elidedText(m_text, m_mode, width()));
    }

private:
    QString m_text;
    Color m_color;
    Qt::TextElideMode m_mode;
};

} // namespace

// --- Texts ---------------------------------------------------------------------------------------

QString AccountText::initials(const std::optional<QString>& name, const std::optional<QString>& email)
{
    // At most the first two words count.
    const QStringList pieces = blankPieces(name.value_or(QString()), u' ');
    QString out;
    // "Ada King Lovelace" gives "AK", a single word gives one letter. A name that is missing,
    // empty or only spaces leaves this empty and falls through to the e-mail.
    for (qsizetype i = 0; i < pieces.size() && i < 2; ++i)
        out += firstCharacter(pieces.at(i));
    if (!out.isEmpty())
        return out.toUpper();
    if (email && !email->isEmpty())
        return firstCharacter(*email).toUpper();
    return QStringLiteral("\u00b7");
}

QString AccountText::footerName(const std::optional<AccountProfile>& account)
{
    if (!account)
        return QStringLiteral("Not signed in");
    if (account->name) {
        const QStringList words = blankPieces(*account->name, u' ');
        if (!words.isEmpty())
            return words.constFirst();
    }
    if (account->email) {
        const QStringList parts = blankPieces(*account->email, u'@');
        if (!parts.isEmpty())
            return parts.constFirst();
    }
    return QStringLiteral("Signed in");
}

QString AccountText::headerPrimary(const AccountProfile& account)
{
    if (account.name)
        return *account.name;
    if (account.email)
        return *account.email;
    return QStringLiteral("Signed in");
}

std::optional<QString> AccountText::headerSecondary(const AccountProfile& account)
{
    // With a name present, headerPrimary shows the name; without one it already shows the e-mail,
    // which would then stand there twice.
    if (account.name && account.email)
        return account.email;
    return std::nullopt;
}

// --- Avatar --------------------------------------------------------------------------------------

AccountAvatar::AccountAvatar(double diameter, QWidget* parent) : QWidget(parent), m_diameter(diameter)
{
    setFixedSize(int(std::ceil(diameter)), int(std::ceil(diameter)));
    // Clicks and hover pass through to the footer button under the avatar.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AccountAvatar::setAccount(const std::optional<AccountProfile>& account)
{
    m_account = account;
    update();
}

QString AccountAvatar::shownInitials() const
{
    return m_account ? AccountText::initials(m_account->name, m_account->email) : QString();
}

QSize AccountAvatar::sizeHint() const
{
    return size();
}

void AccountAvatar::paintEvent(QPaintEvent*)
{
    const bool dark = ViewEnvironment::isDarkFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, m_diameter, m_diameter);
    if (m_account) {
        QPainterPath path;
        path.addEllipse(circle);
        p.fillPath(path, OV::burnFlat().resolve(circle, dark));
        p.setPen(OV::knockout().resolve(dark));
        // The letters scale with the circle: 10.92 points in the footer's 26-point avatar, 13.44
        // in the menu's 32-point one.
        p.setFont(Typeface::system(m_diameter * 0.42, QFont::DemiBold));
        p.drawText(circle, Qt::AlignCenter, shownInitials());
        return;
    }
    QPainterPath path;
    // The 1-point outline is centred on its path, so the path is drawn in by half a point to keep
    // the stroke inside the widget.
    path.addEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    p.fillPath(path, OV::well().resolve(dark));
    p.strokePath(path, QPen(OV::ash().resolve(dark), 1));
    static const PixelIcon person{QStringLiteral("account"),
                                  {"..###..", ".#####.", ".#####.", "..###..", ".......", ".#####.", "###*###"}};
    const double side = person.side();
    person.paint(p, QPointF((m_diameter - side) / 2, (m_diameter - side) / 2), false, OV::whisper(), dark);
}

// --- Menu ----------------------------------------------------------------------------------------

AccountMenu::AccountMenu(AccountsPort& accounts, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), m_accounts(accounts)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(244);
    Surface::apply(this, SurfaceRole::page);
    // refresh() fills the widget's layout and casts it to QVBoxLayout, so the column has to be
    // installed before the first call and stay of this type.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(0);
    refresh();
}

void AccountMenu::setNote(const std::optional<QString>& note)
{
    if (note == m_note)
        return;
    m_note = note;
    refresh();
}

// Throws away all the content and builds it anew from the port's account and m_note. It may run
// while the menu is open or from a click on one of its own rows.
void AccountMenu::refresh()
{
    QLayout* column = layout();
    // takeAt hands the item over to the caller, so it is deleted here. Deleting the item leaves
    // its widget alone, and a spacing item has no widget at all.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide(); // a row may be the one whose click led here
            // deleteLater leaves the old widget a child of the menu until the event loop runs. The
            // mark lets the loop at the end tell it from the new rows; otherwise that loop would
            // show it again.
            w->setProperty("corvantis.gone", true);
            w->deleteLater();
        }
        delete item;
    }
    auto* box = static_cast<QVBoxLayout*>(column);
    const auto account = m_accounts.account();
    // The menu is the connection's context, and the connection ends with the row, so a rebuild
    // leaves no old handler behind.
    auto row = [this, box](const QString& title, const QString& shortcut, std::function<void()> action) {
        auto* r = new MenuRow(title, shortcut, this);
        connect(r, &QAbstractButton::clicked, this, std::move(action));
        box->addWidget(r);
    };
    if (account) {
        auto* header = new QWidget(this);
        auto* line = new QHBoxLayout(header);
        line->setContentsMargins(12, 12, 12, 12);
        line->setSpacing(12);
        auto* avatar = new AccountAvatar(32, header);
        avatar->setAccount(account);
        line->addWidget(avatar, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(new ElidedText(AccountText::headerPrimary(*account), Typeface::system(12), OV::chalk(),
                                        Qt::ElideRight, header));
        if (const auto second = AccountText::headerSecondary(*account))
            texts->addWidget(new ElidedText(*second, Typeface::monospaced(9), OV::whisper(), Qt::ElideMiddle, header));
        line->addLayout(texts, 1);
        box->addWidget(header);
        if (m_note) {
            auto* note = new Hint(*m_note, OV::whisper(), this);
            note->setWordWrap(true);
            // This note stands directly in the column, which has no side margins, so it brings its
            // own 12 points. The signed-out note gets them from its block.
            note->setContentsMargins(12, 0, 12, 8);
            box->addWidget(note);
        }
        row(QStringLiteral("Settings"), QString::fromLatin1(settingsShortcut),
            [this] { emit openSettings(SettingsCategory::scheduler); });
        row(QStringLiteral("Account"), QString(), [this] { emit openSettings(SettingsCategory::account); });
        box->addSpacing(8);
        row(QStringLiteral("Sign out"), QString(), [this] { emit signOutRequested(); });
    } else {
        auto* block = new QWidget(this);
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(12, 8, 12, 12);
        lines->setSpacing(8);
        lines->addWidget(new StencilLabel(QStringLiteral("Not signed in"), 9, QFont::Medium, OV::smoke(), block));
        auto* hint = new Hint(QStringLiteral("Sign in to sync your computer and iPhone."), OV::whisper(), block);
        hint->setWordWrap(true);
        lines->addWidget(hint);
        if (m_note) {
            auto* note = new Hint(*m_note, OV::whisper(), block);
            note->setWordWrap(true);
            lines->addWidget(note);
        }
        auto* signIn = new TechButton(QStringLiteral("Sign in"), TechButton::Tone::accent, true, true, block);
        connect(signIn, &QAbstractButton::clicked, this, [this] { emit openSettings(SettingsCategory::account); });
        lines->addWidget(signIn, 0, Qt::AlignLeft);
        box->addWidget(block);
        row(QStringLiteral("Settings"), QString::fromLatin1(settingsShortcut),
            [this] { emit openSettings(SettingsCategory::scheduler); });
    }
    // Rows added to a menu already on screen show at once, not on the next turn of the loop.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!w->property("corvantis.gone").toBool())
            w->show();
    }
    // The width is fixed, so this fits the height to the new content. The footer reads that height
    // right after a refresh to place the menu.
    adjustSize();
}

QStringList AccountMenu::entries() const
{
    QStringList out;
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
        // Asks whether a row would show if the menu did, so the titles can be read while the menu
        // is closed. Rows discarded by refresh() were hidden explicitly and drop out.
        if (!b->isVisibleTo(this))
            continue;
        if (!b->text().isEmpty())
            out << b->text();
        else if (auto* tech = qobject_cast<TechButton*>(b))
            out << tech->shownTitle();
    }
    return out;
}

// Matches the whole title exactly, under the same visibility rule as entries(), and gives null
// when no row or button bears it.
QAbstractButton* AccountMenu::entry(const QString& title) const
{
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(this))
            continue;
        if (b->text() == title)
            return b;
        if (auto* tech = qobject_cast<TechButton*>(b); tech && tech->shownTitle() == title)
            return b;
    }
    return nullptr;
}

void AccountMenu::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Sent on every hide, whether a click outside closed the popup or the footer hid it; the
    // footer tells the two apart by its own flag.
    emit dismissed();
}

// --- Footer --------------------------------------------------------------------------------------

AccountFooter::AccountFooter(AccountsPort& accounts, std::function<void(SettingsCategory)> openSettings,
                             QWidget* parent)
    : QAbstractButton(parent), m_accounts(accounts), m_openSettings(std::move(openSettings))
{
    setFixedHeight(38);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    m_avatar = new AccountAvatar(26, this);
    // Centred in the row's height: 6 above, 26 of avatar and 6 below make 38. paintEvent counts on
    // the same 10 and 26 to place the name.
    m_avatar->move(10, 6);
    connect(&m_hover, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tick();
        setMenuShown(!m_menuShown);
    });
    connect(&m_accounts, &AccountsPort::accountChanged, this, &AccountFooter::refresh);
    RailAccountPlate::apply(this);
    m_launchMenuPending = DebugLaunch::isPresent(QStringLiteral("-cv-account-menu"));
    refresh();
}

AccountFooter::~AccountFooter()
{
    delete m_menu;
}

void AccountFooter::setNote(const std::optional<QString>& note)
{
    // Kept here as well, because the menu does not exist before its first opening and gets the
    // note when it is made.
    m_note = note;
    if (m_menu)
        m_menu->setNote(note);
}

QSize AccountFooter::sizeHint() const
{
    return QSize(192, 38);
}

QString AccountFooter::shownName() const
{
    return AccountText::footerName(m_accounts.account());
}

bool AccountFooter::menuShown() const
{
    return m_menuShown;
}

void AccountFooter::refresh()
{
    const auto account = m_accounts.account();
    m_avatar->setAccount(account);
    setAccessibleName(account ? QStringLiteral("Account: ") + shownName() : QStringLiteral("Sign in"));
    if (m_menu)
        m_menu->refresh(); // a sign-out elsewhere turns an open menu to its signed-out content
    // The name is not stored; paintEvent reads it from the port, so a repaint is enough to show
    // the new one.
    update();
}

void AccountFooter::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    if (m_launchMenuPending) {
        // Cleared before the menu is scheduled, so that only the first show opens it and later
        // ones do not.
        m_launchMenuPending = false;
        // Opened once the rail has its place on screen, so the menu can sit beside it.
        QTimer::singleShot(0, this, [this] { setMenuShown(true); });
    }
}

void AccountFooter::setMenuShown(bool shown)
{
    if (shown == m_menuShown)
        return;
    // Set before the menu is shown or hidden: hide() sends dismissed at once, and its handler must
    // find the flag already false and do nothing.
    m_menuShown = shown;
    if (shown) {
        if (!m_menu) {
            m_menu = new AccountMenu(m_accounts, window());
            m_menu->setNote(m_note);
            connect(m_menu, &AccountMenu::openSettings, this, [this](SettingsCategory c) {
                // A popup holds mouse and keyboard while it is open, so it goes before the
                // settings come up.
                setMenuShown(false);
                if (m_openSettings)
                    m_openSettings(c);
            });
            connect(m_menu, &AccountMenu::signOutRequested, this, [this] {
                setMenuShown(false);
                m_accounts.signOut();
            });
            connect(m_menu, &AccountMenu::dismissed, this, [this] {
                // Still true only when the popup closed by itself, for example by a click outside.
                // The flag then follows, or the next click would count as a close and open
                // nothing.
                if (m_menuShown) {
                    m_menuShown = false;
                    update();
                }
            });
        }
        // Comes before the placing, since the new content decides the height used below.
        m_menu->refresh();
        // Beside the row's trailing edge, bottoms aligned, as a popover with its arrow there.
        const QPoint corner = mapToGlobal(QPoint(width() + 8, height()));
        // With the row's bottom at 700 on screen and a menu 180 high, the top goes to 520, so both
        // end at the same line. A row 192 wide starting at 0 puts the menu's left edge at 200.
        m_menu->move(corner.x(), corner.y() - m_menu->height());
        m_menu->show();
    } else if (m_menu) {
        m_menu->hide();
    }
    update();
}

void AccountFooter::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    // The value is the strength of the highlight in paintEvent; leaving the row sends it back to 0
    // from wherever it stands.
    m_hover.animateTo(1, Motion::crisp());
    QAbstractButton::enterEvent(event);
}

void AccountFooter::leaveEvent(QEvent* event)
{
    m_hovering = false;
    m_hover.animateTo(0, Motion::crisp());
    QAbstractButton::leaveEvent(event);
}

void AccountFooter::paintEvent(QPaintEvent*)
{
    const bool dark = ViewEnvironment::isDarkFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An open menu keeps the row fully lit wherever the pointer is. The clamp holds a spring's
    // overshoot within the range an opacity may have.
    const double lit = m_menuShown ? 1.0 : std::clamp(m_hover.value(), 0.0, 1.0);
    if (lit > 0.01) {
        p.setOpacity(lit);
        SurfacePainter::paint(p, QRectF(rect()), SurfaceSpec::of(SurfaceRole::selected, appStyleOf(this), dark));
        // Without this the name and the chevron would fade along with the highlight.
        p.setOpacity(1);
    }
    const bool signedIn = m_accounts.signedIn();
    const double chevronW = 8;
    // At 192 points wide the name runs from 46 to 170, 124 points in all; then come a gap of 4,
    // the chevron from 174 to 182 and a margin of 10. A longer name is elided to this width.
    const QRectF nameArea(10 + 26 + 10, 0, width() - 10 - 26 - 10 - 4 - chevronW - 10, height());
    p.setFont(Typeface::system(13, QFont::Medium));
    p.setPen((signedIn ? OV::chalk() : OV::smoke()).resolve(dark));
    p.drawText(nameArea, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(p.font()).elidedText(shownName(), Qt::ElideRight, nameArea.width()));
    // The up-down chevron.
    const double cx = width() - 10 - chevronW / 2;
    const double cy = height() / 2.0;
    QPen pen(OV::whisper().resolve(dark), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // In a row 38 high cy is 19: the upper angle runs from 17.5 up to its tip at 14.5, the lower
    // one from 20.5 down to 23.5, with 3 points between them.
    p.drawPolyline(QPolygonF{{cx - 3, cy - 1.5}, {cx, cy - 4.5}, {cx + 3, cy - 1.5}});
    p.drawPolyline(QPolygonF{{cx - 3, cy + 1.5}, {cx, cy + 4.5}, {cx + 3, cy + 1.5}});
}

} // namespace corvantis
