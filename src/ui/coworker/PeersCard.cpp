/*
 * Lets the person copy or replace their own code, unlink a co-worker and link a new one by code.
 * The constructor builds the fixed parts once and then connects each service signal to the refresh
 * method for its part, so a new code doesn't redraw the peers or touch the field. Only two flags
 * are the card's own state: whether the code was just copied and whether the replacement is armed.
 * Replacing takes two steps, "New code" to open the confirmation and "Replace it" to call the
 * service. The refresh methods use the widgets directly, so they may run only after those are
 * built.
 */
#include "ui/coworker/PeersCard.h"

#include "coworkers/CollabService.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Fields.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Presence.h"
#include "ui/design/Typeface.h"
#include "util/Text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace corvantis {
namespace {

// Only ever drawn in the label. The copy button reads the service's code instead, so the dashes
// never reach the clipboard.
const QString kNoCode = QString(8, QChar(0x2014));

} // namespace

PeersCard::PeersCard(CollabService& collab, QWidget* parent) : CollabCard(QStringLiteral("Coworkers"), parent), m_collab(collab)
{
    // Your code.
    auto* yours = new QVBoxLayout;
    yours->setSpacing(8);
    yours->addWidget(new StencilLabel(QStringLiteral("Your code"), 8, QFont::Medium, OV::whisper(), this));
    // The code row and, under it, the confirmation that opens its room (the 8 points between
    // them included) as it fades in.
    auto* codeAndConfirm = new QVBoxLayout;
    codeAndConfirm->setSpacing(0);
    auto* codeRow = new QHBoxLayout;
    codeRow->setSpacing(8);
    m_code = new InkLabel(QString(), OV::smoke(), this);
    QFont mono = Typeface::monospaced(13, QFont::Medium);
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    m_code->setFont(mono);
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    codeRow->addWidget(m_code);
    codeRow->addStretch(1);
    // Kept because refreshCode() adds buttons to this row and takes them out again after the
    // constructor has ended.
    m_codeRow = codeRow;
    codeAndConfirm->addLayout(codeRow);

    auto* confirmBox = new QWidget(this);
    auto* confirm = new QVBoxLayout(confirmBox);
    confirm->setContentsMargins(0, 0, 0, 0);
    confirm->setSpacing(8);
    confirm->addWidget(new Hint(QStringLiteral("Anyone holding the old code can't link with it after this. People "
                                               "already linked stay linked."),
                                OV::whisper(), confirmBox));
    auto* confirmRow = new QHBoxLayout;
    confirmRow->setSpacing(8);
    confirmRow->addStretch(1);
    auto* keep = new TechButton(QStringLiteral("Keep it"), TechButton::Tone::secondary, true, true, confirmBox);
    auto* replace = new TechButton(QStringLiteral("Replace it"), TechButton::Tone::primary, true, true, confirmBox);
    keep->setObjectName(QStringLiteral("Keep it"));
    replace->setObjectName(QStringLiteral("Replace it"));
    confirmRow->addWidget(keep);
    confirmRow->addWidget(replace);
    confirm->addLayout(confirmRow);
    m_confirm = new Presence(confirmBox, Motion::crisp(), {}, 8, this);
    m_confirm->setObjectName(QStringLiteral("rotateConfirmation"));
    codeAndConfirm->addWidget(m_confirm);
    yours->addLayout(codeAndConfirm);
    content()->addLayout(yours);

    // The linked co-workers: their rows are items of the card's stack.
    m_peers = new QVBoxLayout;
    // A layout of its own, so refreshPeers() can clear all the rows without touching the code
    // above or the field below.
    m_peers->setSpacing(12);
    content()->addLayout(m_peers);

    // Link by code.
    auto* add = new QVBoxLayout;
    add->setSpacing(8);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(8);
    m_field = new TechField(QStringLiteral("Their code"), 14, true, this);
    // Built disabled; refreshLinkState() enables it once the field has text and the service isn't
    // busy.
    m_link = new TechButton(QStringLiteral("Link"), TechButton::Tone::primary, false, false, this);
    fieldRow->addWidget(m_field, 1);
    fieldRow->addWidget(m_link);
    add->addLayout(fieldRow);
    m_error = new Hint(QString(), OV::ignition(), this);
    m_error->hide();
    add->addWidget(m_error);
    content()->addLayout(add);

    connect(keep, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tap();
        setArmed(false);
    });
    connect(replace, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().confirm();
        // "Copied" spoke of the code that is about to be replaced, so the button returns to "Copy"
        // at once instead of waiting for the new code. Disarming also comes before the service
        // call, so a codeChanged raised during it already finds the confirmation closed.
        m_copied = false;
        refreshCode();
        setArmed(false);
        m_collab.rotateCode();
    });
    // Return reaches link() whether or not the button is enabled, which is why link() checks for
    // an empty code itself.
    connect(m_field, &TechField::submitted, this, &PeersCard::link);
    connect(m_field, &QLineEdit::textChanged, this, &PeersCard::refreshLinkState);
    connect(m_link, &QAbstractButton::clicked, this, &PeersCard::link);

    connect(&collab, &CollabService::codeChanged, this, &PeersCard::refreshCode);
    connect(&collab, &CollabService::peersChanged, this, &PeersCard::refreshPeers);
    connect(&collab, &CollabService::busyChanged, this, &PeersCard::refreshLinkState);
    connect(&collab, &CollabService::lastErrorChanged, this, [this] {
        m_error->setText(m_collab.lastError().value_or(QString()));
        m_error->setVisible(m_collab.lastError().has_value());
    });
    // The handler above only hears later changes; an error that already stood when the card was
    // built has to be read here.
    m_error->setText(collab.lastError().value_or(QString()));
    m_error->setVisible(collab.lastError().has_value());
    refreshCode();
    refreshPeers();
    refreshLinkState();
}

QWidget* PeersCard::confirmation() const
{
    return m_confirm->content();
}

QString PeersCard::shownCode() const
{
    return m_code->text();
}

QStringList PeersCard::shownPeers() const
{
    // Read from the service, not from the rows, so the names come without the shownLine() step the
    // rows apply.
    QStringList names;
    for (const PeerAccount& p : m_collab.peers())
        names.append(p.shownName());
    return names;
}

// Matches the label and the two buttons to the service's code and the card's two flags. It runs on
// codeChanged and also after the copy and replace clicks, so it must give the same result when
// called repeatedly.
void PeersCard::refreshCode()
{
    const auto& code = m_collab.code();
    m_code->setText(code.value_or(kNoCode));
    m_code->setColor(code ? OV::bone() : OV::smoke());
    // The two buttons stand while there is a code, and go with it.
    if (!code) {
        for (TechButton* old : {m_copy, m_newCode}) {
            if (old) {
                // Deletion waits for the event loop, so the button is taken out of the row and
                // hidden first; otherwise it would hold its place until then.
                m_codeRow->removeWidget(old);
                old->hide();
                old->deleteLater();
            }
        }
        // Null is what tells the next call with a code to build a new pair, and what setArmed()
        // checks before it uses the button.
        m_copy = m_newCode = nullptr;
        return;
    }
    // The two buttons are made and dropped together, so testing one is enough. While they stand
    // this block is skipped, which keeps the clicks from being connected twice.
    if (!m_copy) {
        m_copy = new TechButton(QString(), TechButton::Tone::secondary, true, true, this);
        m_newCode = new TechButton(QStringLiteral("New code"), TechButton::Tone::secondary, true, true, this);
        m_codeRow->addWidget(m_copy);
        m_codeRow->addWidget(m_newCode);
        connect(m_copy, &QAbstractButton::clicked, this, [this] {
            Haptics::shared().tap();
            if (QClipboard* clip = QGuiApplication::clipboard()) {
                clip->clear();
                // The code is read at the click, not captured when the button was made, since the
                // same button stays when one code follows another.
                clip->setText(m_collab.code().value_or(QString()));
            }
            m_copied = true;
            refreshCode();
        });
        connect(m_newCode, &QAbstractButton::clicked, this, [this] {
            Haptics::shared().tap();
            // A second click on "New code" closes the confirmation again, just as "Keep it" does.
            setArmed(!m_armed);
        });
    }
    m_copy->setTitle(m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    m_copy->setTone(m_copied ? TechButton::Tone::accent : TechButton::Tone::secondary);
    m_newCode->setTone(m_armed ? TechButton::Tone::accent : TechButton::Tone::secondary);
}

void PeersCard::setArmed(bool armed)
{
    // Arming and disarming move together on the crisp spring: the confirmation fades in or out
    // and the button's ink follows.
    m_armed = armed;
    m_confirm->setShown(armed);
    // There is no such button while no code is known.
    if (m_newCode)
        m_newCode->setTone(armed ? TechButton::Tone::accent : TechButton::Tone::secondary, Motion::crisp());
}

void PeersCard::refreshPeers()
{
    // Cleared before the empty check, so the last row goes too when the last co-worker is
    // unlinked.
    clearLayout(m_peers);
    const QList<PeerAccount>& peers = m_collab.peers();
    setCount(peers.isEmpty() ? std::nullopt : std::optional<int>(int(peers.size())));
    if (peers.isEmpty()) {
        auto* none = new QWidget(this);
        auto* column = new QVBoxLayout(none);
        column->setContentsMargins(0, 2, 0, 2);
        column->setSpacing(3);
        column->addWidget(new StencilLabel(QStringLiteral("No coworkers yet"), 9, QFont::Medium, OV::smoke(), none));
        column->addWidget(new Hint(QStringLiteral("Share your code, or paste theirs below."), OV::whisper(), none));
        m_peers->addWidget(none);
        return;
    }
    for (const PeerAccount& peer : peers) {
        auto* r = new QWidget(this);
        auto* row = new QHBoxLayout(r);
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(8);
        auto* name = new InkLabel(shownLine(peer.shownName()), OV::chalk(), r);
        name->setFont(Typeface::system(13, QFont::Medium));
        // With its width hint ignored, a long name can't widen the card; the stretch then gives it
        // whatever "Unlink" leaves.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(name, 1);
        auto* unlink = new TechButton(QStringLiteral("Unlink"), TechButton::Tone::secondary, true, true, r);
        unlink->setObjectName(QStringLiteral("Unlink"));
        row->addWidget(unlink);
        // Captures a copy of the peer, as the list it came from may change before the click. The
        // row isn't removed here: peersChanged redraws the list.
        connect(unlink, &QAbstractButton::clicked, this, [this, peer] {
            Haptics::shared().tap();
            m_collab.unlink(peer);
        });
        m_peers->addWidget(r);
    }
}

void PeersCard::refreshLinkState()
{
    // Tests the text as typed, while link() tests it trimmed: a field with only spaces enables the
    // button, but the click then returns without calling the service.
    m_link->setEnabled(!m_field->text().isEmpty() && !m_collab.busy());
}

void PeersCard::link()
{
    // Blanks go (not line breaks); the code is sent as typed otherwise.
    const QString code = Text::trimmed(m_field->text());
    if (code.isEmpty())
        return;
    Haptics::shared().tap();
    // The answer may come after the card is gone, so the callback holds a guarded pointer instead
    // of a plain one. The field is cleared only if no error stands, so a code that failed stays
    // there to be corrected.
    const QPointer<PeersCard> self(this);
    m_collab.link(code, [self] {
        if (self && !self->m_collab.lastError())
            self->m_field->clear();
    });
}

} // namespace corvantis
