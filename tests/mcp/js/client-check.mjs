// Drives the built CorvantisMCP with the official MCP TypeScript SDK, as an agent would.
// Usage: node client-check.mjs /path/to/CorvantisMCP
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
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
