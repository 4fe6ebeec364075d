// Route and drag-step times of the WebAssembly core in node and in headless Chromium, beside the native
// core (the Python module over the same Router): the dense far-edge family at 200 and 1 000 vertices.
// Usage: node bench.mjs WEB_BUILD_DIR NATIVE_BUILD_DIR [runs]   (scripts/bench-web.sh runs it)
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { serve } from './serve.mjs';

const [web, native, runsArg] = process.argv.slice(2);
if (!web || !native) throw new Error('usage: node bench.mjs WEB_BUILD_DIR NATIVE_BUILD_DIR [runs]');
const opts = { sizes: [200, 1000], styles: ['polyline', 'orthogonal'], runs: Number(runsArg || 3), steps: 40 };

// The measurement, the same in node and in the page: a route of a fresh graph (median of `runs`,
// after one route that compiles the code), then `steps` drag steps of the middle vertex (mean), as
// the native drag-step benchmark moves it.
async function measure(o) {
  const { loadKelvara } = await import(o.url);
  const k = await loadKelvara();
  const now = () => performance.now();
  const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const rows = [];
  const warm = k.generate('dense-far', 200, 2);
  warm.route();
  warm.delete();
  for (const style of o.styles) {
    for (const n of o.sizes) {
      const times = [];
      let r = null;
      for (let i = 0; i < o.runs; ++i) {
        if (r) r.delete();
        r = k.generate('dense-far', n, 1);
        r.style = style;
        const t = now();
        r.route();
        times.push(now() - t);
      }
      const id = Math.floor(n / 2);
      const v = r.vertex(id);
      let t = now();
      for (let s = 0; s < o.steps; ++s) {
        const dx = (s % 20 < 10 ? (s + 1) % 10 : 10 - (s + 1) % 10) * 60;
        r.dragVertex(id, v.x + dx, v.y + Math.trunc(dx / 2));
      }
      const step = (now() - t) / o.steps;
      r.delete();
      rows.push({ style, n, route: median(times), step });
    }
  }
  return rows;
}

// The same with the native core through its Python module, in one process.
function measureNative() {
  const py = `
import json, time, sys
import kelvara
o = json.loads(sys.argv[1])
rows = []
w = kelvara.generate('dense-far', 200, 2); w.route()
for style in o['styles']:
    for n in o['sizes']:
        times = []
        for i in range(o['runs']):
            r = kelvara.generate('dense-far', n, 1)
            r.style = style
            t, c = time.perf_counter(), time.process_time()
            r.route()
            times.append(((time.perf_counter() - t) * 1000, (time.process_time() - c) * 1000))
        vid = n // 2
        x, y = r.centre(vid)
        t, c = time.perf_counter(), time.process_time()
        for s in range(o['steps']):
            dx = ((s + 1) % 10 if s % 20 < 10 else 10 - (s + 1) % 10) * 60
            r.drag_vertex(vid, x + dx, y + int(dx / 2))
        step = (time.perf_counter() - t) * 1000 / o['steps']
        stepCpu = (time.process_time() - c) * 1000 / o['steps']
        mid = sorted(times)[len(times) // 2]
        rows.append({'style': style, 'n': n, 'route': mid[0], 'routeCpu': mid[1], 'step': step, 'stepCpu': stepCpu})
print(json.dumps(rows))
`;
  const out = execFileSync('/usr/bin/python3', ['-c', py, JSON.stringify(opts)], {
    encoding: 'utf8', env: { ...process.env, PYTHONPATH: path.join(native, 'python') },
  });
  return JSON.parse(out);
}

const nativeRows = measureNative();
const nodeRows = await measure({ ...opts, url: pathToFileURL(path.join(web, 'package', 'index.js')).href });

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
    browserRows = await page.evaluate(measure, { ...opts, url: base + 'kelvara/index.js' });
  } finally {
    await browser.close();
    server.close();
  }
} catch (e) {
  console.error(`bench: no browser figures (${String(e.message).split('\n')[0]})`);
}

const f = (x) => (x < 10 ? x.toFixed(2) : x.toFixed(0));
console.log(`dense-far, seed 1; route: median of ${opts.runs} fresh graphs (ms); drag step: mean of ${opts.steps} steps (ms);`);
console.log('wall-clock times, native also CPU time (all its threads); (Nx): wall time over the native wall time');
console.log('| style | vertices | native route (CPU) | node route | Chromium route | native step (CPU) | node step | Chromium step |');
console.log('|---|---|---|---|---|---|---|---|');
nativeRows.forEach((nr, i) => {
  const no = nodeRows[i], br = browserRows ? browserRows[i] : null;
  const x = (v) => ` (${(v / nr.route).toFixed(2)}x)`;
  const s = (v) => ` (${(v / nr.step).toFixed(2)}x)`;
  console.log(`| ${nr.style} | ${nr.n} | ${f(nr.route)} (${f(nr.routeCpu)}) | ${f(no.route)}${x(no.route)} | ${br ? f(br.route) + x(br.route) : '-'} | ` +
    `${f(nr.step)} (${f(nr.stepCpu)}) | ${f(no.step)}${s(no.step)} | ${br ? f(br.step) + s(br.step) : '-'} |`);
});
