// The depth the page's analysis engine reaches in a given time: positions of the search bench
// (read from src/interface/x_bench.cpp) searched as the Analysis board searches them (UCI, no
// book, MultiPV lines, "go infinite" stopped after SEARCH_SECONDS), in headless chromium through
// createVelmo, on one thread and on all the threads the page uses by default, with the 1 MB
// hash table that "uci" leaves and with the hash the page gives (defaultHash()). A position's
// depth is the deepest whose first line was printed whole, not as a bound.
//
//   node bench/web_depth.mjs [WEB_BUILD]    (SEARCH_SECONDS=10, POSITIONS=6, MULTIPV=3 by default)
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { openBrowser, openPage } from "../tests/web/browser.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const webBuild = path.resolve(process.argv[2] ?? path.join(here, "..", "build-web"));
const seconds = Number(process.env.SEARCH_SECONDS ?? 10);
const count = Number(process.env.POSITIONS ?? 6);
const multiPv = Number(process.env.MULTIPV ?? 3);

const source = readFileSync(path.join(here, "..", "src", "interface", "x_bench.cpp"), "utf8");
const positions = [...source.matchAll(/^\s*"([1-8pnbrqkPNBRQK/]+ [wb] [KQkq-]+ [a-h1-8-]+)",/gm)]
  .map((match) => match[1])
  .slice(0, count);
if (positions.length === 0) throw new Error("no positions found in src/interface/x_bench.cpp");

// The depths reached in each position by an engine of the page with threads (null: the
// page's count) and a hash size (null: the page's); the threads and hash it had.
async function depths(page, threads, hash) {
  return page.evaluate(
    async (threads, hash, positions, seconds, multiPv) => {
      const { createVelmo } = await import("./velmo.js");
      const v = await createVelmo(threads ? { threads } : {});
      const megabytes = hash ?? v.hash;
      const ready = v.waitFor("readyok");
      v.send(["uci", "setoption name OwnBook value false", `setoption name MultiPV value ${multiPv}`,
        `setoption name Hash value ${megabytes}`, "isready"].join("\n"));
      await ready;
      const reached = [];
      for (const fen of positions) {
        let deepest = 0;
        const stop = v.onLine((line) => {
          const depth = /^info depth (\d+) .* score /.exec(line);
          const first = Number(/ multipv (\d+)/.exec(line)?.[1] ?? 1) === 1;
          if (depth && first && !/ (lowerbound|upperbound)/.test(line)) deepest = Math.max(deepest, Number(depth[1]));
        });
        v.send(`ucinewgame\nposition fen ${fen} 0 1\ngo infinite`);
        await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
        const done = v.waitFor("bestmove");
        v.send("stop");
        await done;
        stop();
        reached.push(deepest);
      }
      v.terminate();
      return { threads: v.threads, hash: megabytes, reached };
    },
    threads,
    hash,
    positions,
    seconds,
    multiPv,
  );
}

const session = await openBrowser(webBuild);
try {
  const page = await openPage(session);
  console.log(`${positions.length} positions of the search bench, ${seconds} s each, MultiPV ${multiPv}`);
  console.log(`browser: ${await session.browser.version()}`);
  for (const threads of [1, null]) {
    for (const hash of [1, null]) {
      const run = await depths(page, threads, hash);
      const mean = run.reached.reduce((sum, depth) => sum + depth, 0) / run.reached.length;
      console.log(`${run.threads} thread${run.threads === 1 ? "" : "s"}, ${run.hash} MB hash: ` +
        `depths ${run.reached.join(" ")}, mean ${mean.toFixed(1)}`);
    }
  }
} finally {
  await session.close();
}
