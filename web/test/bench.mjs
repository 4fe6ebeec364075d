// Route and drag-step CPU times of the WebAssembly core in node and in headless Chromium, beside the
// native core (the Python module over the same Router): the dense far-edge family at 200 and 1 000 vertices.
// Usage: node bench.mjs WEB_BUILD_DIR NATIVE_BUILD_DIR [runs]   (scripts/bench-web.sh runs it)
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { serve } from './serve.mjs';

const [web, native, runsArg] = process.argv.slice(2);
if (!web || !native) throw new Error('usage: node bench.mjs WEB_BUILD_DIR NATIVE_BUILD_DIR [runs]');
const sizes = [200, 1000], styles = ['polyline', 'orthogonal'], runs = Number(runsArg || 3), steps = 100;

// The operations, the same in node and in the page, on one graph kept in globalThis.benchGraph:
// a fresh dense-far graph (seed 1), a route, `steps` drag steps of the middle vertex moved as the
// native drag-step benchmark moves it.
async function op(o) {
  const g = globalThis;
  if (o.what === 'load') {
    g.benchKelvara = await (await import(o.url)).loadKelvara();
    const warm = g.benchKelvara.generate('dense-far', 200, 2);  // compiles the code once
    warm.route();
    warm.delete();
  } else if (o.what === 'make') {
    if (g.benchGraph) g.benchGraph.delete();
    g.benchGraph = g.benchKelvara.generate('dense-far', o.n, 1);
    g.benchGraph.style = o.style;
  } else if (o.what === 'route') {
    g.benchGraph.route();
  } else if (o.what === 'drag') {
    const id = Math.floor(o.n / 2);
    const v = g.benchGraph.vertex(id);
    for (let s = 0; s < o.steps; ++s) {
      const dx = (s % 20 < 10 ? (s + 1) % 10 : 10 - (s + 1) % 10) * 60;
      g.benchGraph.dragVertex(id, v.x + dx, v.y + Math.trunc(dx / 2));
    }
  }
}

// CPU seconds of a process and its descendants (Chromium's renderer does the work), from /proc.
function cpuOfTree(root) {
  const tick = 100;  // USER_HZ
  const stats = new Map();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const s = readFileSync(`/proc/${d}/stat`, 'utf8');
      const f = s.slice(s.lastIndexOf(')') + 2).split(' ');
      stats.set(Number(d), { ppid: Number(f[1]), cpu: (Number(f[11]) + Number(f[12])) / tick });
    } catch { /* gone meanwhile */ }
  }
  let total = 0;
  for (const [pid, s] of stats) {
    for (let p = pid; p; p = stats.get(p) ? stats.get(p).ppid : 0) if (p === root) { total += s.cpu; break; }
  }
  return total;
}

// Runs the table in one environment: `call(o)` performs an op, `cpu()` reads its CPU seconds.
async function table(call, cpu) {
  const rows = [];
  const timed = async (o) => { const c = cpu(); await call(o); return (cpu() - c) * 1000; };
  for (const style of styles) {
    for (const n of sizes) {
      const times = [];
      for (let i = 0; i < runs; ++i) {
        await call({ what: 'make', n, style });
        times.push(await timed({ what: 'route' }));
      }
      const step = (await timed({ what: 'drag', n, steps })) / steps;
      rows.push({ style, n, route: times.sort((a, b) => a - b)[Math.floor(runs / 2)], step });
    }
  }
  return rows;
}

function measureNative() {
  const py = `
import json, time, sys
import kelvara
sizes, styles, runs, steps = json.loads(sys.argv[1])
rows = []
w = kelvara.generate('dense-far', 200, 2); w.route()
for style in styles:
    for n in sizes:
        times = []
        for i in range(runs):
            r = kelvara.generate('dense-far', n, 1)
            r.style = style
            c = time.process_time(); r.route(); times.append((time.process_time() - c) * 1000)
        vid = n // 2
        x, y = r.centre(vid)
        c = time.process_time()
        for s in range(steps):
            dx = ((s + 1) % 10 if s % 20 < 10 else 10 - (s + 1) % 10) * 60
            r.drag_vertex(vid, x + dx, y + int(dx / 2))
        rows.append({'style': style, 'n': n, 'route': sorted(times)[runs // 2], 'step': (time.process_time() - c) * 1000 / steps})
print(json.dumps(rows))
`;
  const out = execFileSync('/usr/bin/python3', ['-c', py, JSON.stringify([sizes, styles, runs, steps])], {
    encoding: 'utf8', env: { ...process.env, PYTHONPATH: path.join(native, 'python') },
  });
  return JSON.parse(out);
}

const nativeRows = measureNative();
const nodeCpu = () => { const u = process.cpuUsage(); return (u.user + u.system) / 1e6; };
await op({ what: 'load', url: pathToFileURL(path.join(web, 'package', 'index.js')).href });
const nodeRows = await table(op, nodeCpu);
globalThis.benchGraph.delete();

let browserRows = null;
try {
  const puppeteer = (await import('puppeteer-core')).default;
  const server = await serve(path.join(web, 'demo'));
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'] });
  try {
    const page = await browser.newPage();
    const base = `http://127.0.0.1:${server.address().port}/`;
    await page.goto(base + 'index.html');
    await page.evaluate(op, { what: 'load', url: base + 'kelvara/index.js' });
    const pid = browser.process().pid;
    browserRows = await table((o) => page.evaluate(op, o), () => cpuOfTree(pid));
  } finally {
    await browser.close();
    server.close();
  }
} catch (e) {
  console.error(`bench: no browser figures (${String(e.message).split('\n')[0]})`);
}

const f = (x) => (x < 10 ? x.toFixed(2) : x.toFixed(0));
console.log(`dense-far, seed 1. CPU ms: route = median of ${runs} fresh graphs; drag step = mean of ${steps} steps.`);
console.log('Native: all its threads; node: its process; Chromium: all its processes. (Nx) = over native.');
console.log('| style | vertices | native route | node route | Chromium route | native step | node step | Chromium step |');
console.log('|---|---|---|---|---|---|---|---|');
nativeRows.forEach((nr, i) => {
  const no = nodeRows[i], br = browserRows ? browserRows[i] : null;
  const x = (v, ref) => `${f(v)} (${(v / ref).toFixed(2)}x)`;
  console.log(`| ${nr.style} | ${nr.n} | ${f(nr.route)} | ${x(no.route, nr.route)} | ${br ? x(br.route, nr.route) : '-'} | ` +
    `${f(nr.step)} | ${x(no.step, nr.step)} | ${br ? x(br.step, nr.step) : '-'} |`);
});
