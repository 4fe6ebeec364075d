// Types of the kelvara package: the routing core's Router in JavaScript.

/** A refused call; the message is the core's one line. */
export class KelvaraError extends Error {
  /** "argument": a caller's mistake (nothing changed); "graph-file": a bad graph file; "internal". */
  readonly kind: 'argument' | 'graph-file' | 'internal';
}

export interface LoadOptions {
  /** The .wasm's bytes, instead of reading or fetching kelvara_core.wasm beside index.js. */
  wasmBinary?: ArrayBuffer | Uint8Array;
  /** Where a browser fetches kelvara_core.wasm from (default: beside index.js). */
  wasmUrl?: string | URL;
}

/** Vertices as columns; x and y are the centres. */
export interface VertexTable {
  ids: Int32Array; x: Int32Array; y: Int32Array; width: Int32Array; height: Int32Array;
}

export interface Vertex {
  id: number; x: number; y: number; width: number; height: number;
  /** How files and warnings name it ("" for none). */
  name: string;
  /** The text shown in its box ("" for none). */
  label: string;
}

/** Edges (loops included) by ascending id. */
export interface EdgeTable { ids: Int32Array; source: Int32Array; target: Int32Array; }

/** Every route: edge ids[i] has the points points[2*offsets[i] .. 2*offsets[i+1]) as x, y pairs. */
export interface PolylineTable { ids: Int32Array; offsets: Uint32Array; points: Int32Array; }

export interface Metrics {
  edges: number;
  /** Edges with a segment through the interior of a vertex not their own. */
  violations: number;
  /** Edge-vertex pairs where a route enters a vertex not one of its ends. */
  entries: number;
  /** Edges through the clearance margin of a vertex not their own. */
  clearance: number;
  crossings: number;
  /** Segment pairs of two edges drawn on top of each other. */
  overlaps: number;
  meanBends: number; maxBends: number;
  /** Route length over the centre-to-centre distance. */
  meanRatio: number; maxRatio: number;
  longRoutes: number;
  /** The quality score: mean penalty, lower is better. */
  quality: number;
}

export type Style = 'polyline' | 'orthogonal';
export type Family = 'random' | 'grid' | 'clustered' | 'random-far' | 'clustered-far' | 'overlapping' |
  'dense-far' | 'overlap-labels';

/**
 * One graph and its routes. Coordinates are model units: integers, y downwards.
 * Holds WebAssembly memory: call delete() when done (a Router that is garbage collected
 * undeleted is freed by a FinalizationRegistry, at a time of the engine's choosing).
 */
export interface Router {
  /** A vertex centred at (x, y), 1 to 1000000 units wide and high, its box within +-10000000; its id. */
  addVertex(x: number, y: number, width?: number, height?: number, name?: string): number;
  /** An edge from a to b (a loop when a === b; a pair may be joined more than once); its id. */
  addEdge(a: number, b: number): number;
  /** 1, 2 or 3 (the default; routes around every vertex and re-routes a move incrementally). */
  heuristic: number;
  /** Heuristic 3's routes; kept in the graph file. */
  style: Style;
  /** Routes every edge with the chosen heuristic. */
  route(): void;
  /** Moves a vertex's centre and re-routes (Heuristic 3: only the edges the move affects). */
  moveVertex(id: number, x: number, y: number): void;
  /** As moveVertex, for each step of a drag; crossings and penalties are settled by settle(). */
  dragVertex(id: number, x: number, y: number): void;
  settle(): void;
  vertices(): VertexTable;
  vertex(id: number): Vertex;
  edges(): EdgeTable;
  /** The route as [x0, y0, x1, y1, ...], from the source's centre to the target's. */
  polyline(edge: number): Int32Array;
  polylines(): PolylineTable;
  metrics(): Metrics;
  readonly quality: number;
  /** The warnings of the last run, one string each. */
  readonly warnings: string[];
  /** The graph file's JSON text, as the desktop program and the batch tool write it. */
  writeGraph(): string;
  /** Frees the graph; any later call throws. Calling it again does nothing. */
  delete(): void;
  readonly deleted: boolean;
}

export interface Kelvara {
  Router: new () => Router;
  /** A Router holding a graph file's graph; `name` begins error messages. */
  readGraph(text: string, name?: string): Router;
  /** A generated graph, as kelvara-gen makes it. */
  generate(family: Family, vertices: number, seed?: number): Router;
  /** Bytes of the WebAssembly heap in use. */
  heapInUse(): number;
}

/** Loads and starts the WebAssembly core. */
export function loadKelvara(options?: LoadOptions): Promise<Kelvara>;
