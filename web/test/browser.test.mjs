// The demo page in headless Chromium: open a graph file, check the drawing, drag a vertex with the mouse.
// Environment: KELVARA_DEMO (the built demo folder), KELVARA_GEN (the native kelvara-gen, which makes the
// graph file: vertices apart), KELVARA_SCREENSHOT (where the picture goes), CHROMIUM (default /usr/bin/chromium).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { serve } from './serve.mjs';

const demo = process.env.KELVARA_DEMO;
const gen = process.env.KELVARA_GEN;
const screenshot = process.env.KELVARA_SCREENSHOT;
if (!demo || !gen || !screenshot) throw new Error('set KELVARA_DEMO, KELVARA_GEN and KELVARA_SCREENSHOT');
const work = mkdtempSync(path.join(tmpdir(), 'kelvara-page-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));
const graphFile = path.join(work, 'dense-far-150.json');
execFileSync(gen, ['dense-far', '150', '3', graphFile]);

const puppeteer = (await import('puppeteer-core').catch(() => {
  throw new Error('puppeteer-core is not installed: scripts/install-deps.sh installs it (npm ci in web/test)');
})).default;

let server, browser, page, url;
const pageErrors = [];

before(async () => {
  server = await serve(demo);
  url = `http://127.0.0.1:${server.address().port}/index.html`;
  try {
    browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      headless: true,
      args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--window-size=1200,900'],
      defaultViewport: { width: 1200, height: 900 },
    });
  } catch (e) {
    // The one case the test gives way: no browser can start on this machine.
    console.log(`SKIP: Chromium cannot start here (${String(e.message).split('\n')[0]})`);
    process.exit(77);
  }
  page = await browser.newPage();
  page.setDefaultTimeout(180000);  // a guard against hanging, not a time limit: a loaded machine is slow
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') pageErrors.push(m.text()); });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

const waitState = (s) => page.waitForFunction((s) => document.body.dataset.state === s, {}, s);

// Every drawn route, its ends and the vertex boxes, read from the SVG; the routes' segments that
// enter the interior of a vertex other than their ends.
function foreignEntries() {
  const boxes = new Map();
  for (const g of document.querySelectorAll('#drawing .vertex')) {
    const r = g.querySelector('rect');
    const x = +r.getAttribute('x'), y = +r.getAttribute('y');
    boxes.set(+g.dataset.vertex, { x0: x, y0: y, x1: x + +r.getAttribute('width'), y1: y + +r.getAttribute('height') });
  }
  // Whether the segment a-b meets the open box (Liang-Barsky on the interior).
  const enters = (b, ax, ay, bx, by) => {
    let t0 = 0, t1 = 1;
    const dx = bx - ax, dy = by - ay;
    for (const [p, q] of [[-dx, ax - b.x0], [dx, b.x1 - ax], [-dy, ay - b.y0], [dy, b.y1 - ay]]) {
      if (p === 0) { if (q <= 0) return false; continue; }
      const r = q / p;
      if (p < 0) t0 = Math.max(t0, r); else t1 = Math.min(t1, r);
    }
    return t0 < t1;
  };
  const bad = [];
  const paths = [...document.querySelectorAll('#drawing path.edge')];
  for (const p of paths) {
    const pts = p.dataset.route.split(' ').map(Number);
    const own = [+p.dataset.source, +p.dataset.target];
    for (let i = 0; i + 3 < pts.length; i += 2)
      for (const [id, b] of boxes)
        if (!own.includes(id) && enters(b, pts[i], pts[i + 1], pts[i + 2], pts[i + 3]))
          bad.push(`edge ${p.dataset.edge} enters vertex ${id}`);
  }
  return { bad, drawn: paths.filter((p) => (p.getAttribute('d') || '').startsWith('M')).length, paths: paths.length };
}

test('the page opens a graph file and draws every edge clear of foreign vertices', async () => {
  await page.goto(url);
  await waitState('ready');
  const input = await page.$('#file');
  await input.uploadFile(graphFile);
  await waitState('routed');
  const edges = JSON.parse(readFileSync(graphFile, 'utf8')).edges.length;
  const r = await page.evaluate(foreignEntries);
  assert.equal(r.paths, edges);
  assert.equal(r.drawn, edges);
  assert.deepEqual(r.bad, []);
  assert.match(await page.$eval('#status', (s) => s.textContent), /route [\d.]+ ms · quality \d/);
  const exported = await page.evaluate(() => window.kelvaraDemo.svgText());
  assert.equal((exported.match(/<path class="edge"/g) || []).length, edges);
  assert.deepEqual(pageErrors, []);
});

test('dragging a vertex with the mouse re-routes its edges and redraws them', async () => {
  // The vertex with the most edges, and a free place for it a little way off.
  const plan = await page.evaluate(() => {
    const router = window.kelvaraDemo.router;
    const es = router.edges(), vs = router.vertices();
    const degree = new Map();
    for (let k = 0; k < es.ids.length; ++k)
      for (const v of [es.source[k], es.target[k]]) degree.set(v, (degree.get(v) || 0) + 1);
    const id = [...degree.entries()].sort((a, b) => b[1] - a[1] || a[0] - b[0])[0][0];
    const i = vs.ids.indexOf(id);
    const w = vs.width[i], h = vs.height[i];
    const free = (x, y) => {
      for (let j = 0; j < vs.ids.length; ++j)
        if (j !== i && Math.abs(vs.x[j] - x) * 2 < vs.width[j] + w + 200 && Math.abs(vs.y[j] - y) * 2 < vs.height[j] + h + 200) return false;
      return true;
    };
    const g = document.querySelector(`#drawing .vertex[data-vertex="${id}"] rect`).getBoundingClientRect();
    const perUnit = g.width / w;  // screen pixels per model unit
    for (let d = 2; d < 12; ++d)
      for (const [sx, sy] of [[1, 0], [0, 1], [-1, 0], [0, -1], [1, 1], [-1, -1], [1, -1], [-1, 1]]) {
        const dx = Math.round(sx * d * w / 2), dy = Math.round(sy * d * h / 2);
        if (free(vs.x[i] + dx, vs.y[i] + dy))
          return { id, cx: g.x + g.width / 2, cy: g.y + g.height / 2, dxPx: dx * perUnit, dyPx: dy * perUnit, edges: degree.get(id),
                   to: [vs.x[i] + dx, vs.y[i] + dy], slack: 2 / perUnit };
      }
    return null;
  });
  assert.ok(plan, 'a free place to drag to');
  await page.mouse.move(plan.cx, plan.cy);
  await page.mouse.down();
  await page.mouse.move(plan.cx + plan.dxPx / 2, plan.cy + plan.dyPx / 2, { steps: 8 });
  await page.waitForFunction(() => +document.body.dataset.dragSteps >= 1);
  await page.mouse.move(plan.cx + plan.dxPx, plan.cy + plan.dyPx, { steps: 8 });
  await page.mouse.up();
  await waitState('routed');
  const r = await page.evaluate(foreignEntries);
  assert.deepEqual(r.bad, []);
  assert.equal(r.drawn, r.paths);
  const after = await page.evaluate((id) => {
    const router = window.kelvaraDemo.router;
    const v = router.vertex(id);
    // What is drawn is what the router holds after the drag, every route redrawn that changed.
    const mine = router.polylines();
    const drawn = [];
    for (let k = 0; k < mine.ids.length; ++k)
      drawn.push(document.querySelector(`#drawing path.edge[data-edge="${mine.ids[k]}"]`).dataset.route);
    const held = [];
    for (let k = 0; k < mine.ids.length; ++k) held.push(mine.points.subarray(2 * mine.offsets[k], 2 * mine.offsets[k + 1]).join(' '));
    const same = drawn.join('|') === held.join('|');
    const ends = [];
    for (const p of document.querySelectorAll('#drawing path.edge')) {
      const pts = p.dataset.route.split(' ').map(Number);
      if (+p.dataset.source === id) ends.push([pts[0], pts[1]]);
      if (+p.dataset.target === id) ends.push([pts[pts.length - 2], pts[pts.length - 1]]);
    }
    return { v, same, ends, steps: +document.body.dataset.dragSteps };
  }, plan.id);
  assert.ok(Math.abs(after.v.x - plan.to[0]) <= plan.slack && Math.abs(after.v.y - plan.to[1]) <= plan.slack,
    `vertex at (${after.v.x}, ${after.v.y}), dragged to about (${plan.to})`);
  assert.ok(after.steps >= 2, `the drag was routed in steps (${after.steps})`);
  assert.equal(after.ends.length, plan.edges);
  for (const [x, y] of after.ends) {
    assert.ok(Math.abs(x - after.v.x) * 2 <= after.v.width && Math.abs(y - after.v.y) * 2 <= after.v.height,
      `route end (${x}, ${y}) in the moved vertex at (${after.v.x}, ${after.v.y})`);
  }
  assert.ok(after.same, 'the drawn routes are the router\'s routes after the drag');
  await page.screenshot({ path: screenshot });
  assert.deepEqual(pageErrors, []);
});
