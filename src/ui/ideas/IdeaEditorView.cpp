/*
 * Edits one idea as a title, a body and a live preview of its diagrams, over a draft held by the
 * session. Typing writes to the session, and the session's change signals bring the fields, top
 * bar and preview up to date. Saving, pinning, deleting and making a task go to the store: a
 * refusal normally shows as a line in the editor, while a successful save or delete calls the
 * close callback. With a baseline in the session the editor works on an existing idea, without one
 * on a new idea.
 */
#include "ui/ideas/IdeaEditorView.h"

#include "store/ScheduleStore.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Fields.h"
#include "ui/controls/Indicators.h"
#include "ui/design/ChromePieces.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/design/Typeface.h"
#include "ui/diagrams/DiagramContent.h"
#include "ui/diagrams/DiagramViewer.h"
#include "ui/ideas/CentredColumn.h"
#include "ui/ideas/ConfirmDialog.h"
#include "ui/ideas/IdeasFeed.h"
#include "ui/ideas/IdeasSession.h"
#include "ui/kit/ViewEnvironment.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTextEdit>
#include <QVBoxLayout>

namespace corvantis {

namespace {

const QString kNotSaved = QStringLiteral("Not saved \u2014 ideas.md refused the write, retry shortly.");
const QString kPinUnchanged = QStringLiteral("Pin unchanged \u2014 ideas.md refused the write, retry shortly.");
const QString kNoTask = QStringLiteral("No task made \u2014 todos.md refused the write, retry shortly.");
const QString kNotDeleted = QStringLiteral("Not deleted \u2014 ideas.md refused the write, retry shortly.");
// This one goes into the store's notice and not the editor's line, because the editor closes right
// after it; hence the lower-case form.
const QString kPinLost = QStringLiteral("idea saved \u2014 but the pin didn't land: ideas.md refused the write");

// The store's lower-case notice as the editor's sentence: a capital (unless it opens with a
// file name) and a full stop.
QString refusalSentence(const QString& notice)
{
    QString out = notice;
    // A dot in the first word marks a file name: "ideas.md is locked" keeps its small i, while
    // "idea is locked" becomes "Idea is locked."
    const QString firstWord = out.section(u' ', 0, 0);
    if (!out.isEmpty() && !firstWord.contains(u'.'))
        out[0] = out[0].toUpper();
    if (!out.endsWith(u'.'))
        out += u'.';
    return out;
}
constexpr int kColumnWidth = 760;

// A drawn diagram of the preview: the whole rectangle takes one click.
class PreviewTile : public QWidget {
public:
    PreviewTile(DiagramContent* content, std::function<void()> onClick, QWidget* parent)
        : QWidget(parent), m_content(content), m_onClick(std::move(onClick))
    {
        content->setParent(this);
        // The drawing lets the mouse through, so presses and releases land on the tile and the
        // hand cursor holds over the whole of it.
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(content);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The click counts on release and only inside the tile, so dragging off before letting go
        // cancels it.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onClick)
            m_onClick();
        e->accept();
    }

private:
    DiagramContent* m_content;
    std::function<void()> m_onClick;
};

// The body field: plain text only, as tall as its text and a line more (never less than a few
// lines), so the editor's own scroll area does the scrolling and whatever follows the body
// follows its text. Where nothing follows, the editor lets it take the rest of the page.
class BodyField : public QTextEdit {
public:
    explicit BodyField(QWidget* parent) : QTextEdit(parent)
    {
        setAcceptRichText(false);
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QTextEdit::WidgetWidth);
        setTabChangesFocus(false);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The document's size changes with typing, with text set from code and with rewrapping, so
        // this one signal covers them all.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { fit(); });
    }
    void fit()
    {
        const int line = fontMetrics().lineSpacing();
        const int text = int(std::ceil(document()->size().height())) + 2 * frameWidth();
        const int wanted = std::max(kFloorLines * line, text + line);
        // A new minimum can lead to a resize, which calls fit() again; a height that has settled
        // is not set anew.
        if (minimumHeight() != wanted)
            setMinimumHeight(wanted);
    }
    QSize sizeHint() const override { return QSize(QTextEdit::sizeHint().width(), minimumHeight()); }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QTextEdit::resizeEvent(e);
        // A new width wraps the lines differently, so the height has to be worked out again.
        fit();
    }

private:
    static constexpr int kFloorLines = 3;
};

// Keeps a text widget's palette in the current appearance: the colours are read again whenever
// the appearance it is painted in differs from the one they were set for.
class InkPalette : public QObject {
public:
    // The object is a child of the widget it colours, so it needs no owner and goes away with it.
    InkPalette(QWidget* w, Color text, Color tint, Color placeholder)
        : QObject(w), m_widget(w), m_text(text), m_tint(tint), m_placeholder(placeholder)
    {
        apply();
        w->installEventFilter(this);
        // A scroll area's contents are painted on its viewport, so the paint events to watch for
        // arrive there.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            area->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Checking at paint time means no change signal is needed. The comparison matters: apply()
        // sets a palette, which asks for another paint, and without it the two would chase each
        // other.
        if (e->type() == QEvent::Paint && ViewEnvironment::isDarkFor(m_widget) != m_dark)
            apply();
        return false;
    }

private:
    void apply()
    {
        m_dark = ViewEnvironment::isDarkFor(m_widget);
        QPalette p = m_widget->palette();
        p.setColor(QPalette::Text, m_text.resolve(m_dark));
        QColor highlight = m_tint.resolve(m_dark);
        // The selection is a thin wash of the tint, so selected text can keep the ordinary ink set
        // below.
        highlight.setAlphaF(0.35);
        p.setColor(QPalette::Highlight, highlight);
        p.setColor(QPalette::HighlightedText, m_text.resolve(m_dark));
        p.setColor(QPalette::PlaceholderText, m_placeholder.resolve(m_dark));
        // Clear backgrounds let the card behind the field show through.
        p.setColor(QPalette::Base, Qt::transparent);
        p.setColor(QPalette::Window, Qt::transparent);
        m_widget->setPalette(p);
    }

    QWidget* m_widget;
    Color m_text;
    Color m_tint;
    Color m_placeholder;
    bool m_dark = false;
};

} // namespace

// The order matters: the widgets come first, the draft is put into the fields before their signals
// are connected, so loading does not write back to the session, and the two refresh calls at the
// end set what no signal has reported yet. The store and the session are held by reference and
// must outlive the view.
IdeaEditorView::IdeaEditorView(ScheduleStore& store, IdeasSession& session, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_store(store), m_session(session), m_onClose(std::move(onClose))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 20, 0, 0);
    column->setSpacing(20);

    // The top bar stands over the window's scenery, so it is set on a card as the text under it
    // is: over a dusk sky's middle tones no ink reads without one.
    auto* barCard = new QWidget(this);
    barCard->setObjectName(QStringLiteral("ideaTopBar"));
    Surface::apply(barCard, SurfaceRole::card);
    auto* bar = new QHBoxLayout(barCard);
    bar->setContentsMargins(12, 8, 12, 8);
    bar->setSpacing(8);
    m_back = new TechButton(QStringLiteral("Back"), TechButton::Tone::secondary, true, false, this);
    m_back->setAccessibleName(QStringLiteral("Back to ideas"));
    bar->addWidget(m_back, 0, Qt::AlignVCenter);
    // Chalk, as the Today header's lines: this small, a paler ink's thin strokes fall below a
    // readable contrast on the bar's glass.
    m_date = new StencilLabel(QString(), 9, QFont::Medium, OV::chalk(), this);
    m_date->setObjectName(QStringLiteral("ideaDate"));
    bar->addWidget(m_date, 0, Qt::AlignVCenter);
    bar->addStretch(1);
    // Two buttons stand for the two pin states. refreshTopBar() shows one of them at a time, and
    // both lead to togglePin().
    m_pin = new TechButton(QStringLiteral("Pin"), TechButton::Tone::secondary, true, false, this);
    m_pin->setAccessibleName(QStringLiteral("Pin idea"));
    m_pinned = new TechButton(QStringLiteral("Pinned"), TechButton::Tone::accent, true, false, this);
    m_pinned->setAccessibleName(QStringLiteral("Unpin idea"));
    bar->addWidget(m_pin, 0, Qt::AlignVCenter);
    bar->addWidget(m_pinned, 0, Qt::AlignVCenter);
    m_save = new TechButton(QStringLiteral("Save"), TechButton::Tone::primary, true, false, this);
    bar->addWidget(m_save, 0, Qt::AlignVCenter);
    // Whether there is a menu is decided once, here: its actions need an idea that already exists.
    // Code that uses m_menu has to allow for its absence.
    if (m_session.baseline()) {
        m_menu = new MoreMenu(QStringLiteral("Idea actions"), true, this);
        QMenu* menu = m_menu->menu();
        connect(menu->addAction(QStringLiteral("Make a task")), &QAction::triggered, this, &IdeaEditorView::makeTask);
        connect(menu->addAction(QStringLiteral("Copy")), &QAction::triggered, this, &IdeaEditorView::copyDraft);
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("Delete")), &QAction::triggered, this, &IdeaEditorView::askDelete);
        bar->addWidget(m_menu, 0, Qt::AlignVCenter);
    }
    auto* barRow = new QHBoxLayout;
    barRow->setContentsMargins(24, 0, 24, 0);
    barRow->addWidget(barCard);
    column->addLayout(barRow);

    // The refusal line.
    m_refusalRow = new QWidget(this);
    auto* refusalRow = new QHBoxLayout(m_refusalRow);
    refusalRow->setContentsMargins(24, 0, 24, 0);
    refusalRow->setSpacing(4);
    // The two pips share the row: one marks a refusal, the other a plain note, and showNotice()
    // picks between them.
    m_refusalPip = new GlyphPip(true, DotInk::solid(OV::ignition()), 4, m_refusalRow);
    refusalRow->addWidget(m_refusalPip, 0, Qt::AlignVCenter);
    m_notePip = new GlyphPip(true, DotInk::solid(OV::smoke()), 4, m_refusalRow);
    refusalRow->addWidget(m_notePip, 0, Qt::AlignVCenter);
    m_refusalText = new Hint(QString(), OV::ignition(), m_refusalRow);
    refusalRow->addWidget(m_refusalText, 1);
    m_refusalRow->hide();
    column->addWidget(m_refusalRow);

    // The text, in a column that scrolls.
    const CentredColumn::Parts text = CentredColumn::build(kColumnWidth, this);
    m_scroll = text.scroll;
    QWidget* inner = text.column;
    m_content = new QVBoxLayout(inner);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(12);

    // Title and body are written on a card, as the feed shows the idea, so the text never
    // stands on the window's scenery.
    m_writing = new BezelPanel(std::nullopt, OV::carbon(), false, inner);
    auto* writing = new QVBoxLayout(m_writing);
    writing->setContentsMargins(16, 14, 16, 4);
    writing->setSpacing(12);
    m_content->addWidget(m_writing);

    m_title = new QLineEdit(m_writing);
    m_title->setFrame(false);
    m_title->setPlaceholderText(QStringLiteral("Title"));
    m_title->setFont(Typeface::system(13, QFont::Medium));
    m_title->setAccessibleName(QStringLiteral("Title"));
    new InkPalette(m_title, OV::chalk(), OV::afterburner(), OV::placeholder());
    writing->addWidget(m_title);

    auto* body = new BodyField(m_writing);
    m_body = body;
    m_body->setFont(Typeface::monospaced(12));
    m_body->setPlaceholderText(QStringLiteral("Write \u2014 prose, code fences, and a ```mermaid fence becomes a diagram"));
    m_body->setAccessibleName(QStringLiteral("Body"));
    new InkPalette(m_body, OV::bone(), OV::afterburner(), OV::placeholder());
    // The text starts where the title's does.
    m_body->document()->setDocumentMargin(0);
    // The body takes the spare height when the card is stretched over the page, so a click low on
    // the card still lands in the text.
    writing->addWidget(m_body, 1);

    m_previewPanel = new BezelPanel(std::nullopt, OV::carbon(), false, inner);
    auto* panel = new QVBoxLayout(m_previewPanel);
    panel->setContentsMargins(12, 12, 12, 12);
    panel->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->addWidget(new StencilLabel(QStringLiteral("Preview"), 9, QFont::Medium, OV::smoke(), m_previewPanel));
    header->addStretch(1);
    // Despite its name this row also carries the hint to click a diagram when there is nothing to
    // warn about.
    m_previewWarning = new QWidget(m_previewPanel);
    auto* warning = new QHBoxLayout(m_previewWarning);
    warning->setContentsMargins(0, 0, 0, 0);
    warning->setSpacing(4);
    m_previewPip = new GlyphPip(true, DotInk::solid(OV::ignition()), 4, m_previewWarning);
    warning->addWidget(m_previewPip, 0, Qt::AlignVCenter);
    m_previewHeadline = new StencilLabel(QString(), 8, QFont::Medium, OV::smoke(), m_previewWarning);
    warning->addWidget(m_previewHeadline);
    header->addWidget(m_previewWarning);
    panel->addLayout(header);
    m_previewRows = new QVBoxLayout;
    m_previewRows->setSpacing(12);
    panel->addLayout(m_previewRows);
    m_previewPanel->hide();
    m_content->addWidget(m_previewPanel);
    // Without a preview the card takes the page; with one, the preview follows the text and the
    // room left over stays below it.
    m_content->addStretch(0);
    column->addWidget(m_scroll, 1);

    // The draft: the fields show the session, and typing writes it.
    m_title->setText(m_session.draftTitle());
    m_body->setPlainText(m_session.draftBody());
    // textEdited reports only the person's typing, so setting the title from the session does not
    // echo back.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& t) { m_session.setDraftTitle(t); });
    // textChanged also fires when the text is set from code. The comparison in the
    // draftBodyChanged handler below is what ends that round trip.
    connect(m_body, &QTextEdit::textChanged, this, [this] { m_session.setDraftBody(m_body->toPlainText()); });
    // The body does not scroll itself: the editor's scroll area keeps the caret in view, once the
    // body has grown to its new text.
    connect(m_body, &QTextEdit::cursorPositionChanged, this, [this] {
        // Without focus the caret moves only because the text was replaced from code, and the page
        // should not jump for that.
        if (m_body->hasFocus())
            QMetaObject::invokeMethod(this, &IdeaEditorView::followCaret, Qt::QueuedConnection);
    });
    connect(&m_session, &IdeasSession::draftTitleChanged, this, [this] {
        if (m_title->text() != m_session.draftTitle())
            m_title->setText(m_session.draftTitle());
        refreshTopBar();
    });
    connect(&m_session, &IdeasSession::draftBodyChanged, this, [this] {
        // Setting the same text again would throw the caret to the start and clear the undo
        // history at each keystroke.
        if (m_body->toPlainText() != m_session.draftBody())
            m_body->setPlainText(m_session.draftBody());
        refreshTopBar();
        refreshPreview();
    });
    connect(&m_session, &IdeasSession::pinOnSaveChanged, this, &IdeaEditorView::refreshTopBar);
    connect(&m_session, &IdeasSession::baselineChanged, this, &IdeaEditorView::refreshTopBar);
    connect(&m_store, &ScheduleStore::ideasChanged, this, &IdeaEditorView::absorbStored);

    // The controls.
    connect(m_back, &QAbstractButton::clicked, this, &IdeaEditorView::back);
    connect(m_save, &QAbstractButton::clicked, this, &IdeaEditorView::save);
    connect(m_pin, &QAbstractButton::clicked, this, &IdeaEditorView::togglePin);
    connect(m_pinned, &QAbstractButton::clicked, this, &IdeaEditorView::togglePin);
    connect(m_title, &QLineEdit::returnPressed, this, &IdeaEditorView::save);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut works wherever the focus is inside the editor, the body field included, but not
    // elsewhere in the window.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &IdeaEditorView::back);
    // Return and the keypad's Enter are separate keys to Qt, so each needs its own shortcut.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* commit = new QShortcut(keys, this);
        commit->setContext(Qt::WidgetWithChildrenShortcut);
        connect(commit, &QShortcut::activated, this, &IdeaEditorView::save);
    }

    refreshTopBar();
    refreshPreview();
}

// Looks the idea up by the baseline's id at each call and returns a copy, which stays as it was
// when the store's list changes; save() relies on that to compare before and after. The result is
// empty for a new idea and for one the store no longer holds.
std::optional<Idea> IdeaEditorView::storedIdea() const
{
    if (!m_session.baseline())
        return std::nullopt;
    for (const Idea& idea : m_store.ideas()) {
        if (idea.id == m_session.baseline()->id)
            return idea;
    }
    return std::nullopt;
}

QString IdeaEditorView::dateLine() const
{
    const auto& baseline = m_session.baseline();
    if (!baseline)
        return QStringLiteral("New idea");
    if (!IdeasFeed::isDated(*baseline))
        return QStringLiteral("Undated");
    // The time is shown in the local zone, but the C locale keeps the month names English, as in
    // "Captured Mar 5, 09:07".
    return QStringLiteral("Captured ")
           + QLocale::c().toString(baseline->createdAt.toLocalTime(), QStringLiteral("MMM d, HH:mm"));
}

// The stored idea decides while there is one; the session's wish to pin on saving counts only
// until then.
bool IdeaEditorView::pinnedNow() const
{
    if (const auto stored = storedIdea())
        return stored->pinned;
    return m_session.pinOnSave();
}

TechButton* IdeaEditorView::pinButton() const
{
    return pinnedNow() ? m_pinned : m_pin;
}

// Finds a menu entry by its exact text, so a reworded entry must be reworded for callers too. Null
// when there is no menu or no such entry.
QAction* IdeaEditorView::action(const QString& text) const
{
    if (!m_menu)
        return nullptr;
    for (QAction* a : m_menu->menu()->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

void IdeaEditorView::refreshTopBar()
{
    // The date line is sentence-cased by the caption; month names keep their spelling.
    m_date->setText(dateLine());
    const bool pinned = pinnedNow();
    m_pin->setVisible(!pinned);
    m_pinned->setVisible(pinned);
    m_save->setEnabled(m_session.canSave());
}

// Keeps the refusal in m_refusal as well as showing it; an empty value clears both.
void IdeaEditorView::setRefusal(const std::optional<QString>& text)
{
    m_refusal = text;
    showNotice(text, true);
}

// Shows the line as a refusal or as a plain note and hides the row when there is no text. It
// leaves m_refusal alone, so a caller showing a note has to reset that itself.
void IdeaEditorView::showNotice(const std::optional<QString>& text, bool refusal)
{
    m_refusalPip->setVisible(refusal);
    m_notePip->setVisible(!refusal);
    m_refusalText->setColor(refusal ? OV::ignition() : OV::smoke());
    m_refusalText->setText(text.value_or(QString()));
    m_refusalRow->setVisible(text.has_value());
}

void IdeaEditorView::followCaret()
{
    // The page's layout is brought up to date first; otherwise the scroll area would still work
    // with the height from before the last line was typed.
    if (QWidget* page = m_scroll->widget())
        page->layout()->activate();
    const QRect caret = m_body->cursorRect();
    // The caret's place is given in the body's viewport, while ensureVisible() expects coordinates
    // of the scrolled page.
    const QPoint at = m_body->viewport()->mapTo(m_scroll->widget(), caret.center());
    // The margin leaves room around the caret's centre: a caret 16 high keeps 40 points clear
    // above and below.
    m_scroll->ensureVisible(at.x(), at.y(), 0, caret.height() + 24);
}

QString IdeaEditorView::noticeLine() const
{
    // Visibility is asked relative to the editor, so the line is also reported while the editor
    // itself is not on screen.
    return m_refusalRow->isVisibleTo(this) ? m_refusalText->text() : QString();
}

void IdeaEditorView::absorbStored()
{
    // Another program changed the idea on disk: the fields the person left alone follow it.
    if (const auto stored = storedIdea())
        m_session.absorbExternalEdits(*stored);
    refreshTopBar();
}

// Both the Back button and Escape come here. A clean draft closes at once; a changed one asks
// first, and asking again while the question is up does nothing.
void IdeaEditorView::back()
{
    if (m_session.dirty()) {
        if (m_confirmDiscard)
            return;
        m_confirmDiscard = new ConfirmDialog(QStringLiteral("Discard changes?"), QStringLiteral("Discard"),
                                             QStringLiteral("Keep editing"), m_back);
        connect(m_confirmDiscard, &QDialog::accepted, this, [this] {
            Haptics::shared().tap();
            if (m_onClose)
                m_onClose();
        });
        m_confirmDiscard->present();
        return;
    }
    Haptics::shared().tap();
    if (m_onClose)
        m_onClose();
}

// Updates the idea if the store holds it and adds a new one otherwise, so an idea that has gone
// from the store in the meantime is added again from the draft. Success closes the editor; a
// refused write leaves it open with the draft intact.
void IdeaEditorView::save()
{
    // Return and the shortcuts call this directly, so the disabled Save button alone would not
    // hold back an unsaveable draft.
    if (!m_session.canSave())
        return;
    Haptics::shared().confirm();
    if (const auto current = storedIdea()) {
        // Fields the person left alone take the stored text first, so that saving one field does
        // not write an old version of the other.
        m_session.absorbExternalEdits(*current);
        // Copied before the write, so that a notice already standing can be told from one this
        // write caused.
        const std::optional<QString> noticeBefore = m_store.vaultNotice();
        if (m_store.updateIdea(current->id, m_session.draftTitle(), m_session.draftBody())) {
            if (m_onClose)
                m_onClose();
            return;
        }
        // The idea changed on disk since the store read it: the store says so and now holds the
        // file's text, which the fields the person left alone have taken in. That reason is the
        // line to show; any other refusal is the write's.
        const std::optional<Idea> after = storedIdea();
        // An idea that vanished during the write counts as changed too, as does a new title or
        // body.
        const bool changedOnDisk = !after || after->title != current->title || after->body != current->body;
        const std::optional<QString>& notice = m_store.vaultNotice();
        // The store's own reason is shown only if the idea changed and the notice is new. If the
        // same notice was standing before, the general line is used.
        setRefusal(changedOnDisk && notice && notice != noticeBefore ? refusalSentence(*notice) : kNotSaved);
        return;
    }
    const std::optional<Idea> added = m_store.addIdea(m_session.draftTitle(), m_session.draftBody());
    if (!added) {
        setRefusal(kNotSaved);
        return;
    }
    // The pin is a second write after the idea has been added. If it is refused the idea is still
    // saved, so the editor closes and the store's notice carries the news.
    if (m_session.pinOnSave() && !m_store.toggleIdeaPin(added->id))
        m_store.setVaultNotice(kPinLost);
    if (m_onClose)
        m_onClose();
}

// For a stored idea the pin is written at once, apart from any unsaved text. For a new one only
// the session's flag flips, and its change signal refreshes the bar.
void IdeaEditorView::togglePin()
{
    Haptics::shared().tick();
    if (const auto stored = storedIdea()) {
        // A pin that lands also clears an earlier refusal, which would otherwise stay under the
        // bar.
        if (m_store.toggleIdeaPin(stored->id))
            setRefusal(std::nullopt);
        else
            setRefusal(kPinUnchanged);
        refreshTopBar();
        return;
    }
    m_session.setPinOnSave(!m_session.pinOnSave());
}

void IdeaEditorView::makeTask()
{
    if (!m_session.baseline())
        return;
    Haptics::shared().tap();
    // The task is made from the idea as stored, never from unsaved text.
    const Idea idea = storedIdea().value_or(*m_session.baseline());
    if (m_store.promoteIdeaToTask(idea, std::nullopt, false)) {
        // The task lands in another tab; the line says it is there, so a second press is a
        // choice, not a doubt.
        m_refusal.reset();
        showNotice(IdeasFeed::taskMade(), false);
    } else {
        // A refusal goes through setRefusal(), so m_refusal is set again here, while the success
        // branch has cleared it.
        setRefusal(kNoTask);
    }
}

// Copies the draft as it stands, unsaved edits included, unlike makeTask(). Empty parts are left
// out, so a title without a body is copied with no blank lines after it.
void IdeaEditorView::copyDraft()
{
    QStringList parts;
    if (!m_session.draftTitle().isEmpty())
        parts << m_session.draftTitle();
    if (!m_session.draftBody().isEmpty())
        parts << m_session.draftBody();
    QClipboard* board = QGuiApplication::clipboard();
    board->clear();
    board->setText(parts.join(QStringLiteral("\n\n")));
}

void IdeaEditorView::askDelete()
{
    if (!m_session.baseline() || m_confirmDelete)
        return;
    // The question hangs under the menu that asked it, or under the editor itself if there is no
    // menu.
    m_confirmDelete = new ConfirmDialog(QStringLiteral("Delete this idea?"), QStringLiteral("Delete"),
                                        QStringLiteral("Cancel"), m_menu ? static_cast<QWidget*>(m_menu) : this);
    // The id is taken when the question is asked, so the answer applies to that idea whatever the
    // session holds by then.
    const QString id = m_session.baseline()->id;
    connect(m_confirmDelete, &QDialog::accepted, this, [this, id] {
        Haptics::shared().tap();
        if (m_store.deleteIdea(id)) {
            if (m_onClose)
                m_onClose();
        } else {
            setRefusal(kNotDeleted);
        }
    });
    m_confirmDelete->present();
}

// Runs at each change of the body. The headline and the stretch are set every time; the drawings,
// which cost more, are compared with m_drawn first.
void IdeaEditorView::refreshPreview()
{
    const DraftPreview preview = DraftPreview::of(m_session.draftBody());
    m_previewPanel->setVisible(preview.shown());
    m_content->setStretchFactor(m_writing, preview.shown() ? 0 : 1);
    // The last item of m_content is the empty stretch added in the constructor. It has to stay
    // last, or this would stretch something else.
    m_content->setStretch(m_content->count() - 1, preview.shown() ? 1 : 0);
    if (const auto warning = preview.warning()) {
        m_previewHeadline->setText(*warning);
        m_previewHeadline->setColor(OV::smoke());
        m_previewPip->show();
    } else {
        m_previewHeadline->setText(QStringLiteral("Click a diagram to open it"));
        m_previewHeadline->setColor(OV::whisper());
        m_previewPip->hide();
    }
    m_previewWarning->setVisible(preview.shown());
    // The drawings are rebuilt only when a diagram or its place changed; typing in prose leaves
    // them as they are.
    if (preview.diagrams == m_drawn)
        return;
    // The comparison includes each id, the diagram's segment position. Putting prose before a
    // diagram that opened the body moves its id from 0 to 1 and so rebuilds the rows.
    m_drawn = preview.diagrams;
    // takeAt() gives up the layout item but not its widget, so both are disposed of. The widget is
    // hidden at once because deleteLater() leaves it alive until the event loop runs.
    while (QLayoutItem* item = m_previewRows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const DraftDiagram& entry : std::as_const(m_drawn)) {
        auto* content = new DiagramContent(entry.diagram, std::nullopt, std::nullopt, true);
        // The tile remembers the id and not the diagram; openPreview() looks it up in m_drawn when
        // clicked.
        const int id = entry.id;
        m_previewRows->addWidget(new PreviewTile(content, [this, id] { openPreview(id); }, m_previewPanel));
    }
}

QString IdeaEditorView::previewHeadline() const
{
    return m_previewPanel->isVisibleTo(this) ? m_previewHeadline->text() : QString();
}

// Each row is a tile with its drawing as a direct child, so walking the layout gives the drawings
// in body order.
QList<DiagramContent*> IdeaEditorView::previewDrawings() const
{
    QList<DiagramContent*> out;
    for (int i = 0; i < m_previewRows->count(); ++i) {
        if (QWidget* w = m_previewRows->itemAt(i)->widget())
            out += w->findChildren<DiagramContent*>(Qt::FindDirectChildrenOnly);
    }
    return out;
}

void IdeaEditorView::openPreview(int id)
{
    // One sheet at a time: a further click is ignored while one is open.
    if (m_sheet)
        return;
    const auto found = std::find_if(m_drawn.cbegin(), m_drawn.cend(), [id](const DraftDiagram& d) { return d.id == id; });
    if (found == m_drawn.cend())
        return;
    Haptics::shared().tap();
    // The sheet works from a copy, so a later rebuild of m_drawn does not affect it. The copy is
    // dropped when the sheet finishes.
    m_previewing = *found;
    auto* sheet = new QDialog(window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // The sheet is a separate window, so appearance and style are passed on to it by hand.
    ViewEnvironment::install(sheet)->setDarkOverride(ViewEnvironment::isDarkFor(this));
    setAppStyle(sheet, appStyleOf(this));
    applySheetPaper(sheet);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* viewer = new DiagramViewer(m_previewing->diagram, m_previewing->source, sheet);
    layout->addWidget(viewer);
    connect(viewer, &DiagramViewer::doneRequested, sheet, &QDialog::accept);
    connect(sheet, &QDialog::finished, this, [this] { m_previewing.reset(); });
    sheet->resize(viewer->sizeHint());
    m_sheet = sheet;
    sheet->open();
}

void IdeaEditorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first showing may move the focus, and only for a new idea, where the title is what
    // comes next. Later showings leave the focus where it was.
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        if (!m_session.baseline())
            m_title->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace corvantis
