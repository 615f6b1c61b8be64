/*
 * Keeps the task views' services as one variant in a widget tree's view environment, and tracks
 * which tasks are being sent.
 */
#include "ui/task/TaskServices.h"

#include "ui/kit/ViewEnvironment.h"

namespace corvantis {

namespace {
const QByteArray kServices = QByteArrayLiteral("corvantis.taskServices");

// Empty text counts as blank; a line break does not.
bool isBlank(const QString& text)
{
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}
} // namespace

QString HandoffPeer::title() const
{
    if (name && !isBlank(*name))
        return *name;
    return QStringLiteral("coworker");
}

// Each true result needs a matching end(), or later sends of that task id stay refused.
bool TaskHandoff::begin(const TodoItem& task)
{
    if (m_sending.contains(task.id))
        return false;
    m_sending.insert(task.id);
    return true;
}

void TaskHandoff::end(const TodoItem& task)
{
    m_sending.remove(task.id);
}

TaskServices TaskServices::of(const QWidget* widget)
{
    const QVariant v = ViewEnvironment::valueFor(widget, kServices);
    // With nothing stored, the caller gets a null handoff and an empty home.
    return v.canConvert<TaskServices>() ? v.value<TaskServices>() : TaskServices{};
}

void TaskServices::put(QWidget* root, const TaskServices& services)
{
    ViewEnvironment::install(root)->setValue(kServices, QVariant::fromValue(services));
}

} // namespace corvantis
