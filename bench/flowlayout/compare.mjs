// Flowchart layout against dagre: the same graphs (same node sizes and separations) are laid
// out by dagre in this process and by our engine in one run of bench_flow_layout; one
// checker measures both outputs. Prints, per family and size, the time ratio, layered edge
// crossings, ranks used, total edge length and box overlaps.
// usage: node compare.mjs <bench_flow_layout binary>
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import dagre from '@dagrejs/dagre';

const [ourBinary] = process.argv.slice(2);

// ---- graphs (deterministic) ----
let seed = 12345;
const rand = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
const pick = (n) => Math.floor(rand() * n);
const label = () => 'x'.repeat(1 + pick(20));
// The box our engine gives a one-line label with the benchmark's text measure (7 points
// per character, 14 high): max(46, 2 * 12 + width) by 2 * 7 + 14.
const boxOf = (text) => ({ w: Math.max(46, 24 + 7 * text.length), h: 28 });

function graph(family, n) {
  const nodes = Array.from({ length: n }, (_, i) => ({ id: `n${i}`, label: label() }));
  const edges = [];
  const add = (a, b) => edges.push([`n${a}`, `n${b}`]);
  if (family === 'dag') {
    for (let i = 1; i < n; i++) { add(pick(i), i); if (rand() < 0.5) add(pick(i), i); }
  } else if (family === 'tree') {
    for (let i = 1; i < n; i++) add(Math.floor((i - 1) / 3), i);
  } else if (family === 'bipartite') {
    const k = Math.max(2, Math.floor(Math.sqrt(n)));
    // complete bipartite K(k, k) padded with a chain so the graph has n nodes
    for (let a = 0; a < k; a++) for (let b = 0; b < k; b++) add(a, k + b);
    for (let i = 2 * k; i < n; i++) add(i - 1, i);
  } else if (family === 'fanin') {
    for (let i = 1; i < n; i++) add(i, 0);
    for (let i = 1; i + 1 < n; i += 7) add(i + 1, i);
  }
  return { name: `${family}/${n}`, family, n, nodes, edges };
}

const families = ['dag', 'tree', 'bipartite', 'fanin'];
const sizes = [10, 20, 40, 80, 160];
const graphs = families.flatMap((f) => sizes.map((n) => graph(f, n)));

// ---- the checker (applied to both outputs alike) ----
function segmentsCross(p1, p2, q1, q2) {
  const d = (a, b, c) => (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  const d1 = d(q1, q2, p1), d2 = d(q1, q2, p2), d3 = d(p1, p2, q1), d4 = d(p1, p2, q2);
  return ((d1 > 1e-9 && d2 < -1e-9) || (d1 < -1e-9 && d2 > 1e-9))
      && ((d3 > 1e-9 && d4 < -1e-9) || (d3 < -1e-9 && d4 > 1e-9));
}
function check(g, layout) {
  const boxes = layout.nodes;
  let overlaps = 0;
  for (let i = 0; i < boxes.length; i++) for (let j = i + 1; j < boxes.length; j++) {
    const a = boxes[i], b = boxes[j];
    if (a.x < b.x + b.w - 1e-6 && b.x < a.x + a.w - 1e-6 && a.y < b.y + b.h - 1e-6 && b.y < a.y + a.h - 1e-6) overlaps++;
  }
  const ranks = new Set(boxes.map((b) => Math.round(b.y + b.h / 2))).size;
  let length = 0;
  const segs = [];
  layout.edges.forEach((pts, e) => {
    for (let i = 0; i + 1 < pts.length; i++) {
      length += Math.hypot(pts[i + 1].x - pts[i].x, pts[i + 1].y - pts[i].y);
      segs.push({ e, a: pts[i], b: pts[i + 1] });
    }
  });
  // Layered crossings: the straight lines from each edge's source centre to its target
  // centre, counted pairwise between edges sharing no end, so both layouts are judged by
  // where they put the nodes, whatever their routing style.
  const centre = new Map(boxes.map((b, i) => [g.nodes[i].id, { x: b.x + b.w / 2, y: b.y + b.h / 2 }]));
  let crossings = 0;
  for (let i = 0; i < g.edges.length; i++) for (let j = i + 1; j < g.edges.length; j++) {
    const [a1, b1] = g.edges[i], [a2, b2] = g.edges[j];
    if (a1 === a2 || a1 === b2 || b1 === a2 || b1 === b2) continue;
    if (segmentsCross(centre.get(a1), centre.get(b1), centre.get(a2), centre.get(b2))) crossings++;
  }
  return { overlaps, ranks, length, crossings };
}

// ---- dagre ----
function dagreLayout(g) {
  const dg = new dagre.graphlib.Graph({ multigraph: true });
  dg.setGraph({ rankdir: 'TB', ranksep: 44, nodesep: 26, edgesep: 14 });
  dg.setDefaultEdgeLabel(() => ({}));
  for (const n of g.nodes) dg.setNode(n.id, { width: boxOf(n.label).w, height: boxOf(n.label).h });
  g.edges.forEach(([a, b], i) => dg.setEdge(a, b, {}, `e${i}`));
  dagre.layout(dg);
  return {
    nodes: g.nodes.map((n) => { const v = dg.node(n.id); return { x: v.x - v.width / 2, y: v.y - v.height / 2, w: v.width, h: v.height }; }),
    edges: g.edges.map((_, i) => dg.edge({ v: g.edges[i][0], w: g.edges[i][1], name: `e${i}` }).points),
  };
}
function timeIt(fn, minMs = 300) {
  for (let i = 0; i < 3; i++) fn();
  let runs = 0;
  const start = performance.now();
  while (performance.now() - start < minMs) { fn(); runs++; }
  return ((performance.now() - start) * 1000) / runs;
}

// ---- our engine, one run ----
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'flow-layout-'));
const graphsPath = path.join(work, 'graphs.json');
const dumpPath = path.join(work, 'ours.json');
fs.writeFileSync(graphsPath, JSON.stringify(graphs));
const out = execFileSync(ourBinary, ['--benchmark_format=json', '--benchmark_min_time=0.2'], {
  encoding: 'utf8', maxBuffer: 1 << 26,
  env: { ...process.env, CORVANTIS_FLOW_GRAPHS: graphsPath, CORVANTIS_FLOW_DUMP: dumpPath },
});
const ourTimes = Object.fromEntries(JSON.parse(out).benchmarks.map((b) => [b.name, b.real_time]));
const ourLayouts = JSON.parse(fs.readFileSync(dumpPath, 'utf8'));
fs.rmSync(work, { recursive: true, force: true });

console.log('graph            ours us   dagre us  ratio | crossings ours/dagre | ranks ours/dagre | length ours/dagre | overlaps ours/dagre');
const at160 = { ratio: [], ours: 0, theirs: 0 };
let overlapTotal = 0;
for (const g of graphs) {
  const theirs = dagreLayout(g);
  const dagreUs = timeIt(() => dagreLayout(g));
  const mine = ourLayouts[g.name];
  const oursUs = ourTimes[g.name];
  const a = check(g, mine), b = check(g, theirs);
  overlapTotal += a.overlaps + b.overlaps;
  if (g.n === 160) { at160.ratio.push(dagreUs / oursUs); at160.ours += a.crossings; at160.theirs += b.crossings; }
  console.log(`${g.name.padEnd(14)} ${oursUs.toFixed(1).padStart(9)} ${dagreUs.toFixed(1).padStart(10)} ${(dagreUs / oursUs).toFixed(1).padStart(6)}x | ${String(a.crossings).padStart(9)} / ${String(b.crossings).padEnd(9)} | ${String(a.ranks).padStart(6)} / ${String(b.ranks).padEnd(8)} | ${a.length.toFixed(0).padStart(8)} / ${b.length.toFixed(0).padEnd(8)} | ${a.overlaps} / ${b.overlaps}`);
}
const mean = at160.ratio.reduce((s, x) => s + x, 0) / at160.ratio.length;
console.log(`at 160 nodes: mean speed ratio ${mean.toFixed(1)}x; crossings ours ${at160.ours} vs dagre ${at160.theirs} over ${at160.ratio.length} graphs; overlaps in all outputs: ${overlapTotal}`);
