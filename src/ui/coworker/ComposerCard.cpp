/*
 * Lets the person draft a task and send it to a linked co-worker through the service. The chip
 * rows write priority, effort and project into members, while title and note are read from their
 * fields when draftTask() builds the hand-off. Changes to the co-workers or to the store's context
 * refresh the picker and the project chips, and the recipient is worked out afresh on each use, so
 * it follows the service's list. While a send is out, m_sending and the disabled form block a
 * second one, and the callback lifts both.
 */
#include "ui/coworker/ComposerCard.h"

#include "coworkers/CollabService.h"
#include "records/DurationParser.h"
#include "store/ScheduleStore.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/ChipRow.h"
#include "ui/controls/Fields.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/ProjectInk.h"
#include "ui/design/Surface.h"
#include "ui/design/Typeface.h"
#include "ui/kit/ViewEnvironment.h"
#include "util/Text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QVBoxLayout>
#include <cmath>

namespace corvantis {
namespace {

// The priority levels every priority picker offers.
constexpr int kPriorityLevels[] = {1, 2, 3};
const QStringList kEfforts{QStringLiteral("15m"), QStringLiteral("30m"), QStringLiteral("1h"), QStringLiteral("2h")};
constexpr int kMaxProjects = 6;

// A chip row writes no value when its choice is cleared; that stays no value here rather than
// becoming an empty string.
std::optional<QString> textOf(const std::optional<QVariant>& v)
{
    return v ? std::optional<QString>(v->toString()) : std::nullopt;
}

} // namespace

// --- NoteField ------------------------------------------------------------------------------------

NoteField::NoteField(const QString& placeholder, QWidget* parent) : QPlainTextEdit(parent)
{
    setPlaceholderText(placeholder);
    setFrameShape(QFrame::NoFrame);
    setFont(Typeface::system(12));
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The text sits inset in the well, which is drawn on the frame around the viewport.
    setViewportMargins(10, 8, 10, 8);
    // The default margin of 4 would add to the height, which sizeHint() counts as the text plus 8
    // above and 8 below.
    document()->setDocumentMargin(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Surface::apply(this, SurfaceRole::well, 10.0);
    viewport()->setAutoFillBackground(false);
    // The vertical policy is Fixed, so the height follows sizeHint(); the layout asks for it again
    // only once it is told that the geometry changed.
    connect(this, &QPlainTextEdit::textChanged, this, [this] { updateGeometry(); });
    repaletted();
}

// Adds up the laid-out lines of the text blocks, so a wrapped paragraph counts by its rows, clamps
// the sum to 1 to 3 and adds 16 for the viewport margins. With a line spacing of 15, two lines
// give 30 + 16 = 46, and five give 45 + 16 = 61.
QSize NoteField::sizeHint() const
{
    // One to three lines of text, then it scrolls.
    const double line = QFontMetricsF(font()).lineSpacing();
    int lines = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    lines = std::clamp(lines, 1, 3);
    return {200, int(std::ceil(lines * line)) + 16};
}

void NoteField::repaletted()
{
    paletteForWell(this);
}

void NoteField::paintEvent(QPaintEvent* event)
{
    repaletted();
    QPlainTextEdit::paintEvent(event);
}

// --- RecipientPicker ------------------------------------------------------------------------------

RecipientPicker::RecipientPicker(QWidget* parent) : QComboBox(parent)
{
    setFont(Typeface::system(12));
    setFixedHeight(28);
    setCursor(Qt::PointingHandCursor);
    Surface::apply(this, SurfaceRole::well, 8.0);
}

// The widest name plus 56, at most 160. Painting takes 38 of the width for the insets and the
// chevron's strip, so a name of 80 gives 136 with 98 for text, while one of 130 would ask for 186,
// gets 160 and is elided in the 122 left.
QSize RecipientPicker::sizeHint() const
{
    int widest = 0;
    const QFontMetrics fm(font());
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(itemText(i)));
    return {std::min(160, widest + 56), 28};
}

void RecipientPicker::paintEvent(QPaintEvent*)
{
    // The well itself comes from the surface; only the name and the chevron are drawn here.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = ViewEnvironment::isDarkFor(this);
    const QRectF r = QRectF(rect()).adjusted(10, 0, -10, 0);
    const QRectF textRect = r.adjusted(0, 0, -18, 0);
    p.setFont(font());
    p.setPen(OV::bone().resolve(dark));
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font()).elidedText(currentText(), Qt::ElideRight, int(textRect.width())));
    const QPointF c(r.right() - 4, r.center().y());
    QPainterPath chevron;
    chevron.moveTo(c + QPointF(-3.5, -1.75));
    chevron.lineTo(c + QPointF(0, 1.75));
    chevron.lineTo(c + QPointF(3.5, -1.75));
    p.setPen(QPen(OV::afterburner().resolve(dark), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(chevron);
}

// --- ComposerCard ---------------------------------------------------------------------------------

ComposerCard::ComposerCard(ScheduleStore& store, CollabService& collab, QWidget* parent)
    : CollabCard(QStringLiteral("Send a task"), parent), m_store(store), m_collab(collab)
{
    m_noPeers = new Hint(QStringLiteral("Link a coworker above to send them a task."), OV::whisper(), this);
    m_noPeers->setContentsMargins(0, 4, 0, 4);
    content()->addWidget(m_noPeers);

    m_form = new QWidget(this);
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);

    m_title = new TechField(QStringLiteral("Task title"), 14, false, m_form);
    form->addWidget(m_title);

    // Only a holder: refreshProjects() replaces the row inside it, and the holder keeps the place
    // between title and priority.
    m_projectBox = new QVBoxLayout;
    m_projectBox->setContentsMargins(0, 0, 0, 0);
    form->addLayout(m_projectBox);

    ChipRow::Config priority;
    priority.label = QStringLiteral("Priority");
    for (int level : kPriorityLevels)
        priority.options.append({level, QStringLiteral("P%1").arg(level)});
    priority.clearable = true;
    priority.emptyText = QStringLiteral("none");
    priority.wraps = false;
    m_priorityRow = new ChipRow(priority, std::nullopt, m_form);
    form->addWidget(m_priorityRow);

    ChipRow::Config effort;
    effort.label = QStringLiteral("Effort");
    for (const QString& e : kEfforts)
        effort.options.append({e, e});
    effort.clearable = true;
    effort.emptyText = QStringLiteral("none");
    effort.wraps = false;
    m_effortRow = new ChipRow(effort, std::nullopt, m_form);
    form->addWidget(m_effortRow);

    m_note = new NoteField(QStringLiteral("Context (optional) — lands as a note on their task"), m_form);
    form->addWidget(m_note);

    auto* sendRow = new QHBoxLayout;
    sendRow->setSpacing(8);
    m_toHint = new Hint(QString(), OV::smoke(), m_form);
    m_picker = new RecipientPicker(m_form);
    m_picker->setMaximumWidth(160);
    m_picker->setAccessibleName(QStringLiteral("To"));
    sendRow->addWidget(m_toHint, 1);
    sendRow->addWidget(m_picker);
    sendRow->addStretch(1);
    m_send = new TechButton(QStringLiteral("Send"), TechButton::Tone::primary, false, false, m_form);
    sendRow->addWidget(m_send);
    form->addLayout(sendRow);
    content()->addWidget(m_form);

    connect(m_title, &TechField::submitted, this, &ComposerCard::send);
    connect(m_title, &QLineEdit::textChanged, this, &ComposerCard::refreshSend);
    connect(m_send, &QAbstractButton::clicked, this, &ComposerCard::send);
    connect(m_priorityRow, &ChipRow::selectionWritten, this, [this](std::optional<QVariant> v) {
        m_priority = v ? std::optional<int>(v->toInt()) : std::nullopt;
    });
    connect(m_effortRow, &ChipRow::selectionWritten, this, [this](std::optional<QVariant> v) { m_effort = textOf(v); });
    // The activated signal comes from a choice by the person, not from clear() or
    // setCurrentIndex(), so refilling the list in refreshPeers() leaves m_recipientId as it was.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        m_recipientId = m_picker->itemData(index).toString();
        refreshSend();
    });
    connect(&collab, &CollabService::peersChanged, this, &ComposerCard::refreshPeers);
    connect(&store, &ScheduleStore::contextChanged, this, &ComposerCard::refreshProjects);
    refreshProjects();
    refreshPeers();
}

// Replaces one character by one, then trims, which also takes the blanks that line breaks at the
// ends became: "a|b" with a line break after it turns into "a/b " and then "a/b".
QString ComposerCard::cleanTitle(const QString& title)
{
    QString out;
    out.reserve(title.size());
    for (QChar c : title) {
        if (c == u'|')
            out.append(u'/');
        else if (Text::isLineBreak(c))
            out.append(u' ');
        else
            out.append(c);
    }
    return Text::trimmedBlockView(out).toString();
}

// A chosen id that is no longer listed is passed over but not forgotten. With A and B linked and B
// chosen, unlinking B gives A, and B is the recipient again once it is back in the list, unless
// another was chosen meanwhile.
std::optional<PeerAccount> ComposerCard::resolvedRecipient() const
{
    const QList<PeerAccount>& peers = m_collab.peers();
    for (const PeerAccount& p : peers) {
        if (p.id == m_recipientId)
            return p;
    }
    if (peers.isEmpty())
        return std::nullopt;
    return peers.first();
}

// Drives only the button; send() makes its own checks, since Return in the title reaches it
// without the button.
bool ComposerCard::canSend() const
{
    return !m_sending && !Text::trimmed(m_title->text()).isEmpty() && resolvedRecipient().has_value();
}

void ComposerCard::choose(const QString& peerId)
{
    m_recipientId = peerId;
    refreshPeers();
}

// Effort is held as its chip label and turned into minutes here. A choice not made, or a note of
// blanks alone, leaves its field as SharedTask sets it up.
SharedTask ComposerCard::draftTask() const
{
    SharedTask task;
    task.id = QUuid::createUuid();
    task.title = cleanTitle(m_title->text());
    task.project = m_project;
    if (m_effort)
        task.effortMinutes = DurationParser::parseMinutes(*m_effort);
    if (m_priority)
        task.priority = *m_priority;
    const QString note = Text::trimmedBlockView(m_note->toPlainText()).toString();
    if (!note.isEmpty())
        task.note = note;
    return task;
}

void ComposerCard::send()
{
    const auto recipient = resolvedRecipient();
    if (!recipient || m_sending)
        return;
    const SharedTask task = draftTask();
    if (task.title.isEmpty())
        return;
    Haptics::shared().confirm();
    // Set before the call, so the callback can clear it even if it runs before m_collab.send()
    // returns, and a second Return stops at the check above.
    m_sending = true;
    m_form->setEnabled(false);
    refreshSend();
    // The service can answer after the card is gone, for example when signing out makes the screen
    // clear its columns, so the callback holds a guarded pointer instead of this.
    const QPointer<ComposerCard> self(this);
    m_collab.send(task, *recipient, TaskOrigin::human, [self](bool ok) {
        if (!self)
            return;
        self->m_sending = false;
        self->m_form->setEnabled(true);
        // Only a hand-off the service took clears the draft; a failure keeps it for another try.
        if (ok)
            self->clearDraft();
        self->refreshSend();
    });
}

// The chip choices live both in the members and in the rows, so both are reset. m_recipientId
// stays, and the next draft starts with the same co-worker.
void ComposerCard::clearDraft()
{
    m_title->clear();
    m_note->clear();
    m_project.reset();
    m_effort.reset();
    m_priority.reset();
    if (m_projectRow)
        m_projectRow->setSelection(std::nullopt);
    m_priorityRow->setSelection(std::nullopt);
    m_effortRow->setSelection(std::nullopt);
}

void ComposerCard::refreshProjects()
{
    QStringList names;
    for (const ProjectInfo& p : m_store.context().projects) {
        if (names.size() == kMaxProjects)
            break;
        names.append(p.name);
    }
    // An unchanged list keeps the row as it is. The first call builds one even when there are no
    // projects and both lists are empty.
    if (m_projectRow && names == m_shownProjects)
        return;
    m_shownProjects = names;
    clearLayout(m_projectBox);
    ChipRow::Config project;
    project.label = QStringLiteral("Project");
    for (const QString& n : names)
        project.options.append({n, n});
    project.clearable = true;
    project.emptyText = QStringLiteral("none");
    project.wraps = false;
    project.verbatim = true;
    const QPointer<ComposerCard> self(this);
    project.dot = [self](const QVariant& v) -> std::optional<Color> {
        // The clamp below keeps the slot within 0 to 6: a slot of -1 would read entry 0, and one
        // of 9 entry 6.
        const int slot = ProjectPalette::of(self).index(v.toString());
        return OV::projectInks()[std::size_t(std::clamp(slot, 0, 6))];
    };
    // A project whose chip has gone could no longer be seen or cleared in the row, so it must not
    // stay in the draft.
    if (m_project && !names.contains(*m_project))
        m_project.reset();
    m_projectRow = new ChipRow(project, m_project ? std::optional<QVariant>(*m_project) : std::nullopt, m_form);
    connect(m_projectRow, &ChipRow::selectionWritten, this, [this](std::optional<QVariant> v) { m_project = textOf(v); });
    m_projectBox->addWidget(m_projectRow);
}

void ComposerCard::refreshPeers()
{
    const QList<PeerAccount>& peers = m_collab.peers();
    m_noPeers->setVisible(peers.isEmpty());
    m_form->setVisible(!peers.isEmpty());
    const auto recipient = resolvedRecipient();
    m_picker->clear();
    for (const PeerAccount& p : peers)
        m_picker->addItem(shownLine(p.shownName()), p.id);
    m_picker->setCurrentIndex(recipient ? m_picker->findData(recipient->id) : -1);
    // With two or more co-workers the picker shows, with exactly one the line of text, and with
    // none the whole form is hidden above.
    m_picker->setVisible(peers.size() >= 2);
    m_toHint->setVisible(peers.size() == 1);
    m_toHint->setText(recipient ? QStringLiteral("To ") + shownLine(recipient->shownName()) : QString());
    refreshSend();
}

void ComposerCard::refreshSend()
{
    m_send->setEnabled(canSend());
}

} // namespace corvantis
