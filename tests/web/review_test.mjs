// The Analysis board and the Review, in headless chromium: the engine's best lines and their
// arrows on positions played or set from a FEN, bad FENs refused; a game read from a PGN
// reviewed, its hung queen marked a blunder with a better move, the annotated PGN exported
// and replayed; bad PGNs refused with their place named while the review shown stays. The
// PGN reader is also run in node, on the build's own module.
//
//   node --test tests/web/review_test.mjs (VELMO_WEB_BUILD: the build folder)
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { after, before, describe, test } from "node:test";
import { Chess, Patience, boardPlacement, clickMove, dragMove, openBrowser, openPage } from "./browser.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const buildFolder = path.resolve(process.env.VELMO_WEB_BUILD ?? "build-web");
const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// A club game in which White, about level, leaves its queen to a rook at move 20 (20. Qa4,
// taken by 20... Rxa4); with comments, a nested variation and NAGs in its text.
const QueenHung = readFileSync(path.join(here, "data", "queen_hung.pgn"), "utf8");
const QueenHungPly = 39;
const ShortGame = '[White "A"]\n[Black "B"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *\n';

const { readPgn } = await import(pathToFileURL(path.join(buildFolder, "pgn.js")));

let session;
before(async () => {
  session = await openBrowser(buildFolder);
});
after(async () => {
  await session?.close();
});

// ---- The views' boards, driven as a person drives them ----

async function showsPlacement(page, boardId, fen) {
  for (let i = 0; i < 50; i++) {
    if ((await boardPlacement(page, boardId)) === fen.split(" ")[0]) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.fail(`the board does not show ${fen}`);
}

async function openView(view) {
  const page = await openPage(session);
  await page.click(`#tabs [data-tab="${view}"]`);
  await page.waitForFunction((view) => document.body.dataset.view === view, { timeout: Patience }, view);
  return page;
}

function played(fen, lan) {
  const game = new Chess(fen);
  game.move(lan);
  return game.fen();
}

function legalIn(fen, lan) {
  return new Chess(fen).moves({ verbose: true }).some((move) => move.lan === lan);
}

// ---- The Analysis board ----

// The lines shown once count of them have reached depth, all of the position fen.
async function analysisLines(page, fen, count, depth = 3) {
  const lines = await page.waitForFunction(
    (fen, count, depth) => {
      if (document.getElementById("analysis").dataset.fen !== fen) return null;
      const rows = [...document.querySelectorAll("#analysis-lines tr")].map((row) => ({
        multipv: Number(row.dataset.multipv),
        move: row.dataset.move,
        depth: Number(row.cells[0].textContent),
        score: row.cells[1].textContent,
        line: row.cells[2].textContent,
      }));
      const arrows = [...document.querySelectorAll("#analysis-board g.arrow")].map((g) => ({
        squares: g.dataset.arrow,
        best: g.classList.contains("arrow-pv-best"),
      }));
      return rows.length === count && rows.every((row) => row.depth >= depth) ? { rows, arrows } : null;
    },
    { timeout: Patience },
    fen,
    count,
    depth,
  );
  return lines.jsonValue();
}

function checkLines({ rows, arrows }, fen, count) {
  assert.equal(rows.length, count);
  assert.deepEqual(rows.map((row) => row.multipv), Array.from({ length: count }, (_, i) => i + 1));
  for (const row of rows) {
    assert.ok(legalIn(fen, row.move), `${row.move} is not legal in ${fen}`);
    assert.match(row.score, /^([+-]?\d+\.\d\d|#-?\d+)$/);
    const san = new Chess(fen).move({ from: row.move.slice(0, 2), to: row.move.slice(2, 4), promotion: row.move[4] }).san;
    assert.ok(row.line.includes(san), `the line "${row.line}" starts with ${san}`);
  }
  assert.equal(new Set(rows.map((row) => row.move)).size, count, "the lines' first moves differ");
  // One arrow a line, the best line's the strong one.
  assert.deepEqual(arrows.map((a) => a.squares).sort(), rows.map((row) => row.move.slice(0, 4)).sort());
  assert.deepEqual(arrows.filter((a) => a.best).map((a) => a.squares), [rows[0].move.slice(0, 4)]);
}

describe("the analysis board", () => {
  let page;
  before(async () => {
    page = await openView("analysis");
  });
  after(async () => {
    await page?.close();
  });

  test("its lines and arrows follow the line count and each move, and step back", async () => {
    await page.select("#analysis-multipv", "3");
    checkLines(await analysisLines(page, StartFen, 3), StartFen, 3);
    assert.match(await page.$eval("#analysis-engine", (e) => e.textContent),
      /^Velmo \d+\.\d+\.\d+, \d+ threads?, 64 MB hash; scores from White's side$/);

    // Both sides' moves, by drag and by click; the lines follow each at once.
    await dragMove(page, "e2", "e4", "analysis-board");
    const afterE4 = played(StartFen, "e2e4");
    checkLines(await analysisLines(page, afterE4, 3), afterE4, 3);
    await clickMove(page, "c7", "c5", "analysis-board");
    const afterC5 = played(afterE4, "c7c5");
    await analysisLines(page, afterC5, 3);
    await showsPlacement(page, "analysis-board", afterC5);
    // An illegal move is refused.
    await dragMove(page, "e4", "e6", "analysis-board");
    await showsPlacement(page, "analysis-board", afterC5);

    await page.select("#analysis-multipv", "5");
    checkLines(await analysisLines(page, afterC5, 5), afterC5, 5);
    await page.select("#analysis-multipv", "1");
    checkLines(await analysisLines(page, afterC5, 1), afterC5, 1);

    await page.click("#analysis-back");
    await analysisLines(page, afterE4, 1);
    await page.keyboard.press("ArrowLeft");
    checkLines(await analysisLines(page, StartFen, 1), StartFen, 1);
    await showsPlacement(page, "analysis-board", StartFen);

    // Leaving the view stops the search; coming back starts it again.
    await page.click('#tabs [data-tab="play"]');
    await page.waitForFunction(() => document.getElementById("analysis").dataset.searching === "false", { timeout: Patience });
    await page.click('#tabs [data-tab="analysis"]');
    await page.waitForFunction(() => document.getElementById("analysis").dataset.searching === "true", { timeout: Patience });
    checkLines(await analysisLines(page, StartFen, 1), StartFen, 1);
    assert.deepEqual(page.errors, []);
  });

  test("a position from a FEN is analysed, a promotion played on it; bad FENs are refused by field", async () => {
    await page.select("#analysis-multipv", "2");
    // White mates at once with Qxf7 (the scholar's mate).
    const mating = "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4";
    await page.$eval("#analysis-fen", (input, fen) => (input.value = fen), mating);
    await page.click("#analysis-set");
    const { rows } = await analysisLines(page, mating, 2, 1);
    assert.equal(rows[0].move, "h5f7");
    assert.equal(rows[0].score, "#1");

    const pawn = "8/P6k/8/8/8/8/8/K7 w - - 0 1";
    await page.$eval("#analysis-fen", (input, fen) => (input.value = fen), pawn);
    await page.click("#analysis-set");
    await analysisLines(page, pawn, 2, 1);
    await dragMove(page, "a7", "a8", "analysis-board");
    const queen = await page.waitForSelector('.promotion-dialog-button[data-piece="wq"]', { visible: true, timeout: Patience });
    const box = await queen.boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    const promoted = "Q7/7k/8/8/8/8/8/K7 b - - 0 1";
    checkLines(await analysisLines(page, promoted, 2, 1), promoted, 2);

    for (const [fen, place] of [
      ["rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e5 0 1", /4th field \(en passant square\)/],
      ["rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1", /1st field \(piece placement\).*1st rank/],
      ["rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", /2nd field \(side to move\)/],
      ["rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", /3rd field \(castling rights\)/],
      ["4k3/8/8/8/8/8/8/4K2R b - - 0 1 extra", /7 fields/],
    ]) {
      await page.$eval("#analysis-fen", (input, fen) => (input.value = fen), fen);
      await page.click("#analysis-set");
      await page.waitForFunction(() => !document.getElementById("analysis-error").hidden, { timeout: Patience });
      assert.match(await page.$eval("#analysis-error", (e) => e.textContent), place);
      assert.equal(await page.$eval("#analysis", (e) => e.dataset.fen), promoted);
      await showsPlacement(page, "analysis-board", promoted);
    }
    assert.deepEqual(page.errors, []);
  });
});

// ---- The Review ----

async function reviewGame(page, text, limit) {
  await page.$eval("#review-pgn", (area, text) => (area.value = text), text);
  await page.select("#review-limit", limit);
  await page.click("#review-load");
}

async function reviewDone(page, minutes = 1) {
  await page.waitForFunction(() => document.getElementById("review").dataset.state === "done", {
    timeout: Patience * minutes,
  });
}

const reviewState = (page) =>
  page.$eval("#review", (review) => ({
    state: review.dataset.state,
    ply: Number(review.dataset.ply),
    fen: review.dataset.fen,
    moves: [...document.querySelectorAll("#review-moves span[data-ply]")].map((span) => span.textContent),
    title: document.getElementById("review-title").textContent,
  }));

describe("the review", () => {
  test("a hung queen is marked a blunder with a better move, and the annotated PGN replays", async () => {
    const page = await openView("review");
    // The game from a file: opening it starts the review.
    await page.select("#review-limit", "depth 8");
    const input = await page.$("#review-file");
    await input.uploadFile(path.join(here, "data", "queen_hung.pgn"));
    await page.waitForFunction(() => document.getElementById("review").dataset.state === "analysing", { timeout: Patience });
    assert.ok(!(await page.$eval("#review-progress", (bar) => bar.hidden)), "the progress shows");
    await reviewDone(page, 5);

    const game = new Chess();
    game.loadPgn(QueenHung);
    const history = game.history({ verbose: true });
    const blunder = history[QueenHungPly - 1];
    assert.equal(blunder.san, "Qa4");
    const mark = await page.$eval(`#review-marks li[data-ply="${QueenHungPly}"]`, (item) => ({
      mark: item.dataset.mark,
      better: item.dataset.better,
      text: item.textContent,
    }));
    assert.equal(mark.mark, "blunder", mark.text);
    assert.ok(legalIn(blunder.before, mark.better) && mark.better !== blunder.lan, mark.text);
    const summary = await page.$eval('#review-summary tr[data-side="w"]', (row) => row.cells[3].textContent);
    assert.ok(Number(summary) >= 1);

    // Stepping: a click on the move shows its position with the better move's arrow; keys
    // and buttons step on from there.
    await page.click(`#review-moves span[data-ply="${QueenHungPly}"]`);
    assert.equal((await reviewState(page)).ply, QueenHungPly);
    await showsPlacement(page, "review-board", blunder.after);
    const arrows = await page.$$eval("#review-board g.arrow", (groups) => groups.map((g) => g.dataset.arrow));
    assert.deepEqual(arrows, [mark.better.slice(0, 4)]);
    await page.keyboard.press("ArrowRight");
    assert.equal((await reviewState(page)).ply, QueenHungPly + 1);
    assert.equal(await page.$$eval("#review-board g.arrow", (groups) => groups.length), 0);
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowLeft");
    assert.equal((await reviewState(page)).ply, QueenHungPly - 1);
    await page.click("#review-last");
    assert.equal((await reviewState(page)).fen, game.fen());
    await page.click("#review-first");
    assert.equal((await reviewState(page)).fen, StartFen);
    await page.click("#review-forward");
    assert.equal((await reviewState(page)).fen, history[0].after);
    // A click on the plot shows the position under it: its right edge the last, the middle of
    // its curve about half way.
    const plot = await (await page.$("#review-plot")).boundingBox();
    await page.mouse.click(plot.x + plot.width - 2, plot.y + plot.height / 2);
    assert.equal((await reviewState(page)).ply, history.length);
    const middle = (30 + (320 - 30 - 8) / 2) / 320;
    await page.mouse.click(plot.x + plot.width * middle, plot.y + plot.height / 2);
    assert.ok(Math.abs((await reviewState(page)).ply - history.length / 2) <= 1, String((await reviewState(page)).ply));

    await page.click("#review-export");
    const exported = await page.$eval("#review-output", (area) => area.value);
    const replayed = new Chess();
    replayed.loadPgn(exported);
    assert.equal(replayed.fen(), game.fen());
    assert.deepEqual(replayed.history(), game.history());
    assert.equal(replayed.getHeaders().White, "Harper, J.");
    assert.equal((exported.match(/\{\[%eval (-?\d+\.\d\d|#-?\d+)\]/g) ?? []).length, history.length, exported);
    const betterSan = new Chess(blunder.before).move({ from: mark.better.slice(0, 2), to: mark.better.slice(2, 4), promotion: mark.better[4] }).san;
    assert.ok(exported.replace(/\s+/g, " ").includes(`20. Qa4 $4 {[%eval `), exported);
    assert.ok(exported.replace(/\s+/g, " ").includes(`(20. ${betterSan}`), exported);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("a PGN that cannot be read is refused with its place named, and the review shown stays", async () => {
    const page = await openView("review");
    await reviewGame(page, ShortGame, "depth 4");
    await reviewDone(page);
    await page.click("#review-last");
    const shown = await reviewState(page);
    assert.equal(shown.moves.length, 6);
    for (const [text, place] of [
      [QueenHung.replace("17. Nxb6", "17. Nxb7"), /Move 17 for White, Nxb7 \(line 14\): not a legal move here/],
      [QueenHung.replace("to the rook}", "to the rook"), /line 14: unclosed comment/],
      [QueenHung.replace("9. d4 exd4)", "9. d4 exd4"), /line 11: unclosed variation/],
      [QueenHung.replace('[ECO "C50"]', '[Variant "Chess960"]'), /Variant header says "Chess960": this page plays standard chess only/],
      ["1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Bxc6 dxc6 5. O-O-O *", /Move 5 for White, O-O-O \(line 1\): not a legal move here/],
    ]) {
      await page.$eval("#review-pgn", (area, text) => (area.value = text), text);
      await page.click("#review-load");
      await page.waitForFunction(() => !document.getElementById("review-error").hidden, { timeout: Patience });
      assert.match(await page.$eval("#review-error", (e) => e.textContent), place);
      assert.deepEqual(await reviewState(page), shown);
    }
    // A good PGN clears the message.
    await reviewGame(page, ShortGame, "depth 4");
    assert.ok(await page.$eval("#review-error", (e) => e.hidden));
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

// ---- From the game ----

describe("the game's buttons", () => {
  test("Review this game reviews the game played; Analyse this position analyses its position", async () => {
    const page = await openPage(session);
    await page.waitForFunction(() => document.getElementById("play").dataset.phase === "user", { timeout: Patience });
    await dragMove(page, "e2", "e4");
    await page.waitForFunction(
      (start) => {
        const play = document.getElementById("play");
        return play.dataset.phase === "user" && play.dataset.fen !== start;
      },
      { timeout: Patience },
      StartFen,
    );
    const fen = await page.$eval("#play", (play) => play.dataset.fen);
    const game = new Chess();
    game.move("e4");
    const reply = game.moves().find((san) => {
      const next = new Chess(game.fen());
      next.move(san);
      return next.fen() === fen;
    });
    assert.ok(reply, `${fen} follows 1. e4`);

    await page.click("#to-review");
    await page.waitForFunction(() => document.body.dataset.view === "review", { timeout: Patience });
    await reviewDone(page);
    assert.deepEqual((await reviewState(page)).moves, ["e4", reply]);

    await page.click('#tabs [data-tab="play"]');
    await page.click("#to-analysis");
    const count = Number(await page.$eval("#analysis-multipv", (select) => select.value));
    const { rows } = await analysisLines(page, fen, count);
    assert.ok(legalIn(fen, rows[0].move), rows[0].move);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe("an address that names a view", () => {
  test("changed on the open page, switches the view; the browser's back button goes back", async () => {
    const page = await openPage(session);
    await page.waitForFunction(() => document.getElementById("play").dataset.phase === "user", { timeout: Patience });
    const view = () => page.evaluate(() => document.body.dataset.view);
    const shown = (name) => page.waitForFunction((name) => document.body.dataset.view === name, { timeout: Patience }, name);
    await page.goto(`${session.url}#analysis`);
    await shown("analysis");
    await page.waitForFunction(() => document.getElementById("analysis").dataset.searching === "true", { timeout: Patience });
    await page.goto(`${session.url}#review`);
    await shown("review");
    assert.equal(await page.$eval("#review-view", (main) => main.hidden), false);
    await page.goBack();
    await shown("analysis");
    await page.goBack();
    await shown("play");
    assert.equal(await page.$eval("#analysis-view", (main) => main.hidden), true);
    // A fragment that names no view leaves the view as it is.
    await page.goto(`${session.url}#moves`);
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await view(), "play");
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("opens the page on that view, at its top", async () => {
    for (const view of ["review", "analysis"]) {
      const page = await session.browser.newPage();
      await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
      await page.goto(`${session.url}#${view}`, { waitUntil: "load" });
      await page.waitForFunction((view) => document.body.dataset.view === view, { timeout: Patience }, view);
      await new Promise((resolve) => setTimeout(resolve, 500));
      assert.equal(await page.evaluate(() => scrollY), 0, view);
      await page.close();
    }
  });
});

// ---- The readers, in node ----

describe("the readers", () => {
  test("the PGN reader reads past comments, variations, NAGs and move numbers as chess.js does", () => {
    const Noted = '{Annotated by A.}\n[Event "a"]\n{the round}\n[Round "4"]\n\n1. e4 e5 *';
    assert.deepEqual(readPgn(Noted).headers, { Event: "a", Round: "4" });
    const game = new Chess();
    game.loadPgn(QueenHung);
    const read = readPgn(QueenHung);
    assert.deepEqual(read.moves.map((move) => move.san), game.history());
    assert.equal(read.result, "0-1");
    assert.equal(read.headers.Round, "4");
    assert.equal(read.more, false);

    for (const [text, sans, more = false] of [
      ["1.e4 e5 2.Nf3!? Nc6?? 3.Bb5 $1 a6 4.0-0 *", "e4 e5 Nf3 Nc6 Bb5 a6 O-O"],
      ["1. e4 (1. d4 (1. c4) d5 {x (y} ; ) z\n) 1... e5 2. Nf3 1-0", "e4 e5 Nf3"],
      ["% an escape line\n1. d4\n%1. e4\nd5 1/2-1/2", "d4 d5"],
      ['[FEN "4k3/8/8/8/8/8/8/4K2R w K - 0 1"]\n[SetUp "1"]\n\n1. O-O Kd7 *', "O-O Kd7"],
      ['[Event "a"]\n\n1. e4 *\n\n[Event "b"]\n\n1. d4 *', "e4", true],
      ["1. e4 e5\n\n[Event \"b\"]\n1. d4 *", "e4 e5", true],
      // A comment before the headers, and one among them, is a note on the game.
      [Noted, "e4 e5"],
    ]) {
      const result = readPgn(text);
      assert.equal(result.moves.map((move) => move.san).join(" "), sans, text);
      assert.equal(result.more, more, text);
    }
    for (const [text, message] of [
      ["1. e4 e5 2. Qh5 {unclosed\n3. Qxf7", /line 1: unclosed comment/],
      ["1. e4 e5\n2. Nf3 (2. Bc4 (2... Nf6) Nc6\n3. Bb5 *", /line 2: unclosed variation/],
      ["1. e4 ) e5 *", /line 1: a "\)" that closes no variation/],
      ["1. e4 e5\n2. Nf3 } Nc6 *", /line 2: a "}" that closes nothing/],
      ["1. e4 ] e5 *", /line 1: a "]" that closes nothing/],
      ["1. e4 e5 2. Ke3 *", /Move 2 for White, Ke3 \(line 1\): not a legal move here/],
      ["1. e4 e5 2. Nf3 hello *", /Move 2 for Black, hello \(line 1\): not a move/],
      ['[Event "x"]\n[White "y]\n\n1. e4 *', /line 2: a header/],
      ['[Variant "fischerandom"]\n\n1. e4 *', /Variant header says "fischerandom"/],
      ['[FEN "8/8/8/8/8/8/8/8 w - - 0 1"]\n\n1. e4 *', /FEN header: The FEN's 1st field/],
      ['[Event "x"]\n\n*', /no moves/],
      ["", /empty/],
    ]) {
      assert.throws(() => readPgn(text), message, text);
    }
  });
});
