// The engine's search speed in the page beside the native engine's: each position of the
// search bench (read from bench/search_bench.cpp) searched to a fixed depth over UCI, with a
// 32 MB hash table, by the module in headless chromium (through createVelmo) and by the native
// program; the nodes and the time of each search's last depth line, added up.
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

const source = readFileSync(path.join(here, "search_bench.cpp"), "utf8");
const positions = [...source.matchAll(/^\s*"([1-8pnbrqkPNBRQK/]+ [wb] [KQkq-]+ [a-h1-8-]+)",/gm)].map(
  (match) => match[1],
);
if (positions.length === 0) throw new Error("no positions found in bench/search_bench.cpp");

const setUp = ["uci", "setoption name Hash value 32", "isready"];
const searchLines = (fen) => ["ucinewgame", `position fen ${fen}`, `go depth ${depth}`];

// The last "info depth" line's nodes and milliseconds, from the lines up to bestmove.
function lastDepthLine(lines) {
  const line = lines.filter((l) => /^info depth \d+ .*nodes \d+/.test(l)).at(-1);
  if (!line) throw new Error(`no depth line in:\n${lines.join("\n")}`);
  return { nodes: Number(/ nodes (\d+)/.exec(line)[1]), ms: Number(/ time (\d+)/.exec(line)[1]) };
}

async function runNative() {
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
  await exchange(setUp, "readyok");
  const results = [];
  for (const fen of positions) results.push(lastDepthLine(await exchange(searchLines(fen), "bestmove")));
  engine.stdin.end("quit\n");
  return results;
}

async function runPage() {
  const session = await openBrowser(webBuild);
  try {
    const page = await openPage(session);
    const exchange = (lines, until) =>
      page.evaluate(
        async (lines, until) => {
          if (!window.benchEngine) {
            const { createVelmo } = await import("./velmo.js");
            window.benchEngine = await createVelmo();
          }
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
    await exchange(setUp, "readyok");
    const results = [];
    for (const fen of positions) results.push(lastDepthLine(await exchange(searchLines(fen), "bestmove")));
    return { results, browser: await session.browser.version() };
  } finally {
    await session.close();
  }
}

function total(results) {
  const nodes = results.reduce((sum, r) => sum + r.nodes, 0);
  const ms = results.reduce((sum, r) => sum + r.ms, 0);
  return { nodes, seconds: ms / 1000, nps: Math.round(nodes / (ms / 1000)) };
}

console.log(`${positions.length} positions of the search bench, depth ${depth}, 32 MB hash`);
const nativeTotal = total(await runNative());
console.log(`native: ${nativeTotal.nodes} nodes in ${nativeTotal.seconds.toFixed(2)} s, ${nativeTotal.nps} nodes/s`);
const { results, browser } = await runPage();
const pageTotal = total(results);
console.log(`page (${browser}): ${pageTotal.nodes} nodes in ${pageTotal.seconds.toFixed(2)} s, ${pageTotal.nps} nodes/s`);
console.log(`page/native: ${(pageTotal.nps / nativeTotal.nps).toFixed(2)} of the native speed`);
