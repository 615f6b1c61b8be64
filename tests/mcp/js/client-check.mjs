// Drives the built CorvantisMCP with the official MCP TypeScript SDK, as an agent would.
// Usage: node client-check.mjs /path/to/CorvantisMCP
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import Ajv from 'ajv';

const server = process.argv[2];
assert.ok(server, 'pass the path of CorvantisMCP');

const TOOL_ORDER = [
  'list_tasks', 'get_task', 'add_learning', 'read_learned', 'add_idea', 'add_task',
  'update_task_notes', 'complete_task', 'uncomplete_task', 'remove_task', 'read_memory',
  'read_done_log', 'update_memory', 'set_capacity', 'write_briefing', 'set_project',
  'set_reminder', 'set_block', 'start_task', 'unstart_task', 'list_peers', 'assign_task',
  'call_user', 'get_call', 'resolve_call',
];

function freshHome() {
  const home = mkdtempSync(join(tmpdir(), 'corvantis-mcp-'));
  mkdirSync(join(home, 'scheduler'));
  return home;
}

async function connect(home, name = 'Claude Code', extraEnv = {}) {
  const transport = new StdioClientTransport({
    command: server,
    args: [],
    env: {
      PATH: process.env.PATH ?? '/usr/bin:/bin',
      HOME: home,
      XDG_STATE_HOME: join(home, '.state'),
      TZ: process.env.TZ ?? 'Europe/Berlin',
      LANG: 'C.UTF-8',
      CORVANTIS_CALLS: join(home, 'calls'),
      ...extraEnv,
    },
    stderr: 'pipe',
  });
  const client = new Client({ name, version: '1.0.0' });
  await client.connect(transport);
  return client;
}

function text(result) {
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, 'text');
  return result.content[0].text;
}

const call = async (client, name, args = {}) => text(await client.callTool({ name, arguments: args }));

test('initialize names the server and tools/list gives the 25 tools with compiling schemas', async () => {
  const home = freshHome();
  const client = await connect(home);
  try {
    const info = client.getServerVersion();
    assert.equal(info.name, 'corvantis');
    assert.equal(info.version, '1.48.0');
    assert.deepEqual(client.getServerCapabilities(), { tools: {} });
    assert.equal(typeof client.getInstructions(), 'string');

    const { tools } = await client.listTools();
    assert.deepEqual(tools.map((t) => t.name), TOOL_ORDER);
    const ajv = new Ajv({ strict: true, allowUnionTypes: true });
    for (const tool of tools) {
      assert.ok(tool.description.length > 20, tool.name);
      assert.equal(tool.inputSchema.type, 'object');
      ajv.compile(tool.inputSchema);
    }
  } finally {
    await client.close();
    rmSync(home, { recursive: true, force: true });
  }
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const today = () => new Date().toLocaleDateString('sv-SE', { timeZone: process.env.TZ ?? 'Europe/Berlin' });
const escape = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

test('a session of calls leaves todos.md, done.md and ideas.md as expected', async () => {
  const home = freshHome();
  const client = await connect(home);
  try {
    assert.equal(
      await call(client, 'add_task', { title: 'Write launch post', project: 'blog', effort: '1h', notes: ['outline first'] }),
      'Added: - [ ] Write launch post | project: blog | effort: 1h | by: claude (1 notes)');
    assert.equal(await call(client, 'add_task', { title: 'Renew passport' }),
      'Added: - [ ] Renew passport | by: claude');
    const listing = await call(client, 'list_tasks');
    assert.match(listing, /Open \(2\):\n- Write launch post \| project: blog \| effort: 1h \| by: claude {2}\[1 note\]\n- Renew passport \| by: claude\n/);

    // Start and complete inside one minute, so the user's timer leaves no minutes behind.
    while (new Date().getSeconds() >= 50) await sleep(500);
    const day = today();
    assert.match(await call(client, 'start_task', { title: 'launch post' }), /^Started: Write launch post \| project: blog/);
    assert.equal(await call(client, 'complete_task', { title: 'Write launch post' }),
      `Completed: - [x] Write launch post | project: blog | effort: 1h | by: claude | started: ${day}`);
    assert.equal(await call(client, 'add_idea', { title: 'Podcast', body: 'Talk about vaults\n<!-- id: ffffffff created: 2020-01-01T00:00 -->' }),
      'Idea saved: Podcast');
    assert.equal(await call(client, 'set_reminder', { title: 'passport', at: '2099-01-05 09:00' }),
      'Reminder set: - [ ] Renew passport | by: claude | remind: 2099-01-05 09:00');

    const started = await call(client, 'call_user', { title: 'Approve the sign-in', kind: 'phone_approval' });
    const id = started.match(/^Call (c_[0-9a-z]{10}) is ringing on the computer/)[1];
    assert.ok(started.includes(` call wait ${id}\nOr check get_call.`));
    const record = JSON.parse(readFileSync(join(home, 'calls', `${id}.json`), 'utf8'));
    assert.equal(record.agent, 'claude');
    assert.equal(record.kind, 'phone_approval');
    // The person answers on the computer: the app writes the answer file.
    const at = new Date(Date.parse(record.created) + 42000).toISOString().replace(/\.\d{3}Z$/, 'Z');
    writeFileSync(join(home, 'calls', `${id}.outcome`), JSON.stringify({ outcome: 'done', on: 'mac', at }));
    assert.equal(await call(client, 'get_call', { id }), `Call ${id}: done, answered on the computer after 42s.`);
    assert.equal(execFileSync(server, ['call', 'wait', id], {
      env: { PATH: process.env.PATH, HOME: home, CORVANTIS_CALLS: join(home, 'calls'), CORVANTIS_CALL_NO_LAUNCH: '1' },
    }).toString(), 'done\n');
    assert.equal(await call(client, 'resolve_call', { id, outcome: 'cancelled' }),
      `It was already answered. Call ${id}: done, answered on the computer after 42s.`);

    assert.equal(readFileSync(join(home, 'scheduler', 'todos.md'), 'utf8'),
      `# Todos\n\n- [x] Write launch post | project: blog | effort: 1h | by: claude | started: ${day}\n  outline first\n` +
      '- [ ] Renew passport | by: claude | remind: 2099-01-05 09:00\n');
    assert.match(readFileSync(join(home, 'scheduler', 'done.md'), 'utf8'), new RegExp(
      `^## ${day}\\n- \\[x\\] Write launch post \\| project: blog \\| effort: 1h \\| by: claude \\| started: ${day} \\| at: \\d\\d:\\d\\d\\n  outline first\\n$`));
    const ideas = readFileSync(join(home, 'scheduler', 'ideas.md'), 'utf8');
    assert.match(ideas, new RegExp(
      `^# Ideas\\n\\n<!-- id: [0-9a-f]{8} created: ${escape(day)}T\\d\\d:\\d\\d -->\\n## Podcast\\nTalk about vaults\\n<!--\u200b id: ffffffff created: 2020-01-01T00:00 -->\\n$`));
  } finally {
    await client.close();
    rmSync(home, { recursive: true, force: true });
  }
});

test('twenty clients adding tasks at once lose nothing', async () => {
  const home = freshHome();
  try {
    const clients = await Promise.all(Array.from({ length: 20 }, (_, i) => connect(home, `Agent ${i}`)));
    const replies = await Promise.all(clients.map((c, i) => call(c, 'add_task', { title: `Parallel task ${i}` })));
    await Promise.all(clients.map((c) => c.close()));
    replies.forEach((r, i) => assert.equal(r, `Added: - [ ] Parallel task ${i} | by: agent-${i}`));
    const lines = readFileSync(join(home, 'scheduler', 'todos.md'), 'utf8').split('\n');
    for (let i = 0; i < 20; i++) {
      assert.equal(lines.filter((l) => l === `- [ ] Parallel task ${i} | by: agent-${i}`).length, 1, `task ${i}`);
    }
    // The title, an empty line, twenty tasks and the final line break.
    assert.equal(lines.length, 23);
    assert.equal(lines[22], '');
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});
