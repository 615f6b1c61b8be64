/*
 * Holds the tool descriptions as JSON texts and hands them out in their written order. Each text
 * is one complete object with a name, a description and an inputSchema, and buildTable parses it
 * when the tool table is first needed. The compiler sees only strings, so a slip in the JSON shows
 * up at run time. Nothing here links to a function: the name is the one tie to the handler. The
 * kind list of call_user is the exception to the wording being final, as its enum is replaced
 * while the table is built.
 */
#include "mcp/ToolCatalogueData.h"

// The agent-facing contract of every tool: names, descriptions and input schemas. Agents read
// these words before they act, so they are kept here as data, verbatim, and never assembled.
namespace corvantis::mcp {

namespace {
// The order here becomes the order of tools(). Argument names must match what the handlers read:
// were "include_done" renamed only here, listTasksText would find no such key and use false. The
// "required" lists inform agents, but the handlers still check for themselves, as toolAddTask does
// with its title. Values are repeated in code as well: deep, light and admin stand in the schema
// of add_task and in the test in toolAddTask, so both change together. In these raw strings a
// backslash reaches the JSON parser as written, which is how call_user's details can contain
// quotation marks.
const char* const kTools[] = {
    R"json({
 "name": "list_tasks",
 "description": "Lean overview of tasks from ~/scheduler/todos.md: open (and proposed) tasks, one compact line each with note counts (not bodies). Done tasks are hidden by default. Use get_task for a task's full notes/context. Options: include_done (bool), include_notes (bool).",
 "inputSchema": {
  "type": "object",
  "properties": {
   "include_done": {
    "type": "boolean",
    "description": "Also list completed tasks (default false)"
   },
   "include_notes": {
    "type": "boolean",
    "description": "Inline each task's note bodies (default false — counts only)"
   }
  }
 }
})json",
    R"json({
 "name": "get_task",
 "description": "Full detail of one task (by title partial match), including all its notes/context. Use after list_tasks when you need a specific task's context.",
 "inputSchema": {
  "type": "object",
  "properties": {
   "title": {
    "type": "string",
    "description": "Task title or partial match"
   }
  },
  "required": [
   "title"
  ]
 }
})json",
    R"json({
 "name": "add_learning",
 "description": "Record a belief that turned out to be FALSE, to ~/scheduler/learned.md. done.md is what happened; this is what the user was wrong about. Offer this when a conclusion gets retracted, an investigation ends in 'it wasn't that', or an abandoned task had a reason. Fields: title (required — the lesson stated as a REUSABLE RULE, e.g. 'a done note is not a deployed note', not 'checkout investigation'), believed, turned_out, so (what changes now), project, date (YYYY-MM-DD, defaults to today).",
 "inputSchema": {
  "type": "object",
  "properties": {
   "title": {
    "type": "string",
    "description": "The lesson as a rule someone else could use"
   },
   "believed": {
    "type": "string",
    "description": "What was believed, in the words it was believed in"
   },
   "turned_out": {
    "type": "string",
    "description": "What turned out to be true"
   },
   "so": {
    "type": "string",
    "description": "What changes because of it"
   },
   "project": {
    "type": "string",
    "description": "Project name"
   },
   "date": {
    "type": "string",
    "description": "YYYY-MM-DD; defaults to today"
   }
  },
  "required": [
   "title"
  ]
 }
})json",
    R"json({
 "name": "read_learned",
 "description": "Read ~/scheduler/learned.md — everything previously found to be false. Check this before re-running an investigation or re-proposing a workstream; it is where dead ends are recorded.",
 "inputSchema": {
  "type": "object",
  "properties": {}
 }
})json",
    R"json({
 "name": "add_idea",
 "description": "Capture an idea/note to ~/scheduler/ideas.md (shown in Corvantis's Ideas tab). Use for thoughts that aren't tasks yet. Fields: body (the idea), title (optional — derived from the body if omitted).",
 "inputSchema": {
  "type": "object",
  "properties": {
   "body": {
    "type": "string",
    "description": "The idea text (can be multiple lines)"
   },
   "title": {
    "type": "string",
    "description": "Optional short title; derived from body if omitted"
   }
  },
  "required": [
   "body"
  ]
 }
})json",
    R"json({
 "name": "add_task",
 "description": "Add a new task to ~/scheduler/todos.md (tagged 'by: <your agent>'). Fields: title (required), project, effort (e.g. '30m', '1h'), deadline (YYYY-MM-DD), defer (YYYY-MM-DD — don't schedule before this date), block (deep|light|admin — where in today's order it runs; untagged tasks derive deep at >=1h effective effort, else light, and admin is never inferred — tag chores yourself), repeat (daily|weekdays|weekly|monthly|'every Nd'|mon,wed,fri — the task re-arms itself after each completion, always as ONE line), remind (YYYY-MM-DD HH:mm — when Corvantis tells the person; only for time-sensitive tasks or when asked), proposed (bool — add as a [?] proposal the human accepts/rejects in Corvantis; use for anything speculative), notes (array of strings). Every task lands in ~/scheduler/todos.md; `project` is a token on the line, not a file.",
 "inputSchema": {
  "type": "object",
  "properties": {
   "title": {
    "type": "string",
    "description": "Task title"
   },
   "project": {
    "type": "string",
    "description": "Project name"
   },
   "effort": {
    "type": "string",
    "description": "Effort estimate, e.g. '30m', '1h', '1h30m'"
   },
   "deadline": {
    "type": "string",
    "description": "Deadline in YYYY-MM-DD format"
   },
   "defer": {
    "type": "string",
    "description": "Don't schedule before this date (YYYY-MM-DD)"
   },
   "block": {
    "type": "string",
    "description": "Energy block. Omitted: deep at >=1h effective effort, else light; admin only when tagged",
    "enum": [
     "deep",
     "light",
     "admin"
    ]
   },
   "repeat": {
    "type": "string",
    "description": "Re-arm after completion: daily, weekdays, weekly, monthly, 'every 3d', or a weekday list like mon,wed,fri. One live line, never a pile-up"
   },
   "remind": {
    "type": "string",
    "description": "When to remind the person, YYYY-MM-DD HH:mm local time. Only for a time-sensitive task or when asked, never on every task — the rules are on set_reminder"
   },
   "proposed": {
    "type": "boolean",
    "description": "Add as a proposal ([?]) for human review instead of a real task"
   },
   "notes": {
    "type": "array",
    "description": "Task notes, each string is a line",
    "items": {
     "type": "string"
    }
   }
  },
  "required": [
   "title"
  ]
 }
})json",
    R"json({
 "name": "update_task_notes",
 "description": "Add or replace notes on a task (by title partial match)",
 "inputSchema": {
  "type": "object",
  "properties": {
   "title": {
    "type": "string",
    "description": "Task title or partial match"
   },
   "notes": {
    "type": "array",
    "description": "New notes (replaces existing)",
    "items": {
     "type": "string"
    }
   }
  },
  "required": [
   "title",
   "notes"
  ]
 }
})json",
    R"json({
 "name": "complete_task",
 "description": "Mark a task as done by its title (partial match). Also logs to ~/scheduler/done.md; a running timer stops first and its `spent:` is logged with the entry.",
 "inputSchema": {
  "type": "object",
  "properties": {
   "title": {
    "type": "string",
    "description": "Task title or partial match"
   }
  },
  "required": [
   "title"
  ]
 }
})json",
    R"json({
 "name": "uncomplete_task",
 "description": "Mark a completed task as open again by its title (partial match). Takes back what complete_task did: today's done.md entry and a repeat's next date.",
 "inputSchema": {
  "type": "object",
  "properties": {
   "title": {
    "type": "string",
    "description": "Task title or partial match"
   }
  },
  "required": [
   "title"
  ]
 }
})json",
    R"json({
 "name": "remove_task",
 "description": "Ask the user to remove a task. Marks it for removal; they confirm or keep it in the app, and nothing is deleted until they do. Matches the title only and refuses when more than one task matches.",
 "inputSchema": {
  "type": "object",
  "properties": {
   "title": {
    "type": "string",
    "description": "The task's title, or enough of it to name exactly one task"
   }
  },
  "required": [
   "title"
  ]
 }
})json",
    R"json({
 "name": "read_memory",
 "description": "Read ~/scheduler/memory.md (projects, priorities, capacity)",
 "inputSchema": {
  "type": "object",
  "properties": {}
 }
})json",
    R"json({
 "name": "read_done_log",
 "description": "Read ~/scheduler/done.md — daily log of completed tasks. Optional project narrows it to just that project's completions, filtering done.md by its entries' project: token (day headers kept).",
 "inputSchema": {
  "type": "object",
  "properties": {
   "project": {
    "type": "string",
    "description": "Only this project's completions, from done.md"
   }
  }
 }
})json",
    R"json({
 "name": "update_memory",
 "description": "Write or overwrite ~/scheduler/memory.md with new content (projects, priorities, capacity, focus)",
 "inputSchema": {
  "type": "object",
  "properties": {
   "content": {
    "type": "string",
    "description": "Full markdown content for memory.md"
   }
  },
  "required": [
   "content"
  ]
 }
})json",
    R"json({
 "name": "set_capacity",
 "description": "Update daily_capacity in memory.md without touching other sections",
 "inputSchema": {
  "type": "object",
  "properties": {
   "capacity": {
    "type": "string",
    "description": "New capacity, e.g. '4h', '6h', '2h30m'"
   }
  },
  "required": [
   "capacity"
  ]
 }
})json",
    R"json({
 "name": "write_briefing",
 "description": "Write today's morning briefing to ~/scheduler/briefing.md. Corvantis renders it at the top of the day views (only while dated today). Keep it short: 3-6 lines of markdown.",
 "inputSchema": {
  "type": "object",
  "properties": {
   "content": {
    "type": "string",
    "description": "Briefing body (markdown)"
   }
  },
  "required": [
   "content"
  ]
 }
})json",
    R"json({
 "name": "set_project",
 "description": "Add or update a project in memory.md",
 "inputSchema": {
  "type": "object",
  "properties": {
   "name": {
    "type": "string",
    "description": "Project name"
   },
   "priority": {
    "type": "number",
    "description": "Priority (1 = highest)"
   },
   "deadline": {
    "type": "string",
    "description": "Deadline in YYYY-MM-DD format"
   }
  },
  "required": [
   "name",
   "priority"
  ]
 }
})json",
    R"json({
 "name": "set_reminder",
 "description": "Set or clear when Corvantis reminds the person about an EXISTING open task (at: YYYY-MM-DD HH:mm local time, or null to clear); add_task takes the same as remind. The computer shows it, the phone rings if they are away from the computer. Set one ONLY when the task is time-sensitive (a deadline, a defer date, a fixed time) or they asked — never one per task: a morning digest already covers what is due. Place it in their working hours, the line list_tasks opens with: on the deadline day for a short task, earlier when the effort is large against the hours left; never in the past, never between 00:00 and the first peak unless they asked. Say the time you picked and why, in one clause.",
 "inputSchema": {
  "type": "object",
  "properties": {
   "title": {
    "type": "string",
    "description": "Task title"
   },
   "at": {
    "type": [
     "string",
     "null"
    ],
    "description": "YYYY-MM-DD HH:mm local time, or null to clear"
   }
  },
  "required": [
   "title",
   "at"
  ]
 }
})json",
    R"json({
 "name": "set_block",
 "description": "Set or clear the energy block on an EXISTING open task (deep|light|admin, or empty to clear). Use this to tag a chore already on today's list rather than removing and re-adding it, which would reset its carried count and provenance.",
 "inputSchema": {
  "type": "object",
  "properties": {
   "title": {
    "type": "string",
    "description": "Task title (substring match)"
   },
   "block": {
    "type": "string",
    "description": "deep, light, admin — or empty to clear the tag and let the scheduler derive it",
    "enum": [
     "deep",
     "light",
     "admin",
     ""
    ]
   }
  },
  "required": [
   "title",
   "block"
  ]
 }
})json",
    R"json({
 "name": "start_task",
 "description": "Declare that you are starting work on an EXISTING open task (substring title match). Writes `started: <today>` and starts its timer (`timer:`; any other running task pauses), and returns the task with its notes. Call it when you begin; call complete_task the moment the work is done — a task left started and open past its day is one an agent dropped. Never creates: add_task first if the task is new.",
 "inputSchema": {
  "type": "object",
  "properties": {
   "title": {
    "type": "string",
    "description": "Task title (substring match, open tasks only)"
   }
  },
  "required": [
   "title"
  ]
 }
})json",
    R"json({
 "name": "unstart_task",
 "description": "Release a task you started but will NOT finish here: removes its `started:` token, pauses its timer into `spent:`, and leaves the task open. This is not completion — use complete_task when the work is done.",
 "inputSchema": {
  "type": "object",
  "properties": {
   "title": {
    "type": "string",
    "description": "Task title (substring match, open tasks only)"
   }
  },
  "required": [
   "title"
  ]
 }
})json",
    R"json({
 "name": "list_peers",
 "description": "The coworkers this user can hand a task to, by name. Read this before assign_task — it is where the peer names come from. An empty list means nobody is linked yet; people link by invite code in Corvantis's Coworker tab (desktop) or Setup (iPhone).",
 "inputSchema": {
  "type": "object",
  "properties": {}
 }
})json",
    R"json({
 "name": "assign_task",
 "description": "Queue a task to hand to one of the user's coworkers. This does NOT send it: it raises a confirmation in Corvantis that the user approves or dismisses, and the app sends. Say so when you use it. Fields: peer (required — a name from list_peers), title (required), project, effort (e.g. '30m'), priority (1-3), note (why — the recipient sees it as the task's context).",
 "inputSchema": {
  "type": "object",
  "properties": {
   "peer": {
    "type": "string",
    "description": "Coworker name, from list_peers"
   },
   "title": {
    "type": "string",
    "description": "Task title"
   },
   "project": {
    "type": "string",
    "description": "Project name"
   },
   "effort": {
    "type": "string",
    "description": "Effort estimate, e.g. '30m', '1h'"
   },
   "priority": {
    "type": "number",
    "description": "1-3, 1 = highest"
   },
   "note": {
    "type": "string",
    "description": "Why — the recipient sees it as the task's CONTEXT line"
   }
  },
  "required": [
   "peer",
   "title"
  ]
 }
})json",
    R"json({
 "name": "call_user",
 "description": "Call the user to the computer, then their phone, for a step ONLY they can do on screen or by hand: a captcha, a fingerprint reader, a password prompt, an ID or selfie check, a security key, approving a sign-in on their phone. Never for decisions or questions — those stay in chat. The title and details show on the lock screen: never put secrets, codes, passwords or personal data in them. Returns at once with the call's id and a wait command. In Claude Code, run that command in the background (Bash with run_in_background) and carry on; when it exits, done or detected means go ahead, cant or timeout means leave the step pending and tell the user in one line. Add -u 'CHECK' to the command to let a shell check (exit 0 = the step is done) answer it for you. Elsewhere, poll get_call. urgent: only for a step that expires within 10 minutes (timeout_minutes 10 or less), at most 3 a day; it rings the phone at once. One call rings per session; calling again with the same title returns the same call.",
 "inputSchema": {
  "type": "object",
  "properties": {
   "title": {
    "type": "string",
    "description": "What you need them to do, 60 characters or fewer. Shows on the lock screen"
   },
   "details": {
    "type": "string",
    "description": "Where to find it, 200 characters or fewer (\"Stripe login tab in Firefox\"). Shows on the lock screen"
   },
   "kind": {
    "type": "string",
    "description": "What is waiting; picks the spoken line. Default other",
    "enum": [
     "captcha",
     "touch_id",
     "password",
     "id_check",
     "security_key",
     "phone_approval",
     "other"
    ]
   },
   "app": {
    "type": "string",
    "description": "An app to bring forward on the computer, e.g. Firefox"
   },
   "timeout_minutes": {
    "type": "number",
    "description": "Minutes before it times out, 1-120 (default 30)"
   },
   "urgent": {
    "type": "boolean",
    "description": "Rings the phone at once. Only with timeout_minutes 10 or less"
   }
  },
  "required": [
   "title"
  ]
 }
})json",
    R"json({
 "name": "get_call",
 "description": "Where a call stands: still ringing (and whether the phone has rung, or why it was not reached), or its answer — done, detected, cant, timeout or cancelled — with where and how long it took. Never waits; the command call_user gave you is what waits.",
 "inputSchema": {
  "type": "object",
  "properties": {
   "id": {
    "type": "string",
    "description": "The call id call_user returned"
   }
  },
  "required": [
   "id"
  ]
 }
})json",
    R"json({
 "name": "resolve_call",
 "description": "Close a call yourself: detected when your own check saw the step done before the user answered, cancelled when you no longer need it. done and cant are the user's to say, so they are refused. The first answer wins: if the user already answered, you get their answer back.",
 "inputSchema": {
  "type": "object",
  "properties": {
   "id": {
    "type": "string",
    "description": "The call id call_user returned"
   },
   "outcome": {
    "type": "string",
    "description": "detected or cancelled",
    "enum": [
     "detected",
     "cancelled"
    ]
   }
  },
  "required": [
   "id",
   "outcome"
  ]
 }
})json",
};
} // namespace

// Copies the pointers and not the texts. They point to string literals, which live as long as the
// program, so a caller may keep them after the vector is gone and must not free them.
std::vector<const char*> toolCatalogueJson()
{
    // The bounds come from the array itself, so a tool added above is included without a count to
    // update. The braces hold two iterators, not two elements: a pointer into the array does not
    // convert to const char*, so the vector's range constructor is chosen.
    return {std::begin(kTools), std::end(kTools)};
}

} // namespace corvantis::mcp
