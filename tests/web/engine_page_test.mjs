// The page's engine in headless chromium: on threads where the page is cross-origin isolated
// (the threaded module, as many threads as the visitor's cores allow or ?threads=N asks), on
// one thread where it is not, and offline: the page is installable as an app, and after a
// first visit the service worker's copies load it, isolated as before, and the engine plays
// with the server gone.
//
//   make test-web, or node --test tests/web/engine_page_test.mjs (VELMO_WEB_BUILD: the build)
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { Chess, Patience, dragMove, openBrowser, openPage } from "./browser.mjs";

const buildFolder = path.resolve(process.env.VELMO_WEB_BUILD ?? "build-web");

// A new engine in the page: its sharing, its threads, and its bestmove for a search to a
// depth in a position (UCI), which must be legal there.
async function searchInPage(page, fen, depth) {
  const result = await page.evaluate(
    async (fen, depth, patience) => {
      const { createVelmo } = await import("./velmo.js");
      const v = await createVelmo();
      const done = v.waitFor("bestmove", patience);
      v.send(`uci\nsetoption name OwnBook value false\nposition fen ${fen}\ngo depth ${depth}`);
      const best = (await done).split(" ")[1];
      v.terminate();
      return {
        isolated: globalThis.crossOriginIsolated,
        cores: navigator.hardwareConcurrency,
        shared: v.shared,
        threads: v.threads,
        best,
      };
    },
    fen,
    depth,
    Patience,
  );
  const game = new Chess(fen);
  const { best } = result;
  assert.doesNotThrow(
    () => game.move({ from: best.slice(0, 2), to: best.slice(2, 4), promotion: best[4] }),
    `${best} is legal in ${fen}`,
  );
  return result;
}

const Middlegame = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 9";

describe("the engine's threads", () => {
  let session;
  before(async () => {
    session = await openBrowser(buildFolder);
  });
  after(() => session?.close());

  test("an isolated page searches on the cores less one, at least two", async () => {
    const page = await openPage(session);
    const result = await searchInPage(page, Middlegame, 9);
    assert.equal(result.isolated, true);
    assert.equal(result.shared, true);
    assert.equal(result.threads, Math.min(32, Math.max(2, result.cores - 1)));
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("?threads=N gives N threads", async () => {
    const page = await session.browser.newPage();
    await page.goto(`${session.url}?threads=3`, { waitUntil: "load" });
    const result = await searchInPage(page, Middlegame, 8);
    assert.equal(result.threads, 3);
    await page.close();
  });
});

// The analysis engine's table after a search of four million nodes from the start position:
// "hashfull" (per mille, in the engine's once-a-second progress line) tells a table of the
// page's size from the 1 MB that "uci" leaves, which those nodes fill.
describe("the engines' hash tables", () => {
  let session;
  before(async () => {
    session = await openBrowser(buildFolder);
  });
  after(() => session?.close());

  test("the game's and the analysis engine take the hash the page gives them, not uci's 1 MB", async () => {
    const page = await session.browser.newPage();
    await page.goto(`${session.url}?threads=1`, { waitUntil: "load" });
    await page.waitForFunction(() => document.getElementById("play").dataset.phase === "user", { timeout: Patience });
    assert.match(await page.$eval("#engine-name", (e) => e.textContent), /, 1 thread, 64 MB hash$/);
    const result = await page.evaluate(async (patience) => {
      const { analyserInfo, startAnalyser } = await import("./analyser.js");
      const v = await startAnalyser();
      async function filled() {
        const progress = v.waitFor((line) => Number(/^info nodes (\d+) .* hashfull \d+/.exec(line)?.[1]) >= 4e6, patience);
        v.send("ucinewgame\nposition startpos\ngo infinite");
        const line = await progress;
        const done = v.waitFor("bestmove", patience);
        v.send("stop");
        await done;
        return Number(/ hashfull (\d+)/.exec(line)[1]);
      }
      const given = await filled();
      v.send("setoption name Hash value 1");
      const uciDefault = await filled();
      return { hash: analyserInfo.hash, given, uciDefault };
    }, Patience);
    assert.equal(result.hash, 64);
    assert.ok(result.uciDefault >= 900, `1 MB is full after a second: ${JSON.stringify(result)}`);
    assert.ok(result.given < 900, `the page's 64 MB is not: ${JSON.stringify(result)}`);
    await page.close();
  });
});

describe("a page without isolation", () => {
  test("runs the engine on one thread, its lines as messages", async () => {
    const session = await openBrowser(buildFolder, { isolated: false });
    try {
      const page = await openPage(session);
      const result = await searchInPage(page, Middlegame, 6);
      assert.equal(result.isolated, false);
      assert.equal(result.shared, false);
      assert.equal(result.threads, 1);
      await page.close();
    } finally {
      await session.close();
    }
  });
});

describe("offline", () => {
  test("after a first visit the page reloads with no server, isolated, and plays a move", async () => {
    const session = await openBrowser(buildFolder);
    try {
      const page = await openPage(session);
      await page.waitForFunction(() => document.documentElement.dataset.offline === "ready", {
        timeout: Patience,
      });
      const online = await searchInPage(page, Middlegame, 5);
      // The manifest, the icons and the worker make the page installable as an app.
      const devtools = await page.createCDPSession();
      const { installabilityErrors } = await devtools.send("Page.getInstallabilityErrors");
      assert.deepEqual(installabilityErrors, []);
      session.stopServer();
      await page.reload({ waitUntil: "load" });
      const offline = await searchInPage(page, Middlegame, 5);
      assert.equal(offline.isolated, true, "the kept page keeps its isolation headers");
      assert.equal(offline.threads, online.threads);

      // A move on the board, and the engine's answer.
      await page.waitForFunction(() => document.getElementById("play").dataset.phase === "user", {
        timeout: Patience,
      });
      const before = await page.$eval("#play", (play) => play.dataset.fen);
      await dragMove(page, "e2", "e4");
      await page.waitForFunction(
        (before) => {
          const play = document.getElementById("play");
          return play.dataset.phase === "user" && play.dataset.fen !== before;
        },
        { timeout: Patience },
        before,
      );
      const after = await page.$eval("#play", (play) => play.dataset.fen);
      const game = new Chess(before);
      game.move("e4");
      assert.ok(
        new Chess(game.fen()).moves({ verbose: true }).some((move) => move.after === after),
        `${after} follows 1. e4`,
      );
      assert.deepEqual(page.errors, []);
    } finally {
      await session.close();
    }
  });
});
