// The kelvara package in node: the same graph files as the native tools, errors, memory, npm pack.
// Environment: KELVARA_PACKAGE (the built package folder), KELVARA_GEN and KELVARA_ROUTE (the native
// kelvara-gen and kelvara-route), KELVARA_DATA (tests/data).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const pkg = path.resolve(process.env.KELVARA_PACKAGE || '');
const gen = process.env.KELVARA_GEN;
const route = process.env.KELVARA_ROUTE;
const data = process.env.KELVARA_DATA;
if (!process.env.KELVARA_PACKAGE || !gen || !route || !data)
  throw new Error('set KELVARA_PACKAGE, KELVARA_GEN, KELVARA_ROUTE and KELVARA_DATA');

const { loadKelvara, KelvaraError } = await import(pathToFileURL(path.join(pkg, 'index.js')).href);
const kelvara = await loadKelvara();
const work = mkdtempSync(path.join(tmpdir(), 'kelvara-web-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));

// The batch tool writes its run report (with the run's time) into the file's log; the rest must match.
const withoutLog = (text) => text.replace(/^\t"log": .*\n/m, '');

const families = ['random', 'grid', 'clustered', 'random-far', 'clustered-far', 'overlapping', 'dense-far', 'overlap-labels'];
const runs = [['1'], ['2'], ['3', 'polyline'], ['3', 'orthogonal']];

test('graph files: generated and routed byte for byte as the native tools make them', () => {
  for (const family of families) {
    const file = path.join(work, `${family}.json`);
    execFileSync(gen, [family, '50', '7', file]);
    const text = readFileSync(file, 'utf8');
    const made = kelvara.generate(family, 50, 7);
    assert.equal(made.writeGraph(), text, `${family}: generated`);
    made.delete();
    for (const [h, style] of runs) {
      const args = ['--heuristic', h, ...(style ? ['--style', style] : []), '--out', '-', file];
      const native = execFileSync(route, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
      const r = kelvara.readGraph(text, file);
      r.heuristic = Number(h);
      if (style) r.style = style;
      r.route();
      const mine = r.writeGraph();
      r.delete();
      assert.ok(!mine.includes('"log": "Heuristika'), 'the package writes no run report');
      assert.equal(withoutLog(mine), withoutLog(native), `${family}, heuristic ${h} ${style || ''}`);
    }
  }
});

test('a graph built by calls: loops and repeated pairs, routes, drag, graph file round trip', () => {
  const r = new kelvara.Router();
  const a = r.addVertex(0, 0, 400, 200, 'a');
  const b = r.addVertex(4000, 0, 300, 300, 'b');
  const c = r.addVertex(2000, 0, 600, 600, 'c');
  const ab = r.addEdge(a, b), ba = r.addEdge(b, a), ab2 = r.addEdge(a, b), loop = r.addEdge(c, c);
  assert.deepEqual([...r.edges().ids], [ab, ba, ab2, loop]);
  assert.deepEqual([...r.edges().source], [a, b, a, c]);
  assert.deepEqual(r.vertex(a), { id: a, x: 0, y: 0, width: 400, height: 200, name: 'a', label: '' });
  assert.deepEqual([...r.vertices().width], [400, 300, 600]);
  assert.equal(r.heuristic, 3);
  r.route();
  // Each edge between a and b goes round c, from a's centre to b's (or back); the pair apart.
  const lines = r.polylines();
  for (const [k, e] of [ab, ba, ab2].entries()) {
    const p = r.polyline(e);
    assert.deepEqual([...p], [...lines.points.subarray(2 * lines.offsets[k], 2 * lines.offsets[k + 1])]);
    assert.ok(p.length >= 6, `edge ${e} bends round c`);
    const [from, to] = e === ba ? [[4000, 0], [0, 0]] : [[0, 0], [4000, 0]];
    assert.deepEqual([p[0], p[1], p[p.length - 2], p[p.length - 1]], [...from, ...to]);
  }
  assert.notDeepEqual([...r.polyline(ab)], [...r.polyline(ab2)]);
  assert.ok(r.polyline(loop).length >= 8, 'the loop is drawn outside its vertex');
  assert.equal(r.metrics().violations, 0);
  assert.equal(r.metrics().edges, 4);
  assert.equal(typeof r.quality, 'number');
  assert.deepEqual(r.warnings, []);

  // A drag step settled gives the routes of a move to the same place.
  const text = r.writeGraph();
  const moved = kelvara.readGraph(text, 'moved');
  const dragged = kelvara.readGraph(text, 'dragged');
  moved.moveVertex(c, 2000, 900);
  dragged.dragVertex(c, 2000, 900);
  assert.deepEqual([...dragged.polylines().points], [...moved.polylines().points]);
  dragged.settle();
  assert.equal(dragged.writeGraph(), moved.writeGraph());
  assert.deepEqual(moved.vertex(c), { id: c, x: 2000, y: 900, width: 600, height: 600, name: 'c', label: '' });

  // The graph file keeps everything the routes need.
  const back = kelvara.readGraph(moved.writeGraph(), 'back');
  assert.deepEqual([...back.polylines().points], [...moved.polylines().points]);
  assert.equal(back.heuristic, 3);
  r.style = 'orthogonal';
  r.route();
  const ortho = r.polyline(ab);
  for (let i = 2; i + 1 < ortho.length - 2; i += 2)
    assert.ok(ortho[i] === ortho[i + 2] || ortho[i + 1] === ortho[i + 3], 'inner segments horizontal or vertical');
  for (const x of [r, moved, dragged, back]) x.delete();
});

test('mistakes throw KelvaraError with the core\'s one-line message and change nothing', () => {
  const r = new kelvara.Router();
  const a = r.addVertex(0, 0);
  const cases = [
    [() => r.addVertex(0, 0, 0, 300), 'argument', 'width 0 is outside 1..1000000'],
    [() => r.addVertex(20000000, 0), 'argument', 'x 20000000 is outside -9999850..9999850 (the box of size 300 within +-10000000)'],
    [() => r.addEdge(a, 5), 'argument', 'no vertex 5'],
    [() => { r.heuristic = 4; }, 'argument', 'heuristic 4 does not exist (1, 2 or 3)'],
    [() => { r.style = 'curvy'; }, 'argument', 'style "curvy" does not exist (polyline or orthogonal)'],
    [() => r.moveVertex(9, 0, 0), 'argument', 'no vertex 9'],
    [() => r.polyline(3), 'argument', 'no edge 3'],
    [() => r.vertex(2), 'argument', 'no vertex 2'],
    [() => r.addVertex(1.5, 0), 'argument', 'x 1.5 is not a whole number'],
    [() => kelvara.readGraph('{"vertices": [', 'cut.json'), 'graph-file', /^cut\.json: /],
    [() => kelvara.generate('spiral', 10), 'argument', 'unknown family "spiral"'],
    [() => kelvara.generate('grid', 10, -1), 'argument', 'seed must be a whole number from 0 to 4294967295'],
  ];
  for (const [call, kind, message] of cases) {
    assert.throws(call, (e) => {
      assert.ok(e instanceof KelvaraError, String(e));
      assert.equal(e.kind, kind);
      if (message instanceof RegExp) assert.match(e.message, message); else assert.equal(e.message, message);
      assert.ok(!e.message.includes('\n'));
      return true;
    });
  }
  assert.deepEqual([...r.vertices().ids], [a]);
  assert.equal(r.heuristic, 3);
  assert.equal(r.style, 'polyline');
  r.delete();
  assert.throws(() => r.route(), /this Router was deleted/);
  r.delete();  // a second time does nothing
  assert.ok(r.deleted);
});

test('bad graph files: the batch tool\'s messages', () => {
  for (const dir of ['invalid']) {
    for (const name of readdirSync(path.join(data, dir))) {
      const file = path.join(data, dir, name);
      const native = spawnSync(route, [file], { encoding: 'utf8' });
      assert.equal(native.status, 2, name);
      assert.throws(() => kelvara.readGraph(readFileSync(file, 'utf8'), file), (e) => {
        assert.equal(`kelvara-route: ${e.message}\n`, native.stderr, name);
        return true;
      });
    }
  }
});

test('memory: a deleted router gives back all it took', () => {
  const cycle = (keep) => {
    const r = kelvara.generate('dense-far', 300, 3);
    r.route();
    r.dragVertex(0, 100, 100);
    r.settle();
    r.metrics();
    r.polylines();
    r.writeGraph();
    if (!keep) r.delete();
    return r;
  };
  cycle(false);  // the first use sets up what stays (type tables)
  const before = kelvara.heapInUse();
  for (let i = 0; i < 3; ++i) cycle(false);
  try { kelvara.readGraph('{', 'x'); } catch { /* a failed read frees its work too */ }
  assert.equal(kelvara.heapInUse(), before);
  const kept = cycle(true);
  assert.ok(kelvara.heapInUse() > before + 100000, 'an undeleted router holds its graph');
  kept.delete();
  assert.equal(kelvara.heapInUse(), before);
});

test('npm pack gives a package that a fresh folder installs and uses', () => {
  const packs = path.join(work, 'packs');
  const app = path.join(work, 'app');
  execFileSync('mkdir', ['-p', packs, app]);
  const tgz = execFileSync('npm', ['pack', '--silent', '--pack-destination', packs, pkg], { encoding: 'utf8' }).trim().split('\n').pop();
  writeFileSync(path.join(app, 'package.json'), '{"name": "app", "private": true, "type": "module"}\n');
  execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', '--silent', path.join(packs, tgz)], { cwd: app });
  writeFileSync(path.join(app, 'main.js'), `
import { loadKelvara } from 'kelvara';
const k = await loadKelvara();
const r = new k.Router();
const a = r.addVertex(0, 0), b = r.addVertex(3000, 0), c = r.addVertex(1500, 0);
const e = r.addEdge(a, b);
r.route();
console.log(JSON.stringify([...r.polyline(e)]), r.metrics().violations);
r.delete();
`);
  const out = execFileSync('node', ['main.js'], { cwd: app, encoding: 'utf8' }).trim();
  const [line, violations] = out.split(' ');
  const pts = JSON.parse(line);
  assert.deepEqual([pts[0], pts[1], pts.at(-2), pts.at(-1)], [0, 0, 3000, 0]);
  assert.ok(pts.length >= 6, 'the edge goes round the vertex between');
  assert.equal(violations, '0');
});
