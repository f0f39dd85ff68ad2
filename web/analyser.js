// The engine that the Analysis board and the Review share: an instance of its own (not the
// Play view's), spoken to over UCI, started the first time either view asks for it. One
// search at a time: a search asked for while another runs stops that one, waits for its
// bestmove, and only then sets up its own position; a search superseded before it started
// never starts. Each search reports its info lines, parsed, as they come.
import { createVelmo } from "./velmo.js";

let starting = null; // the promise of the engine, once asked for
let engine = null;
let tail = Promise.resolve(); // the end of the searches asked for so far
let generation = 0; // counts the searches asked for; a queued one older than the last is dropped
let running = null; // { onInfo, done, stopped } of the search under way
let multiPv = 1; // the engine's MultiPV setting

export const analyserInfo = { name: "Velmo", threads: 1, hash: 1, started: false };

// Resolves with the engine once it has started and answered uci and isready, its hash table
// the size the page gives it ("uci" leaves it at 1 MB).
export function startAnalyser() {
  starting ??= (async () => {
    const velmo = await createVelmo();
    velmo.onLine(onLine);
    const named = velmo.waitFor("uciok");
    const nameLine = velmo.waitFor("id name");
    velmo.send("uci");
    analyserInfo.name = (await nameLine).slice(8).trim() || analyserInfo.name;
    await named;
    analyserInfo.threads = velmo.threads ?? 1;
    analyserInfo.hash = velmo.hash;
    const ready = velmo.waitFor("readyok");
    velmo.send([
      "setoption name OwnBook value false",
      "setoption name MultiPV value 1",
      `setoption name Hash value ${velmo.hash}`,
      "isready",
    ].join("\n"));
    await ready;
    analyserInfo.started = true;
    engine = velmo;
    return velmo;
  })();
  return starting;
}

function onLine(line) {
  if (!running) return;
  if (line.startsWith("info ")) {
    const info = parseInfo(line);
    if (info) running.onInfo(info);
  } else if (line.startsWith("bestmove")) {
    const [, move] = line.split(/\s+/);
    const finished = running;
    running = null;
    finished.done({ bestmove: move && move !== "(none)" && move !== "0000" ? move : null, stopped: finished.stopped });
  }
}

// An info line with a score and a line: { depth, multipv, score: { cp, mate }, bound, pv },
// the score the side to move's; null for any other info line.
export function parseInfo(line) {
  const words = line.trim().split(/\s+/);
  const info = { depth: 0, multipv: 1, score: null, bound: null, pv: [] };
  for (let i = 1; i < words.length; i++) {
    const word = words[i];
    if (word === "depth") info.depth = Number(words[++i]);
    else if (word === "multipv") info.multipv = Number(words[++i]);
    else if (word === "score") {
      const kind = words[++i];
      const value = Number(words[++i]);
      info.score = kind === "mate" ? { cp: null, mate: value } : { cp: value, mate: null };
    } else if (word === "lowerbound" || word === "upperbound") info.bound = word;
    else if (word === "pv") {
      info.pv = words.slice(i + 1);
      break;
    } else if (word === "string") return null;
  }
  return info.score && info.pv.length > 0 ? info : null;
}

// Searches a position: { start: a FEN or "startpos", moves: coordinate moves from it,
// multipv, go: "infinite" | "depth D" | "movetime MS", fresh: a new game for the engine's
// tables }. onInfo gets each parsed info line. Resolves with { bestmove, stopped } when the
// search ends, or with null when a later search superseded it before it started.
export function search(request, onInfo) {
  const mine = ++generation;
  stopRunning();
  const result = tail.then(async () => {
    const velmo = await startAnalyser();
    if (mine !== generation) return null;
    const lines = [];
    const count = request.multipv ?? 1;
    if (count !== multiPv) {
      lines.push(`setoption name MultiPV value ${count}`);
      multiPv = count;
    }
    if (request.fresh) lines.push("ucinewgame");
    const start = request.start === "startpos" ? "startpos" : `fen ${request.start}`;
    const moves = request.moves?.length ? ` moves ${request.moves.join(" ")}` : "";
    lines.push(`position ${start}${moves}`, `go ${request.go}`);
    return new Promise((resolve) => {
      running = { onInfo, done: resolve, stopped: false };
      velmo.send(lines.join("\n"));
    });
  });
  tail = result.catch(() => null);
  return result;
}

// Stops the search under way and drops any that waits to start; resolves once the engine
// has ended its search.
export function stopSearch() {
  generation++;
  stopRunning();
  return tail;
}

function stopRunning() {
  if (running && !running.stopped) {
    running.stopped = true;
    engine.send("stop");
  }
}
