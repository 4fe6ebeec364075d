// The demo page: a graph file drawn as SVG, routed by the WebAssembly core, re-routed while a vertex is dragged.
import { loadKelvara, KelvaraError } from './kelvara/index.js';

const SVG = 'http://www.w3.org/2000/svg';
const $ = (id) => document.getElementById(id);
const svg = $('drawing');
const status = $('status');

let kelvara = null;
let router = null;
let fileName = 'graph.json';
let original = '';  // the graph file as opened, before routing
const vertexEls = new Map();  // vertex id -> {g, rect, text, w, h}
const edgeEls = new Map();    // edge id -> {path, source, target, d}
let edgeLayer = null;
let vertexLayer = null;

const state = (s) => { document.body.dataset.state = s; };
const say = (text, isError = false) => {
  status.textContent = text;
  status.classList.toggle('error', isError);
};
const fail = (e) => {
  say(e instanceof KelvaraError ? e.message : `error: ${e.message || e}`, true);
  state('error');
};
const ms = (t) => (t < 10 ? t.toFixed(2) : t.toFixed(0));

function el(name, attrs, parent) {
  const e = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
  if (parent) parent.appendChild(e);
  return e;
}

// The part of a route outside its end vertices' boxes, so that the arrowhead sits on the target's side.
function trimmed(pts, from, to) {
  const inside = (b, x, y) => x > b.x0 && x < b.x1 && y > b.y0 && y < b.y1;
  // Where the segment from (ax, ay) outside the box to (bx, by) inside it crosses the border.
  const entry = (b, ax, ay, bx, by) => {
    const dx = bx - ax, dy = by - ay;
    let t = 0;
    const sides = [[-dx, ax - b.x0], [dx, b.x1 - ax], [-dy, ay - b.y0], [dy, b.y1 - ay]];
    for (const [p, q] of sides) if (p < 0) t = Math.max(t, q / p);
    t = Math.min(1, t);
    return [ax + t * dx, ay + t * dy];
  };
  const n = pts.length / 2;
  if (n < 2) return [];
  const out = [];
  for (let i = 0; i < n; ++i) out.push([pts[2 * i], pts[2 * i + 1]]);
  // The end: drop points inside the target's box and stop at its border.
  let j = out.length - 1;
  while (j > 0 && inside(to, out[j - 1][0], out[j - 1][1])) --j;
  if (j > 0 && inside(to, out[j][0], out[j][1])) out.splice(j, out.length - j, entry(to, out[j - 1][0], out[j - 1][1], out[j][0], out[j][1]));
  // The start likewise, from the source's box outwards.
  let i = 0;
  while (i < out.length - 1 && inside(from, out[i + 1][0], out[i + 1][1])) ++i;
  if (i < out.length - 1 && inside(from, out[i][0], out[i][1])) out.splice(0, i + 1, entry(from, out[i + 1][0], out[i + 1][1], out[i][0], out[i][1]));
  return out;
}

function boxOf(id) {
  const v = vertexEls.get(id);
  return { x0: v.x - v.w / 2, y0: v.y - v.h / 2, x1: v.x - v.w / 2 + v.w, y1: v.y - v.h / 2 + v.h };
}

// Sets the path of every edge whose route changed; returns how many did.
function drawRoutes() {
  const { ids, offsets, points } = router.polylines();
  let changed = 0;
  for (let k = 0; k < ids.length; ++k) {
    const e = edgeEls.get(ids[k]);
    const pts = points.subarray(2 * offsets[k], 2 * offsets[k + 1]);
    const key = pts.join(',') + '|' + vertexEls.get(e.source).key + '|' + vertexEls.get(e.target).key;
    if (key === e.key) continue;
    e.key = key;
    const line = trimmed(pts, boxOf(e.source), boxOf(e.target));
    e.path.setAttribute('d', line.length ? 'M' + line.map((p) => `${+p[0].toFixed(1)} ${+p[1].toFixed(1)}`).join('L') : '');
    e.path.setAttribute('data-route', pts.join(' '));
    ++changed;
  }
  return changed;
}

function placeVertex(v) {
  v.key = `${v.x},${v.y}`;
  v.rect.setAttribute('x', v.x - v.w / 2);
  v.rect.setAttribute('y', v.y - v.h / 2);
  v.text.setAttribute('x', v.x);
  v.text.setAttribute('y', v.y);
}

// Builds the drawing of the router's graph (vertices on top of the edges).
function build() {
  svg.replaceChildren();
  vertexEls.clear();
  edgeEls.clear();
  const vs = router.vertices();
  const es = router.edges();
  let minSide = Infinity;
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (let i = 0; i < vs.ids.length; ++i) {
    const w = Math.abs(vs.width[i]), h = Math.abs(vs.height[i]);
    minSide = Math.min(minSide, w, h);
    x0 = Math.min(x0, vs.x[i] - w / 2); x1 = Math.max(x1, vs.x[i] + w / 2);
    y0 = Math.min(y0, vs.y[i] - h / 2); y1 = Math.max(y1, vs.y[i] + h / 2);
  }
  if (!vs.ids.length) { x0 = y0 = 0; x1 = y1 = 1000; minSide = 300; }
  const pad = Math.max(x1 - x0, y1 - y0) * 0.05 + minSide;
  svg.setAttribute('viewBox', `${x0 - pad} ${y0 - pad} ${x1 - x0 + 2 * pad} ${y1 - y0 + 2 * pad}`);
  const stroke = Math.max(2, Math.min(minSide, 300) / 25);
  const defs = el('defs', {}, svg);
  const marker = el('marker', { id: 'arrow', viewBox: '0 0 10 10', refX: 10, refY: 5, markerWidth: 6,
    markerHeight: 6, markerUnits: 'strokeWidth', orient: 'auto' }, defs);
  el('path', { d: 'M0 0L10 5L0 10z', fill: '#2b3440' }, marker);
  el('rect', { x: x0 - pad, y: y0 - pad, width: x1 - x0 + 2 * pad, height: y1 - y0 + 2 * pad, fill: '#ffffff' }, svg);
  edgeLayer = el('g', { fill: 'none', stroke: '#2b3440', 'stroke-width': stroke, 'stroke-linejoin': 'round' }, svg);
  vertexLayer = el('g', {}, svg);
  const fontSize = Math.max(20, Math.min(minSide * 0.45, 140));
  for (let i = 0; i < vs.ids.length; ++i) {
    const id = vs.ids[i];
    const w = Math.abs(vs.width[i]), h = Math.abs(vs.height[i]);
    const g = el('g', { class: 'vertex', 'data-vertex': id }, vertexLayer);
    const rect = el('rect', { width: w, height: h, rx: Math.min(w, h) / 6, fill: '#fff3a0', stroke: '#8a7a20',
      'stroke-width': stroke }, g);
    const info = router.vertex(id);
    const text = el('text', { 'text-anchor': 'middle', 'dominant-baseline': 'central', 'font-size': fontSize,
      'font-family': 'sans-serif', fill: '#222' }, g);
    text.textContent = info.label || info.name || String(id);
    const v = { g, rect, text, w, h, x: vs.x[i], y: vs.y[i] };
    vertexEls.set(id, v);
    placeVertex(v);
  }
  for (let k = 0; k < es.ids.length; ++k) {
    const path = el('path', { class: 'edge', 'data-edge': es.ids[k], 'data-source': es.source[k],
      'data-target': es.target[k], 'marker-end': 'url(#arrow)' }, edgeLayer);
    edgeEls.set(es.ids[k], { path, source: es.source[k], target: es.target[k], key: '' });
  }
  $('hint').hidden = true;
}

function showWarnings() {
  const w = router.warnings;
  $('warnings').hidden = w.length === 0;
  $('warnings').textContent = w.join('\n');
}

// The run's time and quality at once; the other figures (which take a while on large graphs) after
// the drawing has been painted.
let figures = 0;
function describe(what, t) {
  const h = router.heuristic;
  const head = `${vertexEls.size} vertices, ${edgeEls.size} edges · Heuristic ${h}${h === 3 ? ` (${router.style})` : ''} · ` +
    `${what} ${ms(t)} ms · quality ${router.quality.toFixed(4)}` +
    (router.warnings.length ? ` · ${router.warnings.length} warnings` : '');
  say(head);
  clearTimeout(figures);
  const r = router;
  figures = setTimeout(() => {
    if (r !== router || drag) return;
    const m = router.metrics();
    say(`${head} · through vertices ${m.violations} · crossings ${m.crossings} · bends ${m.meanBends.toFixed(2)} per edge`);
  }, 100);
}

// Routes every edge once the page has painted "Routing…" (a large graph takes a moment).
function routeAll() {
  state('routing');
  say('Routing…');
  requestAnimationFrame(() => setTimeout(() => {
    try {
      const t0 = performance.now();
      router.route();
      const t = performance.now() - t0;
      drawRoutes();
      showWarnings();
      describe('route', t);
      state('routed');
    } catch (e) { fail(e); }
  }, 0));
}

// Takes over a Router (from a file or a sample), draws and routes it.
function show(r, name, text) {
  if (router) router.delete();
  router = r;
  fileName = name;
  original = text || r.writeGraph();
  $('heuristic').value = String(router.heuristic);
  $('style').value = router.style;
  for (const b of ['route', 'save', 'export']) $(b).disabled = false;
  build();
  drawRoutes();
  routeAll();
}

async function openFile(file) {
  try {
    state('loading');
    const text = await file.text();
    show(kelvara.readGraph(text, file.name), file.name, text);
  } catch (e) { fail(e); }
}

// Dragging: pointer steps are gathered and routed once per frame, the last position winning.
let drag = null;
function modelPoint(ev) {
  const p = svg.createSVGPoint();
  p.x = ev.clientX; p.y = ev.clientY;
  return p.matrixTransform(svg.getScreenCTM().inverse());
}
function dragStep() {
  drag.frame = 0;
  if (!drag.pending) return;
  const [x, y] = drag.pending;
  drag.pending = null;
  const v = vertexEls.get(drag.id);
  const t0 = performance.now();
  router.dragVertex(drag.id, x, y);
  const t = performance.now() - t0;
  v.x = x; v.y = y;
  placeVertex(v);
  const changed = drawRoutes();
  const drawn = performance.now() - t0 - t;
  ++drag.steps;
  document.body.dataset.dragSteps = String(drag.steps);
  say(`dragging vertex ${router.vertex(drag.id).name || drag.id}: routed in ${ms(t)} ms, ` +
    `${changed} routes redrawn in ${ms(drawn)} ms`);
}
svg.addEventListener('pointerdown', (ev) => {
  const g = ev.target.closest && ev.target.closest('.vertex');
  if (!g || !router || ev.button !== 0) return;
  const id = Number(g.dataset.vertex);
  const v = vertexEls.get(id);
  const p = modelPoint(ev);
  drag = { id, dx: v.x - p.x, dy: v.y - p.y, pending: null, frame: 0, steps: 0 };
  svg.setPointerCapture(ev.pointerId);
  svg.classList.add('dragging');
  state('dragging');
  ev.preventDefault();
});
svg.addEventListener('pointermove', (ev) => {
  if (!drag) return;
  const p = modelPoint(ev);
  drag.pending = [Math.round(p.x + drag.dx), Math.round(p.y + drag.dy)];
  if (!drag.frame) drag.frame = requestAnimationFrame(() => { try { dragStep(); } catch (e) { fail(e); } });
});
const endDrag = (ev) => {
  if (!drag) return;
  try {
    if (drag.frame) cancelAnimationFrame(drag.frame);
    dragStep();
    const t0 = performance.now();
    router.settle();
    showWarnings();
    describe(`drag of ${drag.steps} steps, settled in`, performance.now() - t0);
    state('routed');
  } catch (e) { fail(e); }
  drag = null;
  svg.classList.remove('dragging');
  if (svg.hasPointerCapture(ev.pointerId)) svg.releasePointerCapture(ev.pointerId);
};
svg.addEventListener('pointerup', endDrag);
svg.addEventListener('pointercancel', endDrag);

function download(name, type, text) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([text], { type }));
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}
const baseName = () => fileName.replace(/\.[^.]*$/, '') || 'graph';

// The drawing as a standalone SVG file, at 1 pixel per 10 model units.
function svgText() {
  const copy = svg.cloneNode(true);
  const [, , w, h] = svg.getAttribute('viewBox').split(' ').map(Number);
  copy.setAttribute('width', Math.ceil(w / 10));
  copy.setAttribute('height', Math.ceil(h / 10));
  copy.removeAttribute('id');
  copy.removeAttribute('class');
  for (const p of copy.querySelectorAll('[data-route]')) p.removeAttribute('data-route');
  return '<?xml version="1.0" encoding="UTF-8"?>\n' + new XMLSerializer().serializeToString(copy) + '\n';
}

$('file').addEventListener('change', (ev) => { if (ev.target.files[0]) openFile(ev.target.files[0]); ev.target.value = ''; });
const stage = $('stage');
stage.addEventListener('dragover', (ev) => { ev.preventDefault(); stage.classList.add('dropping'); });
stage.addEventListener('dragleave', () => stage.classList.remove('dropping'));
stage.addEventListener('drop', (ev) => {
  ev.preventDefault();
  stage.classList.remove('dropping');
  if (ev.dataTransfer.files[0]) openFile(ev.dataTransfer.files[0]);
});
$('heuristic').addEventListener('change', (ev) => {
  if (!router) return;
  try { router.heuristic = Number(ev.target.value); routeAll(); } catch (e) { fail(e); }
});
$('style').addEventListener('change', (ev) => {
  if (!router) return;
  try { router.style = ev.target.value; if (router.heuristic === 3) routeAll(); } catch (e) { fail(e); }
});
$('route').addEventListener('click', () => { try { routeAll(); } catch (e) { fail(e); } });
$('sample').addEventListener('change', (ev) => {
  if (!ev.target.value) return;
  const [family, n] = ev.target.value.split(':');
  try { state('loading'); show(kelvara.generate(family, Number(n), 1), `${family}-${n}.json`); } catch (e) { fail(e); }
});
$('save').addEventListener('click', () => download(fileName.endsWith('.json') ? fileName : baseName() + '.json',
  'application/json', router.writeGraph()));
$('export').addEventListener('click', () => download(baseName() + '.svg', 'image/svg+xml', svgText()));

// For scripts driving the page (the browser test): the router and the SVG text.
window.kelvaraDemo = { get router() { return router; }, get kelvara() { return kelvara; }, get original() { return original; }, svgText };

try {
  kelvara = await loadKelvara();
  say('Ready: open a graph file or pick a sample.');
  state('ready');
} catch (e) { fail(e); }
