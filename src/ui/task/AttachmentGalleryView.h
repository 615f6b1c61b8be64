#pragma once

#include "ui/controls/PressableButton.h"
#include "vault/Attachment.h"

#include <QList>
#include <QWidget>
#include <functional>

class QMenu;

namespace corvantis {

class AttachmentThumbView;

// A task's attachments as a grid of square tiles: a picture for image files, the file's icon and
// extension for others, "missing" for a file that is gone. A click opens the file; the context
// menu opens it, shows it in the file manager or, when the caller allows it, removes it. Every
// file operation goes through the attachment service's checked paths.
class AttachmentGalleryView : public QWidget {
    Q_OBJECT
public:
    using RemoveAction = std::function<void(const Attachment&)>;

    AttachmentGalleryView(const QList<Attachment>& attachments, double thumbSide, RemoveAction onRemove = {},
                      QWidget* parent = nullptr);

    void setAttachments(const QList<Attachment>& attachments);
    const QList<Attachment>& attachments() const { return m_attachments; }
    QList<AttachmentThumbView*> tiles() const { return m_tiles; }

    // The stored name without the 8-character prefix the import gives every copy.
    static QString displayName(const Attachment& attachment);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int columns(int width) const;
    void place();

    QList<Attachment> m_attachments;
    double m_side;
    RemoveAction m_onRemove;
    QList<AttachmentThumbView*> m_tiles;
};

// One tile: the thumbnail as a button that opens the file, the name under it, and the remove
// badge over its corner while the pointer is over it (or the tile has the keyboard focus).
class AttachmentThumbView : public QWidget {
    Q_OBJECT
public:
    AttachmentThumbView(const Attachment& attachment, double side, AttachmentGalleryView::RemoveAction onRemove,
                    QWidget* parent = nullptr);

    const Attachment& attachment() const { return m_attachment; }
    QAbstractButton* openButton() const { return m_open; }
    QAbstractButton* removeBadge() const { return m_badge; }
    // The context menu's actions, in order.
    QMenu* buildMenu(QWidget* parent);
    static int captionHeight();
    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHovering(bool hovering);
    void open();

    Attachment m_attachment;
    double m_side;
    AttachmentGalleryView::RemoveAction m_onRemove;
    QAbstractButton* m_open;
    QAbstractButton* m_badge = nullptr;
    bool m_hovering = false;
};

} // namespace corvantis
