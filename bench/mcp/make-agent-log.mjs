// Writes an agent log of N entries (default 10,000) into HOME/.corvantis-agent-log.json, all
// recent, spread over 400 sessions, so `hook beat` reads and decides on a full log.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [home, count = '10000'] = process.argv.slice(2);
const now = Date.now();
const kinds = ['started', 'released', 'reminded'];
const entries = Array.from({ length: Number(count) }, (_, i) => ({
  kind: kinds[i % 3],
  session: `session-${i % 400}`,
  client: 'claude-code',
  cwd: '/work/project',
  title: `Task number ${i}`,
  at: now - (Number(count) - i) * 1000,
}));
writeFileSync(join(home, '.corvantis-agent-log.json'), JSON.stringify(entries));
