// Spawn + initialize + tools/list, timed from the spawn to the tools/list reply, for two
// servers in turn (A B A B ...), so a drift of the machine's speed hits both alike.
// usage: node spawn-exchange.mjs ROUNDS -- COMMAND_A ... -- COMMAND_B ...
import { spawn } from 'node:child_process';

const argv = process.argv.slice(2);
const rounds = Number(argv[0]);
const sep = argv.indexOf('--', 2);
const a = argv.slice(2, sep);
const b = argv.slice(sep + 1);

function exchange([cmd, ...args]) {
  return new Promise((resolve, reject) => {
    const t0 = process.hrtime.bigint();
    const child = spawn(cmd, args, { stdio: ['pipe', 'pipe', 'ignore'] });
    let buffer = '';
    child.on('error', reject);
    child.stdout.on('data', (chunk) => {
      buffer += chunk;
      let nl;
      while ((nl = buffer.indexOf('\n')) >= 0) {
        const line = buffer.slice(0, nl);
        buffer = buffer.slice(nl + 1);
        const msg = JSON.parse(line);
        if (msg.id === 1) {
          child.stdin.write('{"jsonrpc":"2.0","method":"notifications/initialized"}\n');
          child.stdin.write('{"jsonrpc":"2.0","id":2,"method":"tools/list"}\n');
        } else if (msg.id === 2) {
          const ms = Number(process.hrtime.bigint() - t0) / 1e6;
          if (!Array.isArray(msg.result?.tools)) reject(new Error('no tools'));
          child.stdin.end();
          child.kill();
          resolve(ms);
        }
      }
    });
    child.stdin.write(JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'initialize',
      params: { protocolVersion: '2024-11-05', capabilities: {}, clientInfo: { name: 'bench', version: '1' } } }) + '\n');
  });
}

const median = (xs) => [...xs].sort((x, y) => x - y)[Math.floor(xs.length / 2)];
const ta = [], tb = [], ratios = [];
await exchange(a); await exchange(b); // warm-up
for (let i = 0; i < rounds; i++) {
  const x = await exchange(a);
  const y = await exchange(b);
  ta.push(x); tb.push(y); ratios.push(x / y);
}
console.log(`A median ${median(ta).toFixed(2)} ms  (min ${Math.min(...ta).toFixed(2)}, max ${Math.max(...ta).toFixed(2)})`);
console.log(`B median ${median(tb).toFixed(2)} ms  (min ${Math.min(...tb).toFixed(2)}, max ${Math.max(...tb).toFixed(2)})`);
console.log(`A/B median of paired ratios ${median(ratios).toFixed(4)}`);
