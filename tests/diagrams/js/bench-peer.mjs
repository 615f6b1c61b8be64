// Times the peer (mermaid's parse step) on the corpus, runs our benchmark binary on the same
// texts in the same run, and prints both with their ratio.
// usage: node bench-peer.mjs <corpus dir> <bench_diagrams binary>
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { parsePeer } from './peer.mjs';

const [corpusDir, ourBinary] = process.argv.slice(2);
const files = fs.readdirSync(corpusDir).filter((f) => f.endsWith('.mmd')).sort();
const texts = files.map((f) => fs.readFileSync(path.join(corpusDir, f), 'utf8'));
const flow160 = fs.readFileSync(path.join(corpusDir, 'flow-bench-160.mmd'), 'utf8');

async function timeIt(fn, minMs = 2000) {
  for (let i = 0; i < 5; i++) await fn(); // warm the JIT
  let runs = 0;
  const start = performance.now();
  while (performance.now() - start < minMs) { await fn(); runs++; }
  return ((performance.now() - start) * 1000) / runs; // microseconds per run
}

const peer160 = await timeIt(() => parsePeer(flow160));
const peerCorpus = await timeIt(async () => { for (const t of texts) await parsePeer(t); });

const out = execFileSync(ourBinary, ['--benchmark_format=json', '--benchmark_min_time=1'], {
  env: { ...process.env, CORVANTIS_DIAGRAM_CORPUS: corpusDir }, encoding: 'utf8',
});
const ours = Object.fromEntries(JSON.parse(out).benchmarks.map((b) => [b.name, b.real_time]));

const row = (name, o, p) => console.log(
  `${name.padEnd(28)} ours ${o.toFixed(1).padStart(9)} us   mermaid ${p.toFixed(1).padStart(10)} us   ratio ${(p / o).toFixed(0)}x`);
row('160-node flowchart', ours.BM_Flowchart160, peer160);
row(`whole corpus (${texts.length} texts)`, ours.BM_WholeCorpus, peerCorpus);
