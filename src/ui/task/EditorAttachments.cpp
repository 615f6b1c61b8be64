/*
 * Handles the files attached to a task while it is edited. The file chooser, the clipboard and
 * drops on the sheet all end in addImported(), which puts the attachment in m_attachments, notes
 * its path in m_sessionAdded and refreshes the row. That second list tells removeAttachment()
 * which stored files may be deleted at once. An import that fails changes neither list.
 */
#include "ui/task/TaskEditorSheet.h"

#include "store/AttachmentService.h"
#include "ui/controls/Buttons.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/task/AttachmentGalleryView.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace corvantis {

namespace {

bool clipboardHasImage()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasImage();
}

QStringList localFiles(const QMimeData* data)
{
    QStringList files;
    if (!data)
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

// The chooser tests put in place of the file dialog.
TaskEditorSheet::FilePicker& filePickerHook()
{
    // One picker shared by every sheet in the process; while it is empty, pickFiles() opens the
    // real dialog.
    static TaskEditorSheet::FilePicker picker;
    return picker;
}

} // namespace

QWidget* TaskEditorSheet::buildAttachmentsRow()
{
    auto* row = new QWidget(this);
    m_attachmentsBox = new QVBoxLayout(row);
    m_attachmentsBox->setContentsMargins(0, 0, 0, 0);
    m_attachmentsBox->setSpacing(8);
    m_attachmentsBox->addWidget(new StencilLabel(QStringLiteral("Attachments"), 9.5, QFont::Medium, OV::smoke(), row));
    m_gallery = new AttachmentGalleryView(m_attachments, 76, [this](const Attachment& a) { removeAttachment(a); }, row);
    m_dropHint = new Hint(QStringLiteral("Drop files anywhere on this sheet, or use the buttons below."), OV::whisper(), row);
    m_attachmentsBox->addWidget(m_gallery);
    m_attachmentsBox->addWidget(m_dropHint);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    m_addFile = new TechButton(QStringLiteral("Add file\u2026"), TechButton::Tone::secondary, true, false, row);
    connect(m_addFile, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tap();
        pickFiles();
    });
    m_paste = new TechButton(QStringLiteral("Paste image"), TechButton::Tone::secondary, clipboardHasImage(), false, row);
    connect(m_paste, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tap();
        pasteImage();
    });
    // The button is the context object, so the connection ends with it and the captured pointer
    // cannot outlive it.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, m_paste,
            [paste = m_paste] { paste->setEnabled(clipboardHasImage()); });
    buttons->addWidget(m_addFile);
    buttons->addWidget(m_paste);
    buttons->addStretch(1);
    m_attachmentsBox->addLayout(buttons);
    // Needs the gallery and the hint, so it runs once both exist; it decides which of the two is
    // seen first.
    refreshAttachments();
    return row;
}

void TaskEditorSheet::refreshAttachments()
{
    m_gallery->setAttachments(m_attachments);
    m_gallery->setVisible(!m_attachments.isEmpty());
    m_dropHint->setVisible(m_attachments.isEmpty());
}

void TaskEditorSheet::addImported(const Attachment& attachment)
{
    m_attachments << attachment;
    // Recorded only after the import succeeded, so each path here names a file that this sheet
    // brought in.
    m_sessionAdded << attachment.relativePath;
    refreshAttachments();
}

bool TaskEditorSheet::importFile(const QString& path)
{
    const auto attachment = AttachmentService::importFile(path, m_home);
    if (!attachment)
        return false;
    addImported(*attachment);
    return true;
}

void TaskEditorSheet::setFilePicker(FilePicker picker)
{
    filePickerHook() = std::move(picker);
}

void TaskEditorSheet::pickFiles()
{
    // Several files, no folders; a cancelled chooser gives nothing.
    const QStringList files = filePickerHook()
                                  ? filePickerHook()(this)
                                  : QFileDialog::getOpenFileNames(this, QStringLiteral("Add files"));
    // Each file is tried by itself, so one that cannot be imported does not keep the rest from
    // being added.
    for (const QString& file : files)
        importFile(file);
}

bool TaskEditorSheet::pasteImage()
{
    // Checked again although the button follows the clipboard, because this can also be called
    // without a click on it.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return false;
    // A clipboard may announce an image whose data does not convert to one, hence the null check.
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull())
        return false;
    // Whatever format the image had, it is encoded as PNG in memory so that the data matches the
    // .png name given below.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return false;
    const auto attachment = AttachmentService::importImageData(png, QStringLiteral("pasted-image.png"), m_home);
    if (!attachment)
        return false;
    addImported(*attachment);
    return true;
}

void TaskEditorSheet::removeAttachment(const Attachment& attachment)
{
    // Matched by stored path, so every entry that names the same file goes together.
    m_attachments.removeIf([&](const Attachment& a) { return a.relativePath == attachment.relativePath; });
    // A copy made in this sheet belongs to nobody else: it goes at once. The task's own files stay
    // until Save, when the store drops them if no line names them any more.
    if (m_sessionAdded.removeAll(attachment.relativePath) > 0)
        AttachmentService::deleteFile(attachment, m_home);
    refreshAttachments();
}

void TaskEditorSheet::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag with no local file, such as plain text or a web link, is not accepted and never shows
    // the outline.
    if (localFiles(event->mimeData()).isEmpty())
        return;
    m_dropTargeted = true;
    m_dropOutline->show();
    m_dropOutline->raise();
    event->acceptProposedAction();
}

void TaskEditorSheet::dragLeaveEvent(QDragLeaveEvent*)
{
    m_dropTargeted = false;
    m_dropOutline->hide();
}

void TaskEditorSheet::dropEvent(QDropEvent* event)
{
    // A drop is not followed by a leave event, so the outline has to be hidden here as well.
    m_dropTargeted = false;
    m_dropOutline->hide();
    bool any = false;
    // importFile() stands on the left of the || so that it runs for every file; the other way
    // round, the first success would skip the rest. If only the second of three files fails, the
    // other two are still added and the drop is accepted.
    for (const QString& file : localFiles(event->mimeData()))
        any = importFile(file) || any;
    if (any)
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace corvantis
