// The page in headless chromium: the wrapper's protocol answers, and games played on the
// page's board with the mouse (and on a phone-sized screen with taps) as a person plays them:
// a whole game to its result, illegal moves refused, take-backs, set-up positions, the clock,
// PGN and FEN; the engine's levels, resigning, draw offers, hints, changes of level, time and
// colour during a game, and FENs refused. A screenshot of the board is kept in
// build-web/artefacts/.
//
//   make test-web, or node --test tests/web/page_test.mjs (VELMO_WEB_BUILD: the build folder)
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { after, before, describe, test } from "node:test";
import {
  Chess,
  Patience,
  boardPlacement,
  clickMove,
  dragMove,
  openBrowser,
  openPage,
  squareCentre,
} from "./browser.mjs";

const buildFolder = path.resolve(process.env.VELMO_WEB_BUILD ?? "build-web");
const artefacts = path.join(buildFolder, "artefacts");
const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

const { countText } = await import(pathToFileURL(path.join(buildFolder, "lines.js")));

let session;
before(async () => {
  session = await openBrowser(buildFolder);
});
after(async () => {
  await session?.close();
});

// ---- The page's board, driven as a person drives it ----

async function tapMove(page, from, to) {
  const a = await squareCentre(page, from);
  const b = await squareCentre(page, to);
  await page.touchscreen.tap(a.x, a.y);
  await page.touchscreen.tap(b.x, b.y);
}

// The promotion dialog's queen, once it shows.
async function chooseQueen(page, colour) {
  const button = await page.waitForSelector(`.promotion-dialog-button[data-piece="${colour}q"]`, {
    visible: true,
    timeout: Patience,
  });
  const box = await button.boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

const playState = (page) =>
  page.$eval("#play", (play) => ({ phase: play.dataset.phase, fen: play.dataset.fen }));

// Waits until the board shows the page's position (the pieces have landed).
async function boardSettled(page) {
  await page.waitForFunction(
    () =>
      document.getElementById("board").dataset.still === "true" &&
      !document.querySelector(".cm-chessboard-draggable-piece"),
    { timeout: Patience },
  );
  for (let i = 0; i < 50; i++) {
    const { fen } = await playState(page);
    if ((await boardPlacement(page)) === fen.split(" ")[0]) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.fail("the board does not show the game's position");
}

// Waits until the player is to move (or the game is over) in a position other than before.
async function nextTurn(page, fenBefore) {
  await page.waitForFunction(
    (before) => {
      const play = document.getElementById("play");
      return (
        (play.dataset.phase === "user" || play.dataset.phase === "over") &&
        play.dataset.fen !== before
      );
    },
    { timeout: Patience },
    fenBefore,
  );
  await boardSettled(page);
  return playState(page);
}

async function waitPhase(page, phase) {
  await page.waitForFunction((p) => document.getElementById("play").dataset.phase === p, { timeout: Patience }, phase);
}

// A new game with these settings (the engine at full strength unless a level is given: its
// moves then come from searches long enough to be seen); resolves when the player is to move
// (or the engine is).
async function newGame(page, { colour = "w", control = "st 1", fen = "", level = "7" } = {}) {
  await page.select("#level", level);
  await page.select("#colour", colour);
  await page.select("#time-control", control);
  await page.$eval("#fen-input", (input, text) => (input.value = text), fen);
  await page.click(fen ? "#set-up" : "#new-game");
  await page.waitForFunction(() => document.getElementById("play").dataset.phase !== "waiting", {
    timeout: Patience,
  });
}

async function keepScreenshot(page, name, options = {}) {
  mkdirSync(artefacts, { recursive: true });
  await page.screenshot({ path: path.join(artefacts, name), ...options });
}

async function openReadyPage(viewport) {
  const page = await openPage(session, viewport);
  await waitPhase(page, "user");
  return page;
}

// Whether a legal move leads from one position to the other.
function followsByOneMove(before, after) {
  return new Chess(before).moves({ verbose: true }).some((move) => {
    const game = new Chess(before);
    game.move(move);
    return game.fen() === after;
  });
}

// A small fixed random sequence, so that a failing game can be played again.
function random(seed) {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
}

// ---- The wrapper ----

describe("the wrapper", () => {
  let page;
  before(async () => {
    page = await openReadyPage();
  });
  after(() => page.close());

  // Runs lines through a fresh createVelmo(options) in the page; the lines the engine wrote,
  // up to the first one that starts with until.
  async function exchange(lines, until, options = {}) {
    return page.evaluate(
      async (lines, until, patience, options) => {
        const { createVelmo } = await import("./velmo.js");
        const v = await createVelmo(options);
        const seen = [];
        v.onLine((line) => seen.push(line));
        const done = v.waitFor(until, patience);
        for (const line of lines) v.send(line);
        await done;
        v.terminate();
        return { seen, shared: v.shared };
      },
      lines,
      until,
      Patience,
      options,
    );
  }

  test("uci is answered with the engine's name and uciok, isready with readyok", async () => {
    const { seen, shared } = await exchange(["uci", "isready"], "readyok");
    assert.ok(shared, "the served page shares memory with the worker");
    assert.match(seen[0], /^id name Velmo /);
    assert.ok(seen.includes("uciok"));
    assert.ok(seen.indexOf("uciok") < seen.indexOf("readyok"));
  });

  // The start position's move comes from the book; the others are searched to depth 5.
  const searches = [
    ["the start position", "position startpos", StartFen, false],
    [
      "a middlegame after moves",
      "position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3 moves f1b5 a7a6",
      "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4",
      true,
    ],
    [
      "a position with promotions",
      "position fen r3k3/1P6/8/8/8/8/6PP/4K3 w - - 0 1",
      "r3k3/1P6/8/8/8/8/6PP/4K3 w - - 0 1",
      true,
    ],
  ];
  for (const [name, position, fen, searched] of searches) {
    test(`go depth 5 gives a legal bestmove in ${name}`, async () => {
      const { seen } = await exchange(["uci", position, "go depth 5"], "bestmove");
      const best = seen.at(-1).split(" ")[1];
      const game = new Chess(fen);
      assert.doesNotThrow(
        () => game.move({ from: best.slice(0, 2), to: best.slice(2, 4), promotion: best[4] }),
        `${best} is legal in ${fen}`,
      );
      const depths = seen.filter((l) => l.startsWith("info depth")).map((l) => Number(l.split(" ")[2]));
      if (searched) assert.equal(Math.max(...depths), 5, seen.join("\n"));
    });
  }

  test("a running search hears stop through the shared memory", async () => {
    const { seen } = await page.evaluate(async (patience) => {
      const { createVelmo } = await import("./velmo.js");
      const v = await createVelmo();
      const seen = [];
      v.onLine((line) => seen.push(line));
      v.send("uci\nposition startpos\ngo infinite");
      await v.waitFor("info depth 3", patience);
      v.send("isready");
      await v.waitFor("readyok", patience); // answered during the search
      v.send("stop");
      await v.waitFor("bestmove", patience);
      v.terminate();
      return { seen };
    }, Patience);
    assert.ok(seen.indexOf("readyok") < seen.findIndex((l) => l.startsWith("bestmove")));
  });

  // Searches that wait for a line, with the lines through shared memory and as messages (a
  // page that is not cross-origin isolated): they run until a line stops them, and one that
  // ends by itself (stalemate, a mate found at every depth) waits for "stop" without quitting.
  for (const [mode, options] of [
    ["through shared memory", {}],
    ["as messages", { shared: false }],
  ]) {
    test(`waiting searches with the lines ${mode}`, async () => {
      const result = await page.evaluate(
        async (patience, options) => {
          const { createVelmo } = await import("./velmo.js");
          const v = await createVelmo(options);
          const seen = [];
          v.onLine((line) => seen.push(line));
          const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
          const count = (prefix) => seen.filter((l) => l.startsWith(prefix)).length;
          v.send("uci\nposition startpos\ngo infinite");
          await v.waitFor("info depth 6", patience);
          v.send("isready");
          await v.waitFor("readyok", patience); // answered while the search goes on
          const early = count("bestmove");
          v.send("stop");
          const first = await v.waitFor("bestmove", patience);
          // Stalemate: no move to search, and still no answer before "stop".
          v.send("position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo infinite");
          await pause(1500);
          const waited = count("bestmove");
          v.send("isready");
          await v.waitFor("readyok", patience);
          v.send("stop");
          const stalemate = await v.waitFor("bestmove", patience);
          // A ponder search and its ponderhit.
          v.send("position startpos moves e2e4\ngo ponder wtime 2000 btime 2000");
          await pause(1000);
          const pondering = count("bestmove");
          v.send("ponderhit");
          await v.waitFor("bestmove", patience);
          // xboard analysis: the status line, a move, "exit"; never a move of its own.
          v.send("xboard\nprotover 2\nnew\nforce\nanalyze");
          await v.waitFor(/^\d+ -?\d+ \d+ \d+ /, patience);
          v.send(".");
          await v.waitFor("stat01: ", patience);
          v.send("e2e4");
          await v.waitFor(/^\d+ -?\d+ \d+ \d+ [a-h][78][a-h][56]/, patience);
          v.send("exit\nping 5");
          await v.waitFor("pong 5", patience);
          v.terminate();
          return { seen, shared: v.shared, early, first, waited, stalemate, pondering };
        },
        Patience,
        options,
      );
      const { seen } = result;
      assert.equal(result.shared, options.shared !== false);
      assert.equal(result.early, 0, "no move before stop");
      assert.match(result.first, /^bestmove [a-h][1-8][a-h][1-8]/);
      assert.equal(result.waited, 1, "the stalemate search waits for stop");
      assert.equal(result.stalemate, "bestmove 0000");
      assert.equal(result.pondering, 2, "no move before ponderhit");
      assert.ok(!seen.some((l) => l.startsWith("move ")), seen.join("\n"));
    });
  }

  // Table sizes whose bytes the 32-bit build cannot count are refused and the tables kept: by
  // the Hash option (with the info line; Phash keeps to its 8 MB) and by the settings file.
  test("a hash size too large for the browser's memory keeps the tables", async () => {
    const { seen } = await exchange(
      ["uci", "setoption name Hash value 8192", "position startpos moves e2e4", "go depth 5"],
      "bestmove",
      { files: { "velmo.cfg": "HashSize=268435456\r\nPSize=268435456\r\n" } },
    );
    assert.ok(seen.some((l) => /^info string Hash table of \d+ entries not allocated, keeping \d+$/.test(l)), seen.join("\n"));
    assert.match(seen.at(-1), /^bestmove [a-h][1-8][a-h][1-8]/);
  });

  test("the working folder holds the endgame tables", async () => {
    // King and queen against king: the tables answer at the root.
    const { seen } = await exchange(["uci", "position fen 8/8/8/4k3/8/8/8/4K2Q w - - 0 1", "go depth 3"], "bestmove");
    assert.ok(seen.some((l) => / tbhits [1-9]/.test(l) || / score mate /.test(l)), seen.join("\n"));
  });

  // A queen down, the engine resigns after its third search in a row below the settings
  // file's threshold (750 by default): it plays black, white's pawns step on.
  const resigning = ["xboard", "protover 2", "new", "sd 3", "setboard 7k/6pp/8/8/8/8/6PP/Q3K3 b - - 0 1"];
  resigning.push("go", "g2g3", "h2h3", "ping 1");
  for (const [name, files, resigns] of [
    ["the default settings file written there", {}, true],
    ["a settings file given to createVelmo", { "velmo.cfg": "Resign=0\r\n" }, false],
  ]) {
    test(`the working folder's settings file is read: ${name}`, async () => {
      const { seen } = await exchange(resigning, "pong 1", { files });
      assert.equal(seen.filter((l) => l.startsWith("move ")).length, 3, seen.join("\n"));
      assert.equal(seen.includes("resign"), resigns, seen.join("\n"));
    });
  }

  test("the book gives the first moves without a search", async () => {
    const { seen } = await exchange(["xboard", "protover 2", "new", "st 5", "post", "e2e4"], "move ");
    assert.equal(seen.filter((l) => /^\d+ -?\d+ \d+ \d+ /.test(l)).length, 0, seen.join("\n"));
  });
});

// ---- The page ----

describe("the page", () => {
  let page;
  before(async () => {
    page = await openReadyPage();
  });
  after(() => page.close());

  test("a whole game by drags and clicks ends with the result shown", async () => {
    await newGame(page, { colour: "w", control: "st 1" });
    const pick = random(20261226);
    let sawThinking = false;
    for (let ply = 0; ply < 300; ply++) {
      const { phase, fen } = await playState(page);
      if (phase === "over") break;
      assert.equal(phase, "user");
      const game = new Chess(fen);
      // Captures and checks first, as a keen beginner plays: the game ends sooner.
      const moves = game.moves({ verbose: true });
      const keen = moves.filter((m) => m.captured || m.san.includes("+"));
      const choices = keen.length > 0 && pick() < 0.7 ? keen : moves;
      const move = choices[Math.floor(pick() * choices.length)];
      if (ply % 2 === 0) await dragMove(page, move.from, move.to);
      else await clickMove(page, move.from, move.to);
      if (move.promotion) await chooseQueen(page, move.color);
      game.move({ from: move.from, to: move.to, promotion: move.promotion ? "q" : undefined });
      const after = await nextTurn(page, fen);
      if (after.phase !== "over") assert.ok(followsByOneMove(game.fen(), after.fen), after.fen);
      if (ply === 3) await keepScreenshot(page, "board-after-some-moves.png");
      sawThinking ||= (await page.$$("#thinking-lines tr")).length > 0;
    }
    await keepScreenshot(page, "game-over.png");
    const result = await page.$eval("#result", (r) => ({ hidden: r.hidden, text: r.textContent }));
    assert.equal(result.hidden, false);
    assert.match(result.text, /^(1-0|0-1|1\/2-1\/2) · \S.* · (you win|Velmo wins|a draw)$/);
    assert.ok(sawThinking, "the engine's thinking lines were shown");
    await page.click("#copy-pgn");
    const pgn = await page.$eval("#export", (area) => area.value);
    assert.match(pgn, /\[Result "(1-0|0-1|1\/2-1\/2)"\]/);
    const replay = new Chess();
    replay.loadPgn(pgn);
    assert.equal(replay.fen(), (await playState(page)).fen, "the PGN replays to the final position");
    assert.ok((await page.$$("#score-plot circle")).length > 0, "the score plot has points");
  });

  test("an illegal drag or click is refused and the position stays", async () => {
    await newGame(page, { colour: "w", control: "st 1" });
    for (const [from, to, how] of [
      ["e2", "e5", dragMove], // too far
      ["g1", "g3", dragMove], // not a knight's move
      ["e1", "e2", clickMove], // onto an own piece
      ["e7", "e5", dragMove], // the engine's piece
    ]) {
      await how(page, from, to);
      await boardSettled(page);
      const { phase, fen } = await playState(page);
      assert.equal(fen, StartFen, `${from}${to}`);
      assert.equal(phase, "user");
      assert.equal(await boardPlacement(page), StartFen.split(" ")[0]);
    }
    // The board still takes a legal move after them.
    await dragMove(page, "d2", "d4");
    const { fen } = await nextTurn(page, StartFen);
    const played = new Chess();
    played.move("d4");
    assert.ok(followsByOneMove(played.fen(), fen), fen);
  });

  test("take back restores the position, during the engine's search too", async () => {
    await newGame(page, { colour: "w", control: "st 1" });
    await clickMove(page, "e2", "e4");
    await nextTurn(page, StartFen);
    await page.click("#take-back");
    await waitPhase(page, "user");
    await boardSettled(page);
    assert.equal((await playState(page)).fen, StartFen);

    // Out of the book, thirty seconds a move: the take-back stops the search at once.
    const fen = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 9";
    await newGame(page, { colour: "w", control: "st 30", fen });
    await dragMove(page, "d1", "e2");
    await page.waitForSelector("#thinking-lines tr", { timeout: Patience });
    const started = Date.now();
    await page.click("#take-back");
    await waitPhase(page, "user");
    await boardSettled(page);
    assert.equal((await playState(page)).fen, fen);
    assert.ok(Date.now() - started < 20000, "the search ended well before its thirty seconds");

    // The engine's board went back too: a different move, and Move now for its reply.
    await dragMove(page, "e3", "e4");
    await page.waitForSelector("#thinking-lines tr", { timeout: Patience });
    await page.waitForFunction(() => !document.getElementById("move-now").disabled, { timeout: Patience });
    await page.click("#move-now");
    const { phase, fen: after } = await nextTurn(page, fen);
    assert.equal(phase, "user");
    const played = new Chess(fen);
    played.move("e4");
    assert.ok(followsByOneMove(played.fen(), after), after);
    assert.deepEqual(page.errors, []);
  });

  test("set-up positions: the player mates, the engine mates, a draw the engine finds, a bad FEN", async () => {
    // White to mate in one (Qd8#); the engine's search finds no move and says so.
    await newGame(page, { colour: "w", fen: "6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1" });
    await clickMove(page, "d1", "d8");
    await nextTurn(page, "6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1");
    assert.equal(await page.$eval("#result", (r) => r.textContent), "1-0 · White Mates · you win");

    // The player has Black, White (the engine) is to move and mates in one.
    await newGame(page, { colour: "b", fen: "6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1" });
    await page.waitForFunction(() => document.getElementById("play").dataset.phase === "over", {
      timeout: Patience,
    });
    assert.equal(await page.$eval("#result", (r) => r.textContent), "1-0 · White Mates · Velmo wins");
    await boardSettled(page);
    assert.equal(await boardPlacement(page), "3Q2k1/5ppp/8/8/8/8/5PPP/6K1");

    // Taking the knight leaves a lone bishop, which cannot mate: the engine's draw line ends the
    // game, and its move after it is taken back.
    const knight = "8/8/8/4k3/8/8/3n4/2K4B w - - 0 1";
    await newGame(page, { colour: "w", fen: knight });
    await dragMove(page, "c1", "d2");
    await nextTurn(page, knight);
    await waitPhase(page, "over");
    assert.equal(await page.$eval("#result", (r) => r.textContent), "1/2-1/2 · Insufficient Material · a draw");
    assert.equal((await playState(page)).fen, "8/8/8/4k3/8/8/3K4/7B b - - 0 1");
    await page.click("#take-back");
    await waitPhase(page, "user");
    assert.equal((await playState(page)).fen, knight);

    // Not a position: the error is shown and the game stays.
    await page.$eval("#fen-input", (input) => (input.value = "8/8/8/8/8/8/8/8 w - - 0 1"));
    await page.click("#set-up");
    assert.match(await page.$eval("#set-up-error", (e) => e.textContent), /king/i);
    assert.equal((await playState(page)).fen, knight);
  });

  test("a position set up where the game is already drawn ends at once, whoever is to move", async () => {
    const noMate = "1/2-1/2 · neither side can mate: insufficient material · a draw";
    for (const [fen, colour, result] of [
      ["8/8/4k3/8/8/3K4/8/8 w - - 0 1", "w", noMate], // two bare kings, the player to move
      ["8/8/4k3/8/8/3K4/8/8 w - - 0 1", "b", noMate], // and the engine to move
      ["8/8/4k3/8/8/3KN3/8/8 b - - 0 1", "w", noMate], // a knight alone cannot mate
      // The half-move clock the FEN gives has reached a hundred.
      ["8/8/8/3k4/8/8/8/R3K3 w - - 100 70", "b",
        "1/2-1/2 · fifty moves each without a capture or a pawn move: the fifty-move rule · a draw"],
    ]) {
      await newGame(page, { colour, fen });
      await waitPhase(page, "over");
      assert.equal(await page.$eval("#result", (r) => r.textContent), result, fen);
      // The engine makes no move, and the board takes none.
      await new Promise((resolve) => setTimeout(resolve, 300));
      assert.equal((await playState(page)).fen, fen, fen);
      const square = new Chess(fen).board().flat().find((piece) => piece?.color === colour).square;
      await dragMove(page, square, square[0] === "a" ? `b${square[1]}` : `a${square[1]}`);
      await boardSettled(page);
      assert.equal((await playState(page)).fen, fen, fen);
    }
    assert.deepEqual(page.errors, []);
  });

  test("the clock runs for the side to move and the engine moves within it", async () => {
    await newGame(page, { colour: "b", control: "level 1 0" });
    const first = await nextTurn(page, StartFen); // the engine (White) moves first
    assert.equal(first.phase, "user");
    const clocks = () =>
      page.$$eval(".clock", (all) => all.map((c) => ({ hidden: c.hidden, text: c.textContent, running: c.classList.contains("running") })));
    const [engine, player] = await clocks();
    assert.equal(engine.hidden, false);
    assert.match(engine.text, /^Velmo [01]:\d\d$/);
    assert.match(player.text, /^You [01]:\d\d$/);
    assert.ok(player.running && !engine.running);
    const game = new Chess(first.fen);
    const move = game.moves({ verbose: true })[0];
    await dragMove(page, move.from, move.to);
    await nextTurn(page, first.fen);
    const [engineAfter, playerAfter] = await clocks();
    assert.match(engineAfter.text, /^Velmo [01]:\d\d$/);
    assert.ok(playerAfter.running && !engineAfter.running);
  });

  test("copy FEN gives the position shown", async () => {
    await newGame(page, { colour: "w", control: "st 1" });
    await dragMove(page, "g1", "f3");
    const { fen } = await nextTurn(page, StartFen);
    await page.click("#copy-fen");
    assert.equal(await page.$eval("#export", (area) => area.value), fen);
    assert.deepEqual(page.errors, []);
  });

  test("a position set up with its own counters goes on from them: FEN, PGN, Analysis, Review", async () => {
    const fen = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 12 40";
    await newGame(page, { colour: "w", control: "st 1", fen });
    await dragMove(page, "d1", "e2");
    const { fen: after } = await nextTurn(page, fen);
    const game = new Chess(fen);
    game.move("Qe2");
    const reply = game.moves({ verbose: true }).find((move) => move.after === after);
    assert.ok(reply, after);
    const clock = reply.captured || reply.piece === "p" ? 0 : 14;
    assert.equal(after.split(" ").slice(4).join(" "), `${clock} 41`);
    await page.click("#copy-fen");
    assert.equal(await page.$eval("#export", (area) => area.value), after);
    await page.click("#copy-pgn");
    const pgn = await page.$eval("#export", (area) => area.value);
    assert.ok(pgn.includes(`[FEN "${fen}"]`), pgn);
    assert.ok(pgn.endsWith(`\n40. Qe2 ${reply.san} *`), pgn);
    assert.equal(await page.$eval("#move-list li", (item) => item.value), 40);

    await page.click("#to-analysis");
    await page.waitForFunction((after) => document.getElementById("analysis").dataset.fen === after, { timeout: Patience }, after);
    assert.equal(await page.$eval("#analysis-fen", (input) => input.value), after);
    await page.click('#tabs [data-tab="play"]');
    await page.click("#to-review");
    await page.waitForFunction(() => document.getElementById("review").dataset.state !== "empty", { timeout: Patience });
    await page.click("#review-first");
    assert.equal(await page.$eval("#review", (review) => review.dataset.fen), fen);
    await page.click("#review-last");
    assert.equal(await page.$eval("#review", (review) => review.dataset.fen), after);
    await page.click('#tabs [data-tab="play"]');
    assert.deepEqual(page.errors, []);
  });

  // Behind a wall of locked pawns (nothing to take, no pawn that moves) the kings walk: the
  // player's visits each square at most twice, so no position comes three times, and fifty
  // moves are far off. The engine at level 1 answers at once.
  test("a long game's moves scroll down in their list, the last move in view", async () => {
    const fen = "4k3/8/1p1p1p1p/pPpPpPpP/P1P1P1P1/8/8/4K3 w - - 0 1";
    const Moves = 30;
    await newGame(page, { colour: "w", control: "st 1", fen, level: "1" });
    const visits = new Map();
    let position = fen;
    for (let number = 1; number <= Moves; number++) {
      const moves = new Chess(position).moves({ verbose: true });
      const move = moves.reduce((best, move) => ((visits.get(move.to) ?? 0) < (visits.get(best.to) ?? 0) ? move : best));
      visits.set(move.to, (visits.get(move.to) ?? 0) + 1);
      await clickMove(page, move.from, move.to);
      const next = await nextTurn(page, position);
      assert.equal(next.phase, "user", next.fen);
      position = next.fen;
    }
    const list = await page.$eval("#move-list", (list) => {
      const box = list.getBoundingClientRect();
      const last = list.lastElementChild.getBoundingClientRect();
      return {
        items: list.children.length,
        number: list.lastElementChild.value,
        scrolls: list.scrollHeight > list.clientHeight,
        sideways: list.scrollWidth - list.clientWidth,
        lastInView: last.top >= box.top - 1 && last.bottom <= box.bottom + 1 && last.left >= box.left && last.right <= box.right + 1,
      };
    });
    assert.deepEqual(list, { items: Moves, number: Moves, scrolls: true, sideways: 0, lastInView: true });
    const moves = await (await page.$("#moves")).boundingBox();
    await keepScreenshot(page, "long-game-moves.png", { clip: moves, captureBeyondViewport: true });
    assert.deepEqual(page.errors, []);
  });
});

// ---- Playing: levels, resigning, draws, hints, changes during a game ----

describe("playing against the engine", () => {
  let page;
  before(async () => {
    page = await openReadyPage();
    // Every line the page sends the engine, kept in order.
    await page.evaluate(() => {
      const engine = globalThis.velmoPlay.engine;
      const send = engine.send.bind(engine);
      globalThis.sentLines = [];
      engine.send = (text) => {
        globalThis.sentLines.push(...text.split("\n"));
        send(text);
      };
    });
  });
  after(() => page.close());

  // The lines sent from now on: sent() gives those since the last call.
  async function sent() {
    return page.evaluate(() => globalThis.sentLines.splice(0));
  }

  async function pgnHeaders() {
    await page.click("#copy-pgn");
    const pgn = await page.$eval("#export", (area) => area.value);
    const game = new Chess();
    game.loadPgn(pgn);
    return { headers: game.getHeaders(), pgn, game };
  }

  const text = (selector) => page.$eval(selector, (e) => e.textContent);
  const waitText = (selector, pattern) =>
    page.waitForFunction(
      (selector, source) => new RegExp(source).test(document.querySelector(selector).textContent),
      { timeout: Patience },
      selector,
      pattern.source,
    );

  // Out of the book, the engine's search long enough to act during it.
  const Middlegame = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 9";

  test("levels: a new visitor's default, the names and ratings shown, the header's threads", async () => {
    const fresh = await openPage(session);
    await fresh.evaluate(() => localStorage.removeItem("velmo-level"));
    await fresh.reload({ waitUntil: "load" });
    await fresh.waitForFunction(() => document.getElementById("play").dataset.phase === "user", { timeout: Patience });
    assert.equal(await fresh.$eval("#level", (s) => s.value), "3");
    const names = await fresh.$$eval("#level option", (all) => all.map((o) => o.textContent));
    assert.deepEqual(names, [
      "Level 1 (about 570)",
      "Level 2 (about 753)",
      "Level 3 (about 1135)",
      "Level 4 (about 1377)",
      "Level 5 (about 1571)",
      "Level 6 (about 1852)",
      "Level 7, full strength (about 2053)",
    ]);
    const { header, threads, name } = await fresh.evaluate(() => ({
      header: document.getElementById("engine-name").textContent,
      threads: globalThis.velmoPlay.engine.threads,
      name: globalThis.velmoPlay.engineName,
    }));
    assert.match(name, /^Velmo \d+\.\d+\.\d+$/);
    assert.ok(Number.isInteger(threads) && threads >= 1, String(threads));
    // This desktop's browser tells of more than 4 GB: the hash tables take 64 MB.
    assert.equal(header, `${name}, compiled to WebAssembly, ${threads} thread${threads === 1 ? "" : "s"}, 64 MB hash`);
    // The level chosen is kept for the next visit.
    await fresh.select("#level", "5");
    await fresh.reload({ waitUntil: "load" });
    assert.equal(await fresh.$eval("#level", (s) => s.value), "5");
    assert.deepEqual(fresh.errors, []);
    await fresh.close();
  });

  test("a level change in a game counts from the engine's next move, and the PGN's tags show it", async () => {
    await newGame(page, { colour: "w", control: "st 1", level: "7" });
    const name = await page.evaluate(() => globalThis.velmoPlay.engineName);
    let { headers } = await pgnHeaders();
    assert.equal(headers.Black, `${name} (level 7)`);
    assert.equal(headers.BlackElo, "2053");
    assert.equal(headers.White, "You");
    assert.equal(headers.WhiteElo, undefined);

    await dragMove(page, "e2", "e4");
    let position = await nextTurn(page, StartFen);
    await sent();
    // On the player's turn: the lines go at once, before the player's next move.
    await page.select("#level", "2");
    assert.deepEqual(await sent(), ["option UCI_LimitStrength=1", "option UCI_Elo=800"]);
    let pgn;
    ({ headers, pgn } = await pgnHeaders());
    assert.equal(headers.Black, `${name} (level 2)`);
    assert.equal(headers.BlackElo, "753");
    // Noted on the engine's last move, the one before the first at the new level.
    assert.match(pgn, /\n1\. e4 \S+ \{Velmo plays at level 2 from here\} \*$/);
    await dragMove(page, "d2", "d4");
    const played = new Chess(position.fen);
    played.move("d4");
    position = await nextTurn(page, position.fen);
    assert.ok(followsByOneMove(played.fen(), position.fen), position.fen);
    // During the engine's search: the lines go at once too (the engine hears them after the
    // move under way).
    await newGame(page, { colour: "w", control: "st 30", fen: Middlegame, level: "7" });
    await dragMove(page, "d1", "e2");
    await page.waitForSelector("#thinking-lines tr", { timeout: Patience });
    await sent();
    await page.select("#level", "4");
    assert.deepEqual(await sent(), ["option UCI_LimitStrength=1", "option UCI_Elo=1400"]);
    await page.waitForFunction(() => !document.getElementById("move-now").disabled, { timeout: Patience });
    await page.click("#move-now");
    await nextTurn(page, Middlegame);
    const { headers: after, pgn: later, game } = await pgnHeaders();
    assert.equal(after.Black, `${name} (level 4)`);
    assert.equal(after.BlackElo, "1377");
    // The change is noted on the engine's move under way (its next one is the first at the
    // new level), and the PGN still reads.
    assert.equal(game.history().length, 2);
    assert.match(later, new RegExp(`9\\. Qe2 \\S+ \\{Velmo plays at level 4 from here\\}`));
    // Full strength: the limit off.
    await sent();
    await page.select("#level", "7");
    assert.deepEqual(await sent(), ["option UCI_LimitStrength=0", "option UCI_Elo=2000"]);

    // Below full strength the engine weighs several lines; the score kept for its move is the
    // line it played, not the last one it printed.
    await newGame(page, { colour: "w", control: "st 1", fen: Middlegame, level: "2" });
    await dragMove(page, "d1", "e2");
    await page.waitForFunction(
      () => globalThis.velmoPlay.phase === "user" && globalThis.velmoPlay.game.history().length === 2,
      { timeout: Patience },
    );
    const { lines, kept, move } = await page.evaluate(() => {
      const { search, scores, game } = globalThis.velmoPlay;
      return { lines: search.lines, kept: scores.at(-1), move: game.history({ verbose: true }).at(-1).lan };
    });
    const depth = Math.max(...lines.map((entry) => entry.depth));
    const deepest = lines.filter((entry) => entry.depth === depth);
    assert.ok(deepest.length > 1, JSON.stringify(lines));
    assert.equal(kept.cp, deepest.find((entry) => entry.first === move).score.cp, JSON.stringify({ deepest, kept, move }));

    assert.deepEqual(page.errors, []);
  });

  // The question put before resigning, and the answer given to it.
  async function resign(answer) {
    await page.click("#resign");
    await page.waitForSelector("#resign-dialog[open]", { visible: true, timeout: Patience });
    await page.click(answer === "resign" ? "#resign-yes" : "#resign-no");
    await page.waitForFunction(() => !document.getElementById("resign-dialog").open, { timeout: Patience });
  }

  test("resigning asks first, then ends the game at once, on the player's turn and during the engine's search", async () => {
    await newGame(page, { colour: "w", control: "st 1" });
    await sent();
    // A click on Resign alone ends nothing: the game goes on when the player keeps playing.
    await page.click("#resign");
    await page.waitForSelector("#resign-dialog[open]", { visible: true, timeout: Patience });
    assert.match(await text("#resign-question"), /^Resign this game\? Velmo wins it\.$/);
    assert.deepEqual([(await playState(page)).phase, await sent()], ["user", []]);
    await page.click("#resign-no");
    await page.waitForFunction(() => !document.getElementById("resign-dialog").open, { timeout: Patience });
    assert.deepEqual([(await playState(page)).phase, await sent()], ["user", []]);
    // Escape is no answer either.
    await page.click("#resign");
    await page.waitForSelector("#resign-dialog[open]", { visible: true, timeout: Patience });
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => !document.getElementById("resign-dialog").open, { timeout: Patience });
    assert.deepEqual([(await playState(page)).phase, await sent()], ["user", []]);
    await resign("resign");
    await waitPhase(page, "over");
    assert.equal(await text("#result"), "0-1 · White resigns · Velmo wins");
    assert.ok((await sent()).includes("result 0-1 {White resigns}"));
    assert.equal(await page.$eval("#take-back", (b) => b.disabled), true);
    assert.equal((await pgnHeaders()).headers.Result, "0-1");

    // As Black, while the engine (White) searches for thirty seconds: no move of its comes.
    await newGame(page, { colour: "b", control: "st 30", fen: Middlegame });
    await page.waitForSelector("#thinking-lines tr", { timeout: Patience });
    await sent();
    const started = Date.now();
    await resign("resign");
    await waitPhase(page, "over");
    assert.equal(await text("#result"), "1-0 · Black resigns · Velmo wins");
    assert.ok((await sent()).includes("result 1-0 {Black resigns}"));
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal((await playState(page)).fen, Middlegame);
    assert.ok(Date.now() - started < 20000);
    // The engine plays on in the next game.
    await newGame(page, { colour: "w", control: "st 1" });
    await dragMove(page, "g1", "f3");
    assert.equal((await nextTurn(page, StartFen)).phase, "user");
  });

  test("a draw offer: declined in the start position, accepted by an engine a queen down", async () => {
    await newGame(page, { colour: "w", control: "st 1" });
    await dragMove(page, "e2", "e4");
    const position = await nextTurn(page, StartFen);
    await sent();
    await page.click("#offer-draw");
    await waitText("#status", /^Velmo declines the draw\.$/);
    assert.deepEqual((await sent()).slice(0, 1), ["draw"]);
    await waitPhase(page, "user");
    assert.equal(await page.$eval("#result", (r) => r.hidden), true);
    // The game goes on.
    await dragMove(page, "d2", "d4");
    assert.equal((await nextTurn(page, position.fen)).phase, "user");

    // Black (the engine) a queen down has searched its move: it takes the draw.
    const down = "4k3/pppp4/8/8/8/8/PPPP4/3QK3 b - - 0 1";
    await newGame(page, { colour: "w", control: "st 1", fen: down });
    await nextTurn(page, down);
    await sent();
    await page.click("#offer-draw");
    await waitPhase(page, "over");
    assert.equal(await text("#result"), "1/2-1/2 · Draw agreed · a draw");
    assert.ok((await sent()).includes("result 1/2-1/2 {Draw agreed}"));
    const { headers, pgn } = await pgnHeaders();
    assert.equal(headers.Result, "1/2-1/2");
    assert.match(pgn, /\{Draw agreed\} 1\/2-1\/2$/);
    assert.deepEqual(page.errors, []);
  });

  test("a hint gives a legal move in SAN with an arrow on the board, gone once the player moves", async () => {
    for (const [fen, first] of [
      [StartFen, ["e2", "e4"]],
      [Middlegame, ["h2", "h3"]],
    ]) {
      await newGame(page, { colour: "w", control: "st 1", fen: fen === StartFen ? "" : fen });
      await dragMove(page, ...first);
      const position = await nextTurn(page, fen);
      await sent();
      await page.click("#hint");
      await waitText("#status", /Hint: \S+\.$/);
      const lines = await sent();
      assert.deepEqual([lines[0], lines[1].split(" ")[0]], ["hint", "ping"]);
      const san = /Hint: (\S+)\.$/.exec(await text("#status"))[1];
      const move = new Chess(position.fen).move(san); // throws unless legal here
      const arrows = await page.$$eval("#board [data-arrow]", (all) => all.map((a) => a.getAttribute("data-arrow")));
      assert.deepEqual(arrows, [move.from + move.to], san);
      await dragMove(page, move.from, move.to);
      await nextTurn(page, position.fen);
      assert.equal((await page.$$("#board [data-arrow]")).length, 0);
      assert.doesNotMatch(await text("#status"), /Hint/);
    }
  });

  test("a colour change in a game: the engine takes the other side, at once", async () => {
    // On the player's turn: the engine plays the player's side and moves now; the board turns.
    await newGame(page, { colour: "w", control: "st 1" });
    await dragMove(page, "e2", "e4");
    const position = await nextTurn(page, StartFen);
    await page.select("#colour", "b");
    const after = await nextTurn(page, position.fen);
    assert.ok(followsByOneMove(position.fen, after.fen), after.fen);
    assert.equal(new Chess(after.fen).turn(), "b");
    const a1 = await squareCentre(page, "a1");
    const h8 = await squareCentre(page, "h8");
    assert.ok(a1.y < h8.y, "Black at the bottom");
    const name = await page.evaluate(() => globalThis.velmoPlay.engineName);
    const { headers } = await pgnHeaders();
    assert.deepEqual([headers.White, headers.Black, headers.WhiteElo, headers.BlackElo],
      [`${name} (level 7)`, "You", "2053", undefined]);
    // The player goes on as Black.
    const reply = new Chess(after.fen).moves({ verbose: true })[0];
    await dragMove(page, reply.from, reply.to);
    assert.equal((await nextTurn(page, after.fen)).phase, "user");

    // During the engine's search: its move is taken back as it comes, the player moves instead.
    await newGame(page, { colour: "w", control: "st 30", fen: Middlegame });
    await dragMove(page, "h2", "h3");
    await page.waitForSelector("#thinking-lines tr", { timeout: Patience });
    const thinking = await playState(page);
    await page.select("#colour", "b");
    await waitPhase(page, "user");
    await boardSettled(page);
    assert.equal((await playState(page)).fen, thinking.fen);
    await dragMove(page, "a7", "a6");
    const played = new Chess(thinking.fen);
    played.move("a6");
    // The engine (now White) answers; Move now cuts its thirty seconds short.
    await page.waitForFunction(() => !document.getElementById("move-now").disabled, { timeout: Patience });
    await page.click("#move-now");
    const answered = await nextTurn(page, thinking.fen);
    assert.ok(followsByOneMove(played.fen(), answered.fen), answered.fen);
    assert.deepEqual(page.errors, []);
  });

  test("a time change counts from the engine's next move; clocks start afresh", async () => {
    await newGame(page, { colour: "w", control: "st 1" });
    await sent();
    await page.select("#time-control", "level 1 0");
    assert.deepEqual(await sent(), ["level 0 1 0"]);
    assert.match(await text("#control-note"), /clocks started afresh at 1 minute/);
    const clocks = await page.$$eval(".clock", (all) => all.map((c) => [c.hidden, c.classList.contains("running")]));
    assert.deepEqual(clocks, [[false, false], [false, true]]);
    await dragMove(page, "e2", "e4");
    await nextTurn(page, StartFen);
    const lines = await sent();
    assert.match(lines.join("\n"), /^time \d+\notim \d+\ne2e4$/m);
    // Back to a time a move: the clocks go.
    await page.select("#time-control", "st 2");
    assert.deepEqual(await sent(), ["st 2"]);
    assert.deepEqual(await page.$$eval(".clock", (all) => all.map((c) => c.hidden)), [true, true]);

    // During the engine's search: its move under way keeps the old time, then both clocks
    // start afresh.
    await newGame(page, { colour: "w", control: "st 30", fen: Middlegame });
    await dragMove(page, "h2", "h3");
    await page.waitForSelector("#thinking-lines tr", { timeout: Patience });
    await sent();
    await page.select("#time-control", "level 3 2");
    assert.deepEqual(await sent(), ["level 0 3 2"]);
    assert.equal(await text("#control-note"), "Both clocks start afresh at 3 minutes + 2 seconds a move once Velmo has moved.");
    await page.waitForFunction(() => !document.getElementById("move-now").disabled, { timeout: Patience });
    await page.click("#move-now");
    await nextTurn(page, Middlegame);
    const [engine, player] = await page.$$eval(".clock", (all) =>
      all.map((c) => ({ text: c.textContent, running: c.classList.contains("running") })));
    assert.equal(engine.text, "Velmo 3:00");
    assert.match(player.text, /^You (3:00|2:5\d)$/);
    assert.ok(player.running && !engine.running);
    assert.match(await text("#control-note"), /^Both clocks started afresh/);
  });

  test("a FEN that cannot be read is refused, its field named, the game kept", async () => {
    await newGame(page, { colour: "w", control: "st 1" });
    await dragMove(page, "e2", "e4");
    const position = await nextTurn(page, StartFen);
    const placement = await boardPlacement(page);
    assert.match(await text("#fen-note"), /standard chess only/i);
    for (const [fen, message] of [
      ["rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "The FEN's 2nd field (side to move) must be w or b, not x."],
      ["rnbqkbnr/pppppppp/8/8/8/8/PPPPPPP/RNBQKBNR w KQkq - 0 1", /^The FEN's 1st field \(piece placement\) covers 7 squares on the 2nd rank/],
      ["rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", /^The FEN's 1st field \(piece placement\) has 7 ranks, not 8\.$/],
      ["bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", /^The FEN's 3rd field \(castling rights\) .*no Chess960/],
      ["bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", /^The FEN's 3rd field \(castling rights\) gives White castling on the king's side/],
      ["rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e6 0 1", /^The FEN's 4th field \(en passant square\) must be on the 3rd rank/],
      ["4k3/8/8/8/8/8/8/4K3 w - - -1 1", /^The FEN's 5th field \(halfmove clock\)/],
      ["4k3/8/8/8/8/8/8/4K3 w - - 0 0", /^The FEN's 6th field \(move number\)/],
      ["4k3/8/8/8/8/8/4R3/4K3 w - - 0 1", /Black, not to move, is in check/],
      ["4k3/8/8/8 w", /^The FEN has 2 fields/],
    ]) {
      await page.$eval("#fen-input", (input, text) => (input.value = text), fen);
      await page.click("#set-up");
      const shown = await text("#set-up-error");
      if (typeof message === "string") assert.equal(shown, message, fen);
      else assert.match(shown, message, fen);
      assert.equal((await playState(page)).fen, position.fen, fen);
      assert.equal(await boardPlacement(page), placement, fen);
    }
    // A FEN of four fields is read, its counters 0 and 1.
    await newGame(page, { colour: "w", fen: "4k3/8/8/8/8/8/3Q4/4K3 w - -" });
    assert.equal(await page.$eval("#set-up-error", (e) => e.hidden), true);
    assert.equal((await playState(page)).fen, "4k3/8/8/8/8/8/3Q4/4K3 w - - 0 1");
  });
});

describe("a phone-sized screen", () => {
  test("the board fits the screen and takes moves by taps; the engine takes a phone's hash and threads", async () => {
    const page = await openReadyPage({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
    assert.match(await page.$eval("#engine-name", (e) => e.textContent), /, [1-4] threads?, 16 MB hash$/);
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `the page is ${overflow} pixels wider than the screen`);
    const box = await (await page.$("#board")).boundingBox();
    assert.ok(box.x >= 0 && box.x + box.width <= 390 && box.width >= 300, JSON.stringify(box));
    await newGame(page, { colour: "w", control: "st 1" });
    await tapMove(page, "e2", "e4");
    const { fen } = await nextTurn(page, StartFen);
    const played = new Chess();
    played.move("e4");
    assert.ok(followsByOneMove(played.fen(), fen), fen);
    await keepScreenshot(page, "phone.png", { fullPage: true });
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

// ---- The thinking table's node counts, in node ----

describe("the thinking table's node counts", () => {
  test("fit their column: whole below a hundred thousand, then three figures and a unit", () => {
    for (const [count, shown] of [
      [0, "0"],
      [99999, "99,999"],
      [100000, "100k"],
      [987654, "988k"],
      [999999, "1.00M"],
      [1234567, "1.23M"],
      [14349000, "14.3M"],
      [143000000, "143M"],
      [999999999, "1.00G"],
      [2054000000, "2.05G"],
    ]) {
      assert.equal(countText(count), shown, String(count));
      assert.ok(shown.length <= 6, shown);
    }
  });
});
