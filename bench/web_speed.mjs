// The engine's search speed in the page beside the native engine's: each position of the
// search bench (read from src/interface/x_bench.cpp) searched to a fixed depth over UCI, with a
// 32 MB hash table, by the module in headless chromium (through createVelmo) on one thread and
// on all the threads the page uses by default (the cross-origin isolated page's count), and by
// the native program on as many; the nodes and the time of each search's last depth line,
// added up. With threads the nodes of a depth differ from run to run; the rate is the measure.
//
//   node bench/web_speed.mjs [WEB_BUILD] [NATIVE_VELMO]    (DEPTH=9 by default)
import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { openBrowser, openPage } from "../tests/web/browser.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const webBuild = path.resolve(process.argv[2] ?? path.join(here, "..", "build-web"));
const native = path.resolve(process.argv[3] ?? path.join(here, "..", "build", "velmo"));
const depth = Number(process.env.DEPTH ?? 9);

const source = readFileSync(path.join(here, "..", "src", "interface", "x_bench.cpp"), "utf8");
const positions = [...source.matchAll(/^\s*"([1-8pnbrqkPNBRQK/]+ [wb] [KQkq-]+ [a-h1-8-]+)",/gm)].map(
  (match) => match[1],
);
if (positions.length === 0) throw new Error("no positions found in src/interface/x_bench.cpp");

const setUp = (threads) => ["uci", "setoption name Hash value 32", `setoption name Threads value ${threads}`, "isready"];
const searchLines = (fen) => ["ucinewgame", `position fen ${fen}`, `go depth ${depth}`];

// The last "info depth" line's nodes and milliseconds, from the lines up to bestmove.
function lastDepthLine(lines) {
  const line = lines.filter((l) => /^info depth \d+ .*nodes \d+/.test(l)).at(-1);
  if (!line) throw new Error(`no depth line in:\n${lines.join("\n")}`);
  return { nodes: Number(/ nodes (\d+)/.exec(line)[1]), ms: Number(/ time (\d+)/.exec(line)[1]) };
}

async function runNative(threads) {
  const engine = spawn(native, [], { stdio: ["pipe", "pipe", "inherit"] });
  const reader = createInterface({ input: engine.stdout });
  let waiting = null;
  let seen = [];
  reader.on("line", (line) => {
    seen.push(line);
    if (waiting && line.startsWith(waiting.until)) {
      const lines = seen;
      seen = [];
      waiting.resolve(lines);
    }
  });
  const exchange = (lines, until) =>
    new Promise((resolve) => {
      waiting = { until, resolve };
      engine.stdin.write(lines.join("\n") + "\n");
    });
  await exchange(setUp(threads), "readyok");
  const results = [];
  for (const fen of positions) results.push(lastDepthLine(await exchange(searchLines(fen), "bestmove")));
  engine.stdin.end("quit\n");
  return results;
}

// The page's engine on one thread, or on its default count (threads: null); the count it took.
async function runPage(threads) {
  const session = await openBrowser(webBuild);
  try {
    const page = await openPage(session);
    const taken = await page.evaluate(async (threads) => {
      const { createVelmo } = await import("./velmo.js");
      window.benchEngine = await createVelmo(threads ? { threads } : {});
      return window.benchEngine.threads;
    }, threads);
    const exchange = (lines, until) =>
      page.evaluate(
        async (lines, until) => {
          const v = window.benchEngine;
          const seen = [];
          const stop = v.onLine((line) => seen.push(line));
          const done = v.waitFor(until);
          v.send(lines.join("\n"));
          await done;
          stop();
          return seen;
        },
        lines,
        until,
      );
    await exchange(setUp(taken), "readyok");
    const results = [];
    for (const fen of positions) results.push(lastDepthLine(await exchange(searchLines(fen), "bestmove")));
    return { results, threads: taken, browser: await session.browser.version() };
  } finally {
    await session.close();
  }
}

function total(results) {
  const nodes = results.reduce((sum, r) => sum + r.nodes, 0);
  const ms = results.reduce((sum, r) => sum + r.ms, 0);
  return { nodes, seconds: ms / 1000, nps: Math.round(nodes / (ms / 1000)) };
}

const rate = (run) => `${run.nodes} nodes in ${run.seconds.toFixed(2)} s, ${run.nps} nodes/s`;
console.log(`${positions.length} positions of the search bench, depth ${depth}, 32 MB hash`);
const single = await runPage(1);
const many = await runPage(null);
const nativeSingle = total(await runNative(1));
const nativeMany = total(await runNative(many.threads));
const pageSingle = total(single.results);
const pageMany = total(many.results);
console.log(`browser: ${single.browser}`);
console.log(`page, 1 thread: ${rate(pageSingle)}`);
console.log(`page, ${many.threads} threads: ${rate(pageMany)} (x${(pageMany.nps / pageSingle.nps).toFixed(2)} of one thread)`);
console.log(`native, 1 thread: ${rate(nativeSingle)}`);
console.log(`native, ${many.threads} threads: ${rate(nativeMany)} (x${(nativeMany.nps / nativeSingle.nps).toFixed(2)} of one thread)`);
console.log(`page/native: ${(pageSingle.nps / nativeSingle.nps).toFixed(2)} on one thread, ${(pageMany.nps / nativeMany.nps).toFixed(2)} on ${many.threads}`);
