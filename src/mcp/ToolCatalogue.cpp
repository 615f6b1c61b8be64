/*
 * Joins the catalogue's JSON texts with the functions that do the work and offers the result as
 * one table. On the first call of tools(), buildTable parses the texts in their order and looks up
 * each tool's handler by name in the hash from bindings. The table is then kept for the rest of
 * the run, and findTool searches it by name. A tool thus needs two entries that agree on the name:
 * its text, which makes it visible, and its binding, which makes it work.
 */
#include "mcp/ToolCatalogue.h"

#include "mcp/ToolCatalogueData.h"
#include "mcp/Tools.h"
#include "mcp/VaultAccess.h"

#include "agentrecords/CallRecord.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace corvantis::mcp {
namespace {

// The part of a tool that cannot be written in JSON: its function and whether the call needs the
// vault lock.
struct Binding {
    ToolHandler handler;
    bool editsVault = false;
};

// Keys must equal the "name" in the JSON texts letter for letter. Their order here has no effect,
// since the hash is only searched. The flag is false for the reading tools and also for
// assign_task, call_user and resolve_call.
QHash<QString, Binding> bindings()
{
    return {
        {QStringLiteral("list_tasks"), {toolListTasks, false}},
        {QStringLiteral("get_task"), {toolGetTask, false}},
        {QStringLiteral("add_learning"), {toolAddLearning, true}},
        {QStringLiteral("read_learned"), {toolReadLearned, false}},
        {QStringLiteral("add_idea"), {toolAddIdea, true}},
        {QStringLiteral("add_task"), {toolAddTask, true}},
        {QStringLiteral("update_task_notes"), {toolUpdateTaskNotes, true}},
        {QStringLiteral("complete_task"), {toolCompleteTask, true}},
        {QStringLiteral("uncomplete_task"), {toolUncompleteTask, true}},
        {QStringLiteral("remove_task"), {toolRemoveTask, true}},
        {QStringLiteral("read_memory"), {toolReadMemory, false}},
        {QStringLiteral("read_done_log"), {toolReadDoneLog, false}},
        {QStringLiteral("update_memory"), {toolUpdateMemory, true}},
        {QStringLiteral("set_capacity"), {toolSetCapacity, true}},
        {QStringLiteral("write_briefing"), {toolWriteBriefing, true}},
        {QStringLiteral("set_project"), {toolSetProject, true}},
        {QStringLiteral("set_reminder"), {toolSetReminder, true}},
        {QStringLiteral("set_block"), {toolSetBlock, true}},
        {QStringLiteral("list_peers"), {toolListPeers, false}},
        {QStringLiteral("assign_task"), {toolAssignTask, false}},
        {QStringLiteral("start_task"), {toolStartTask, true}},
        {QStringLiteral("unstart_task"), {toolUnstartTask, true}},
        {QStringLiteral("call_user"), {toolCallUser, false}},
        {QStringLiteral("get_call"), {toolGetCall, false}},
        {QStringLiteral("resolve_call"), {toolResolveCall, false}},
    };
}

// The kinds an agent may name are the calls folder's own words, in their declared order.
QJsonObject withCallKinds(QJsonObject schema)
{
    // Building the list from allCallKinds lets a kind added there reach the schema by itself; it
    // replaces the enum written in the catalogue text.
    QJsonArray kinds;
    for (CallKind k : allCallKinds)
        kinds.append(word(k));
    // Qt's JSON objects are values, so toObject gives a copy. The change is made on the innermost
    // copy and put back outwards, kind into properties and properties into the schema; leaving out
    // either insert would lose it.
    QJsonObject properties = schema.value(QLatin1String("properties")).toObject();
    QJsonObject kind = properties.value(QLatin1String("kind")).toObject();
    kind.insert(QLatin1String("enum"), kinds);
    properties.insert(QLatin1String("kind"), kind);
    schema.insert(QLatin1String("properties"), properties);
    return schema;
}

// Gives one row per JSON text, in the same order. The list_tasks row gets a textHandler beside its
// ordinary handler; both end in listTasksText, so their text is the same.
std::vector<ToolSpec> buildTable()
{
    const QHash<QString, Binding> bound = bindings();
    std::vector<ToolSpec> table;
    for (const char* json : toolCatalogueJson()) {
        // Malformed text does not stop the build: fromJson then gives a null document, and the row
        // gets an empty name and no handler.
        const QJsonObject entry = QJsonDocument::fromJson(QByteArray(json)).object();
        ToolSpec entryTool;
        entryTool.name = entry.value(QLatin1String("name")).toString();
        entryTool.description = entry.value(QLatin1String("description")).toString();
        entryTool.schema = entry.value(QLatin1String("inputSchema")).toObject();
        if (entryTool.name == u"call_user")
            entryTool.schema = withCallKinds(entryTool.schema);
        // A tool without a binding still gets its row, with its name and schema but an empty
        // handler. Calling an empty std::function throws, so a caller has to test it first.
        const auto it = bound.constFind(entryTool.name);
        if (it != bound.constEnd()) {
            entryTool.handler = it->handler;
            entryTool.editsVault = it->editsVault;
        }
        // Its text can run to megabytes: sent as text, the reply skips a JSON tree of it.
        if (entryTool.name == u"list_tasks")
            entryTool.textHandler = [](const QJsonObject& args) { return listTasksText(args); };
        table.push_back(std::move(entryTool));
    }
    return table;
}

} // namespace

const std::vector<ToolSpec>& tools()
{
    // A local static is built on the first call, once even when several threads arrive together.
    // The table is const and never grows afterwards, so references and pointers into it stay good
    // while the program runs.
    static const std::vector<ToolSpec> table = buildTable();
    return table;
}

// The comparison is exact, including case. The pointer leads into the shared table, so the caller
// must not delete it.
const ToolSpec* findTool(const QString& name)
{
    for (const ToolSpec& tool : tools())
        if (tool.name == name)
            return &tool;
    return nullptr;
}

} // namespace corvantis::mcp
