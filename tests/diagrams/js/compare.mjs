// Outside check: every text of the corpus is parsed by our parser (its models arrive as a
// JSON dump written by the test) and by the peer; both are brought to one comparable view
// and compared. Where the two differ on purpose the differences file names the kinds; any
// other difference, and any listed difference that no longer occurs, fails the check.
//
// usage: node compare.mjs <corpus dir> <our dump.json> <differences.json>
import fs from 'node:fs';
import path from 'node:path';
import { parsePeer } from './peer.mjs';

const [corpusDir, oursPath, differencesPath] = process.argv.slice(2);
const ours = JSON.parse(fs.readFileSync(oursPath, 'utf8'));
const expected = JSON.parse(fs.readFileSync(differencesPath, 'utf8'));

// The display clean-up every label gets before it is drawn (line breaks, the few entity
// codes, trimmed lines). The peer applies it when rendering, we when parsing; it is applied
// to the peer's raw text so that parsing is what gets compared.
function clean(text) {
  if (text === undefined || text === null) return '';
  // The peer keeps "#name;" and "#35;" codes in a private encoding until it renders.
  let s = String(text).replace(/\ufb02\u00b0\u00b0/g, '#').replace(/\ufb02\u00b0/g, '#').replace(/\u00b6\u00df/g, ';');
  for (const br of ['<br/>', '<br />', '<br>', '<BR/>', '<BR />', '<BR>']) s = s.split(br).join('\n');
  for (const [code, plain] of [['#quot;', '"'], ['#35;', '#'], ['#semi;', ';'], ['&quot;', '"'],
    ['&amp;', '&'], ['&lt;', '<'], ['&gt;', '>']]) s = s.split(code).join(plain);
  s = s.split(/\r\n|[\n\r\u000b\u000c\u0085\u2028\u2029]/).map((l) => l.replace(/^[\s]+|[\s]+$/gu, '')).join('\n');
  return s.trim();
}

const stripQuotes = (s) => (s.length >= 2 && s.startsWith('"') && s.endsWith('"') ? s.slice(1, -1) : s);

// ---------- flowcharts ----------
const peerShapes = {
  square: 'process', round: 'rounded', stadium: 'stadium', subroutine: 'subroutine',
  cylinder: 'cylinder', circle: 'circle', doublecircle: 'doubleCircle', diamond: 'decision',
  hexagon: 'hexagon', lean_right: 'parallelogram', lean_left: 'parallelogramAlt',
  trapezoid: 'trapezoid', inv_trapezoid: 'trapezoidAlt', odd: 'flag',
};
const peerDirections = { TB: 'down', TD: 'down', BT: 'up', LR: 'right', RL: 'left' };
const peerCaps = {
  arrow_point: ['arrow', 'none'], arrow_cross: ['cross', 'none'], arrow_circle: ['circle', 'none'],
  arrow_open: ['none', 'none'], double_arrow_point: ['arrow', 'arrow'],
  double_arrow_cross: ['cross', 'cross'], double_arrow_circle: ['circle', 'circle'],
};
const peerStrokes = { normal: 'solid', thick: 'thick', dotted: 'dotted', invisible: 'invisible' };

function peerFlow(d) {
  const db = d.db;
  const graphs = db.getSubGraphs();
  const graphIds = new Set(graphs.map((g) => g.id));
  return {
    direction: peerDirections[db.getDirection() ?? 'TB'] ?? db.getDirection(),
    nodes: [...db.getVertices().values()].map((v) => ({
      id: v.id, label: clean(stripQuotes(String(v.text ?? v.id))), shape: peerShapes[v.type] ?? v.type ?? 'process',
    })),
    edges: db.getEdges().map((e) => {
      const [head, tail] = peerCaps[e.type] ?? [e.type, e.type];
      const label = clean(e.text);
      return { from: e.start, to: e.end, label: label === '' ? null : label,
        style: peerStrokes[e.stroke] ?? e.stroke, head, tail, minSpan: e.length ?? 1 };
    }),
    subgraphs: graphs.map((g) => ({
      id: g.id, title: clean(g.title),
      members: g.nodes.filter((n) => !graphIds.has(n)),
      children: g.nodes.filter((n) => graphIds.has(n)),
    })),
  };
}

function ourFlow(m) {
  return {
    direction: m.direction, nodes: m.nodes, edges: m.edges,
    subgraphs: m.subgraphs.map((s) => ({ id: s.id, title: s.title, members: s.members, children: s.children })),
  };
}

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
const sorted = (xs) => [...xs].sort();

function compareFlow(a, b, kinds) {
  if (a.direction !== b.direction) kinds.add('direction');
  if (!same(a.nodes.map((n) => n.id), b.nodes.map((n) => n.id))) {
    kinds.add(same(sorted(a.nodes.map((n) => n.id)), sorted(b.nodes.map((n) => n.id))) ? 'node-order' : 'nodes');
  }
  const bNodes = new Map(b.nodes.map((n) => [n.id, n]));
  for (const n of a.nodes) {
    const o = bNodes.get(n.id);
    if (!o) continue;
    if (n.label !== o.label) kinds.add('node-label');
    if (n.shape !== o.shape) kinds.add('node-shape');
  }
  if (a.edges.length !== b.edges.length
      || a.edges.some((e, i) => e.from !== b.edges[i].from || e.to !== b.edges[i].to)) {
    kinds.add('edges');
  } else {
    a.edges.forEach((e, i) => {
      const o = b.edges[i];
      if (e.label !== o.label) kinds.add('edge-label');
      if (e.style !== o.style) kinds.add('edge-style');
      if (e.head !== o.head || e.tail !== o.tail) kinds.add('edge-caps');
      if (e.minSpan !== o.minSpan) kinds.add('edge-span');
    });
  }
  // Subgraphs are matched by id, then by title; the peer lists them in closing order.
  const unmatched = [...b.subgraphs];
  for (const s of a.subgraphs) {
    let i = unmatched.findIndex((o) => o.id === s.id);
    if (i < 0) {
      i = unmatched.findIndex((o) => o.title === s.title);
      if (i < 0) { kinds.add('subgraphs'); continue; }
      kinds.add('subgraph-id');
    }
    const o = unmatched.splice(i, 1)[0];
    if (s.title !== o.title) kinds.add('subgraph-title');
    if (!same(sorted(s.members), sorted(o.members))) kinds.add('subgraph-members');
    if (!same(sorted(s.children), sorted(o.children))) kinds.add('subgraph-children');
  }
  for (const o of unmatched) kinds.add(o.members.length + o.children.length === 0 ? 'empty-subgraph' : 'subgraphs');
}

// ---------- sequence diagrams ----------
const messageTypes = {
  0: ['solid', 'filled'], 1: ['dotted', 'filled'], 3: ['solid', 'cross'], 4: ['dotted', 'cross'],
  5: ['solid', 'none'], 6: ['dotted', 'none'], 24: ['solid', 'open'], 25: ['dotted', 'open'],
};
const blockTypes = {
  10: ['start', 'loop'], 11: ['end', 'loop'], 12: ['start', 'alt'], 13: ['section', 'alt'], 14: ['end', 'alt'],
  15: ['start', 'opt'], 16: ['end', 'opt'], 19: ['start', 'par'], 20: ['section', 'par'], 21: ['end', 'par'],
  32: ['start', 'par'], 22: ['start', 'rect'], 23: ['end', 'rect'], 27: ['start', 'critical'],
  28: ['section', 'critical'], 29: ['end', 'critical'], 30: ['start', 'breakOut'], 31: ['end', 'breakOut'],
};
const placements = { 0: 'left', 1: 'right', 2: 'over' };

function peerSequence(d) {
  const db = d.db;
  const events = [];
  const open = [];
  for (const m of db.getMessages()) {
    if (messageTypes[m.type]) {
      const [style, head] = messageTypes[m.type];
      events.push({ e: 'message', from: m.from, to: m.to, text: clean(m.message), style, head });
    } else if (m.type === 2) {
      events.push({ e: 'note', placement: placements[m.placement], from: m.from, to: m.to ?? m.from, text: clean(m.message) });
    } else if (m.type === 17) {
      events.push({ e: 'activate', id: m.from });
    } else if (m.type === 18) {
      events.push({ e: 'deactivate', id: m.from });
    } else if (blockTypes[m.type]) {
      const [e, kind] = blockTypes[m.type];
      if (e === 'start') open.push(kind);
      const k = e === 'start' ? kind : open.at(-1);
      if (e === 'end') open.pop();
      events.push(e === 'end' ? { e, kind: k } : { e, kind: k, label: k === 'rect' ? '' : String(m.message ?? '').trim() });
    } else if (m.type === 26) {
      // autonumber: a drawing switch, not a step
    } else {
      events.push({ e: 'other', type: m.type, from: m.from, to: m.to });
    }
  }
  return {
    title: db.getDiagramTitle?.() ?? '',
    participants: [...db.getActors().entries()].map(([id, a]) => ({
      id, label: clean(a.description ?? id), actor: a.type === 'actor',
    })),
    events,
  };
}

function flattenSteps(steps, events) {
  for (const s of steps) {
    if (s.type === 'message') {
      events.push({ e: 'message', from: s.from, to: s.to, text: s.text, style: s.style, head: s.head });
      if (s.activatesTarget) events.push({ e: 'activate', id: s.to });
      if (s.deactivatesSource) events.push({ e: 'deactivate', id: s.from });
    } else if (s.type === 'note') {
      events.push({ e: 'note', placement: s.placement, from: s.participants[0], to: s.participants.at(-1), text: s.text });
    } else if (s.type === 'block') {
      s.sections.forEach((section, i) => {
        events.push({ e: i === 0 ? 'start' : 'section', kind: s.kind, label: s.kind === 'rect' ? '' : section.label });
        flattenSteps(section.steps, events);
      });
      events.push({ e: 'end', kind: s.kind });
    } else {
      events.push({ e: s.type, id: s.id });
    }
  }
  return events;
}

function ourSequence(m) {
  return { title: m.title ?? '', participants: m.participants, events: flattenSteps(m.steps, []) };
}

function compareSequence(a, b, kinds) {
  if (a.title !== b.title) kinds.add('title');
  if (!same(a.participants.map((p) => p.id), b.participants.map((p) => p.id))) kinds.add('participants');
  const bp = new Map(b.participants.map((p) => [p.id, p]));
  for (const p of a.participants) {
    const o = bp.get(p.id);
    if (!o) continue;
    if (p.label !== o.label) kinds.add('participant-label');
    if (p.actor !== o.actor) kinds.add('participant-actor');
  }
  if (a.events.length !== b.events.length) { kinds.add('steps'); return; }
  a.events.forEach((e, i) => {
    const o = b.events[i];
    if (e.e !== o.e) { kinds.add('steps'); return; }
    if (e.e === 'message') {
      if (e.from !== o.from || e.to !== o.to) kinds.add('message-ends');
      if (e.text !== o.text) kinds.add('message-text');
      if (e.style !== o.style || e.head !== o.head) kinds.add('message-arrow');
    } else if (!same(e, o)) {
      kinds.add(`${e.e}-step`);
    }
  });
}

// ---------- state diagrams ----------
const peerStateShapes = { rect: 'rounded', rectWithTitle: 'rounded', choice: 'decision', fork: 'flag', join: 'flag' };

function stateView({ nodes, groups, edges }) {
  return {
    states: nodes.sort((x, y) => (x.id < y.id ? -1 : 1)),
    composites: groups.sort((x, y) => (x.id < y.id ? -1 : 1)),
    edges: edges.map((e) => `${e.from} -> ${e.to} : ${e.label ?? ''}`).sort(),
  };
}

function peerState(d) {
  const data = d.db.getData();
  // Notes are drawn as nodes of their own by the peer; ours leaves them out of the chart.
  const isNote = (n) => n.shape === 'note' || String(n.id).endsWith('----parent');
  const notes = new Set(data.nodes.filter(isNote).map((n) => n.id));
  const all = data.nodes.filter((n) => !isNote(n));
  data.edges = data.edges.filter((e) => !notes.has(e.start) && !notes.has(e.end));
  const byId = new Map(all.map((n) => [n.id, n]));
  const kids = (g) => all.filter((n) => n.parentId === g);
  const name = (n) => {
    if (n.shape === 'stateStart') return `[*]start@${n.parentId ?? 'root'}`;
    if (n.shape === 'stateEnd') return `[*]end@${n.parentId ?? 'root'}`;
    return n.id;
  };
  // A transition to or from a composite is attached to a node inside it, the way ours does.
  const inside = (g, entering, depth) => {
    if (depth > 15) return null;
    const members = kids(g).filter((n) => !n.isGroup);
    const pseudo = members.find((n) => n.shape === (entering ? 'stateStart' : 'stateEnd'));
    if (pseudo) return name(pseudo);
    const plain = members.filter((n) => n.shape !== 'stateStart' && n.shape !== 'stateEnd');
    if (plain.length) return name(entering ? plain[0] : plain.at(-1));
    const groups = kids(g).filter((n) => n.isGroup);
    for (const c of entering ? groups : [...groups].reverse()) {
      const r = inside(c.id, entering, depth + 1);
      if (r) return r;
    }
    return null;
  };
  const end = (id, entering) => {
    const n = byId.get(id);
    if (!n) return id;
    return n.isGroup ? inside(id, entering, 0) : name(n);
  };
  return stateView({
    nodes: all.filter((n) => !n.isGroup && n.shape !== 'stateStart' && n.shape !== 'stateEnd')
      .map((n) => ({ id: n.id, label: clean(Array.isArray(n.description) && n.description.length ? n.description.at(-1) : n.label), shape: peerStateShapes[n.shape] ?? n.shape, parent: n.parentId ?? null })),
    groups: all.filter((n) => n.isGroup).map((n) => ({ id: n.id, title: clean(n.label), parent: n.parentId ?? null })),
    edges: data.edges.map((e) => ({ from: end(e.start, false), to: end(e.end, true), label: clean(e.label) || null })),
  });
}

// Our "[*]" nodes are numbered in the order the text writes them; whether each one starts
// or ends is read back from the text, since after composites are resolved a start node may
// also be the target of an edge and an end node a source.
function terminusRoles(text) {
  const roles = [];
  for (const raw of text.split(/\r\n|\n|\r/)) {
    const line = raw.split('%%')[0];
    const at = line.indexOf('-->');
    if (at < 0) continue;
    if (line.slice(0, at).trim() === '[*]') roles.push('start');
    if (line.slice(at + 3).split(':')[0].replace(/;+\s*$/, '').trim() === '[*]') roles.push('end');
  }
  return roles;
}

function ourState(m, text) {
  const parent = new Map();
  for (const s of m.subgraphs) for (const id of s.members) parent.set(id, s.id);
  const roles = terminusRoles(text);
  const names = new Map(m.nodes.map((n) => [n.id, n.shape === 'terminus'
    ? `[*]${roles[Number(n.id.replace('__terminus', '')) - 1]}@${parent.get(n.id) ?? 'root'}` : n.id]));
  return stateView({
    nodes: m.nodes.filter((n) => n.shape !== 'terminus' && !n.id.startsWith('__inside'))
      .map((n) => ({ id: n.id, label: n.label, shape: n.shape, parent: parent.get(n.id) ?? null })),
    groups: m.subgraphs.map((s) => ({ id: s.id, title: s.title, parent: s.parent ?? null })),
    edges: m.edges.map((e) => ({ from: names.get(e.from), to: names.get(e.to), label: e.label })),
  });
}

function compareState(a, b, kinds) {
  if (!same(a.states.map((s) => s.id), b.states.map((s) => s.id))) kinds.add('states');
  else a.states.forEach((s, i) => {
    if (s.label !== b.states[i].label) kinds.add('state-label');
    if (s.shape !== b.states[i].shape) kinds.add('state-shape');
    if (s.parent !== b.states[i].parent) kinds.add('state-parent');
  });
  if (!same(a.composites, b.composites)) kinds.add('composites');
  if (!same(a.edges, b.edges)) kinds.add('transitions');
}

// ---------- run ----------
const files = fs.readdirSync(corpusDir).filter((f) => f.endsWith('.mmd')).sort();
let failures = 0;
let agreed = 0;
let listed = 0;
for (const file of files) {
  const text = fs.readFileSync(path.join(corpusDir, file), 'utf8');
  const mine = ours[file];
  if (!mine) { console.log(`MISSING ${file}: not in our dump`); failures++; continue; }
  const peer = await parsePeer(text);
  const kinds = new Set();
  if (!!mine.model !== !!peer) {
    kinds.add(mine.model ? 'only-ours-accepts' : 'only-peer-accepts');
  } else if (mine.model) {
    if (mine.language === 'sequence') compareSequence(ourSequence(mine.model), peerSequence(peer), kinds);
    else if (mine.language === 'state') compareState(ourState(mine.model, text), peerState(peer), kinds);
    else compareFlow(ourFlow(mine.model), peerFlow(peer), kinds);
  }
  if (process.env.DIAGRAM_DETAIL === file && mine.model && peer) {
    const views = mine.language === 'sequence' ? [ourSequence(mine.model), peerSequence(peer)]
      : mine.language === 'state' ? [ourState(mine.model, text), peerState(peer)] : [ourFlow(mine.model), peerFlow(peer)];
    console.log(JSON.stringify(views[0], null, 1), '\n---- peer ----\n', JSON.stringify(views[1], null, 1));
  }
  const got = [...kinds].sort();
  const want = [...(expected[file]?.kinds ?? [])].sort();
  if (same(got, want)) {
    if (got.length) { listed++; console.log(`listed   ${file}: ${got.join(', ')} (${expected[file].why})`); }
    else { agreed++; console.log(`agree    ${file}${mine.model ? '' : ' (both refuse)'}`); }
  } else {
    failures++;
    console.log(`MISMATCH ${file}: found [${got.join(', ')}], listed [${want.join(', ')}]`);
  }
}
for (const file of Object.keys(expected)) {
  if (!files.includes(file)) { failures++; console.log(`STALE    ${file}: listed but not in the corpus`); }
}
console.log(`${agreed + listed} passed, ${failures} failed`);
console.log(`(${agreed} agree in full, ${listed} differ only in listed kinds)`);
process.exit(failures ? 1 : 0);
