// Kelvara in JavaScript: the Router of the routing core (WebAssembly) with plain objects and typed arrays.
import createKelvaraCore from './kelvara_core.mjs';

// A refused call: `kind` is "argument" (a caller's mistake, nothing changed), "graph-file" (a bad
// graph file) or "internal"; the message is the core's own one line.
export class KelvaraError extends Error {
  constructor(message, kind) {
    super(message);
    this.name = 'KelvaraError';
    this.kind = kind;
  }
}

const onNode = typeof process === 'object' && !!(process.versions && process.versions.node) &&
  typeof window === 'undefined';

// Loads the WebAssembly core once per call; resolves to the Kelvara object (Router, readGraph,
// generate). In node the .wasm beside this file is read from disk, in a browser fetched beside it
// (options.wasmUrl or options.wasmBinary choose another).
export async function loadKelvara(options = {}) {
  const args = {};
  if (options.wasmBinary) {
    args.wasmBinary = options.wasmBinary;
  } else if (options.wasmUrl) {
    args.locateFile = () => String(options.wasmUrl);
  } else if (onNode) {
    const fs = await import(/* webpackIgnore: true */ 'node:fs/promises');
    args.wasmBinary = await fs.readFile(new URL('./kelvara_core.wasm', import.meta.url));
  } else {
    args.locateFile = (file) => new URL(file, import.meta.url).href;
  }
  return new Kelvara(await createKelvaraCore(args));
}

const intRange = (v, what) => {
  if (!Number.isInteger(v) || v < -2147483648 || v > 2147483647)
    throw new KelvaraError(`${what} ${v} is not a whole number`, 'argument');
  return v;
};

class Kelvara {
  constructor(core) {
    this.core = core;
    const kelvara = this;
    // Routers nobody deleted give their memory back when they are collected.
    const registry = typeof FinalizationRegistry === 'function'
      ? new FinalizationRegistry((raw) => { if (!raw.isDeleted()) raw.delete(); }) : null;

    // One graph and its routes. Coordinates are model units (integers, y downwards); a vertex is
    // given by its centre and size. Call delete() when done with it.
    this.Router = class Router {
      constructor(raw) {
        this._raw = raw instanceof core.Router ? raw : new core.Router();
        if (registry) registry.register(this, this._raw, this);
      }
      _r() {
        if (!this._raw) throw new KelvaraError('this Router was deleted', 'argument');
        return this._raw;
      }
      _check(result) {
        const e = core.takeError();
        if (e) throw new KelvaraError(e.message, e.kind);
        return result;
      }
      // A vertex centred at (x, y), width x height units (1 to 1000000), named `name`; its id.
      addVertex(x, y, width = 300, height = 300, name = '') {
        const r = this._r();
        return this._check(r.addVertex(intRange(x, 'x'), intRange(y, 'y'), intRange(width, 'width'),
          intRange(height, 'height'), String(name)));
      }
      // An edge from vertex a to b (a loop when a === b; a pair may be joined again); its id.
      addEdge(a, b) {
        const r = this._r();
        return this._check(r.addEdge(intRange(a, 'vertex'), intRange(b, 'vertex')));
      }
      get heuristic() { return this._r().heuristic(); }
      set heuristic(h) { const r = this._r(); this._check(r.setHeuristic(intRange(h, 'heuristic'))); }
      get style() { return this._r().style(); }
      set style(s) { const r = this._r(); this._check(r.setStyle(String(s))); }
      route() { const r = this._r(); this._check(r.route()); }
      moveVertex(id, x, y) {
        const r = this._r();
        this._check(r.moveVertex(intRange(id, 'vertex'), intRange(x, 'x'), intRange(y, 'y')));
      }
      dragVertex(id, x, y) {
        const r = this._r();
        this._check(r.dragVertex(intRange(id, 'vertex'), intRange(x, 'x'), intRange(y, 'y')));
      }
      settle() { const r = this._r(); this._check(r.settle()); }
      // Every vertex as columns: {ids, x, y, width, height}, x and y its centre.
      vertices() {
        const t = this._r().vertexTable().slice();
        const n = t.length / 5;
        const col = (k) => { const c = new Int32Array(n); for (let i = 0; i < n; ++i) c[i] = t[5 * i + k]; return c; };
        return { ids: col(0), x: col(1), y: col(2), width: col(3), height: col(4) };
      }
      // One vertex: {id, x, y, width, height, name, label}.
      vertex(id) {
        const r = this._r();
        return this._check(r.vertex(intRange(id, 'vertex')));
      }
      // Every edge, loops included, ascending ids: {ids, source, target}.
      edges() {
        const r = this._r();
        const t = this._check(r.edgeTable()).slice();
        const n = t.length / 3;
        const col = (k) => { const c = new Int32Array(n); for (let i = 0; i < n; ++i) c[i] = t[3 * i + k]; return c; };
        return { ids: col(0), source: col(1), target: col(2) };
      }
      // An edge's route as [x0, y0, x1, y1, ...], from its source's centre to its target's.
      polyline(edge) {
        const r = this._r();
        return this._check(r.polyline(intRange(edge, 'edge'))).slice();
      }
      // Every route at once: edge i (ids[i]) has the points points[2*offsets[i] .. 2*offsets[i+1]).
      polylines() {
        const r = this._r();
        const t = this._check(r.polylineTable());
        let n = 0, total = 0;
        for (let i = 0; i < t.length; i += 2 + 2 * t[i + 1]) { ++n; total += t[i + 1]; }
        const ids = new Int32Array(n), offsets = new Uint32Array(n + 1), points = new Int32Array(2 * total);
        let k = 0, at = 0;
        for (let i = 0; i < t.length; i += 2 + 2 * t[i + 1], ++k) {
          ids[k] = t[i];
          offsets[k] = at;
          points.set(t.subarray(i + 2, i + 2 + 2 * t[i + 1]), 2 * at);
          at += t[i + 1];
        }
        offsets[n] = at;
        return { ids, offsets, points };
      }
      // Quality figures of the current routes and the quality score (mean penalty, lower is better).
      metrics() { const r = this._r(); return this._check(r.metrics()); }
      get quality() { return this._r().quality(); }
      // The warnings of the last run, one string each.
      get warnings() { return this._r().warnings().split('\n').filter((w) => w.length > 0); }
      // The graph file (JSON text) as the desktop program and the batch tool write it.
      writeGraph() { const r = this._r(); return this._check(r.writeGraph()); }
      // Frees the graph; the Router cannot be used afterwards. Calling it twice does nothing.
      delete() {
        if (!this._raw) return;
        if (registry) registry.unregister(this);
        this._raw.delete();
        this._raw = null;
      }
      get deleted() { return !this._raw; }
    };

    // A Router holding the graph of a graph file's text; `name` begins its error messages.
    this.readGraph = (text, name = '<text>') => {
      const raw = core.readGraph(String(text), String(name));
      const e = core.takeError();
      if (e) throw new KelvaraError(e.message, e.kind);
      return new kelvara.Router(raw);
    };
    // A Router holding a generated graph, as kelvara-gen makes it (random, grid, clustered, random-far,
    // clustered-far, overlapping, dense-far, overlap-labels).
    this.generate = (family, vertices, seed = 1) => {
      const raw = core.generate(String(family), intRange(vertices, 'vertices'), Number(seed));
      const e = core.takeError();
      if (e) throw new KelvaraError(e.message, e.kind);
      return new kelvara.Router(raw);
    };
    // Bytes of the WebAssembly heap in use (memory given back by delete() no longer counts).
    this.heapInUse = () => core.heapInUse();
  }
}
