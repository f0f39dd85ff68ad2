// The Review: a game read from a PGN (pasted, or a .pgn file opened) replayed on a board of
// its own, every position of its mainline searched by the engine for the time or depth
// chosen, one after the other, the score plotted over the game, the moves that lost much
// marked (marks.js) with the engine's better move and its line, and the game exported as an
// annotated PGN (annotate.js). The visitor steps through the positions with the buttons, the
// arrow keys, or a click on a move, a mark or the plot. A PGN that cannot be read is refused
// with its place named, and the review shown stays.
import { COLOR } from "./vendor/cm-chessboard/src/Chessboard.js";
import { Chess } from "./vendor/chess.js/chess.js";
import { analyserInfo, search, startAnalyser, stopSearch } from "./analyser.js";
import { annotatedPgn } from "./annotate.js";
import { clampedScore, sanLine, ScoreBound, scoreText, sideToMove, whiteScore } from "./lines.js";
import { MarksText, markOf } from "./marks.js";
import { PgnError, readPgn } from "./pgn.js";
import { plotFrame, plotPly } from "./plot.js";
import { ArrowKind, keyForPage, makeBoard } from "./views.js";

const $ = (id) => document.getElementById(id);

const state = {
  board: null, // made on the first visit, when the board's element has a size
  active: false,
  review: null, // the game under review, below
  loops: 0, // counts the analysis loops started; an older one gives up
};

// A review: { headers, startFen, moves, result, more, limit, evals: by position (0: the
// start, i: after i moves) { score, best, pv, depth }, marks: by move, ply: the position
// shown, fens: by position }.
function newReview(game, limit) {
  const fens = [game.startFen, ...game.moves.map((move) => move.after)];
  return { ...game, limit, fens, evals: [], marks: [], ply: 0 };
}

// ---- Reading the game ----

function load() {
  let game;
  try {
    game = readPgn($("review-pgn").value);
  } catch (error) {
    if (!(error instanceof PgnError)) throw error;
    showError(`Not reviewed: ${error.message}.`);
    return;
  }
  showError("");
  state.review = newReview(game, $("review-limit").value);
  state.board.showFen(state.review.fens[0], false);
  render();
  analyseGame();
}

async function openFile() {
  const file = $("review-file").files[0];
  if (!file) return;
  $("review-pgn").value = await file.text();
  $("review-file").value = "";
  load();
}

// ---- The engine's pass over the game ----

// The score of a position where the game has ended, without a search; null otherwise.
function endScore(fen) {
  const game = new Chess(fen);
  if (game.isCheckmate()) return { cp: null, mate: null, mated: game.turn() };
  if (game.isStalemate() || game.isInsufficientMaterial()) return { cp: 0, mate: null };
  return null;
}

// Searches the positions not yet searched, in order; stops when the view is left or another
// game is read (the search then under way is dropped, and taken up again on return).
async function analyseGame() {
  const loop = ++state.loops;
  const review = state.review;
  while (state.active && review === state.review && loop === state.loops) {
    const index = review.fens.findIndex((_, i) => !review.evals[i]);
    if (index < 0) break;
    render();
    const fen = review.fens[index];
    const ended = endScore(fen);
    if (ended) {
      review.evals[index] = { score: ended, best: null, pv: [], depth: 0 };
      continue;
    }
    // A position with one move: the engine answers without a search, so the position after
    // that move is searched and its line follows the move.
    const legal = new Chess(fen).moves({ verbose: true });
    const forced = legal.length === 1 ? legal[0].lan : null;
    const forcedEnd = forced && endScore(legal[0].after);
    if (forcedEnd) {
      review.evals[index] = { score: forcedEnd, best: forced, pv: [forced], depth: 0 };
      continue;
    }
    let last = null;
    let result;
    try {
      result = await search(
        {
          start: review.startFen,
          moves: [...review.moves.slice(0, index).map((move) => move.lan), ...(forced ? [forced] : [])],
          multipv: 1,
          go: review.limit,
          fresh: index === 0,
        },
        (info) => {
          if (info.multipv === 1 && !info.bound) last = info;
        },
      );
    } catch (error) {
      $("review-note").textContent = `The engine did not start: ${error.message}`;
      return;
    }
    if (!result || result.stopped || loop !== state.loops || review !== state.review) return;
    const searched = forced ? legal[0].after : fen;
    const pv = last ? last.pv : result.bestmove ? [result.bestmove] : [];
    review.evals[index] = {
      score: last ? whiteScore(last.score, sideToMove(searched)) : endScore(searched) ?? { cp: 0, mate: null },
      best: forced ?? pv[0] ?? null,
      pv: forced ? [forced, ...pv] : pv,
      depth: last?.depth ?? 0,
    };
    markMoves(review);
  }
  render();
}

function markMoves(review) {
  review.moves.forEach((move, index) => {
    review.marks[index] = markOf(move, review.evals[index]?.score, review.evals[index + 1]?.score, review.evals[index]?.best);
  });
}

function analysed(review) {
  return review.evals.filter(Boolean).length;
}

// ---- Stepping through the game ----

function showPly(ply) {
  const review = state.review;
  if (!review) return;
  ply = Math.max(0, Math.min(review.moves.length, ply));
  if (ply === review.ply) return;
  const forward = ply === review.ply + 1;
  review.ply = ply;
  state.board.showFen(review.fens[ply], forward);
  render();
}

// ---- Showing it ----

function moveName(move) {
  return `${move.number}${move.color === "w" ? "." : "…"} ${move.san}`;
}

// The better move of a marked move and its line, as text.
function betterText(review, index) {
  const before = review.evals[index];
  const line = sanLine(review.moves[index].before, before.pv);
  return { better: line.sans[0], line: line.text };
}

function render() {
  const review = state.review;
  const section = $("review");
  if (!review) return;
  const done = analysed(review) === review.fens.length;
  section.dataset.state = done ? "done" : "analysing";
  section.dataset.ply = String(review.ply);
  section.dataset.fen = review.fens[review.ply];

  const { headers } = review;
  const players = `${headers.White ?? "?"} – ${headers.Black ?? "?"}`;
  $("review-title").textContent = `Review: ${players}${headers.Result ? `, ${headers.Result}` : ""}`;
  const facts = [headers.Event, headers.Site, headers.Date].filter((v) => v && v !== "?" && !/^\?+\.\?+\.\?+$/.test(v));
  const notes = [];
  if (facts.length) notes.push(`${facts.join(", ")}.`);
  if (review.more) notes.push("The PGN holds more than one game: this is the first.");
  const limit = $("review-limit").querySelector(`option[value="${review.limit}"]`)?.textContent ?? review.limit;
  notes.push(done
    ? `${analyserInfo.name} looked at each position for ${limit}.`
    : `${analyserInfo.name} is looking at position ${analysed(review) + 1} of ${review.fens.length} (${limit} each)…`);
  $("review-note").textContent = notes.join(" ");
  const progress = $("review-progress");
  progress.hidden = done;
  progress.max = review.fens.length;
  progress.value = analysed(review);

  renderSummary(review);
  renderMoves(review);
  renderMarks(review);
  renderPlot(review);
  renderBoard(review);
  $("review-export").disabled = !done;
  for (const [id, off] of [["review-first", review.ply === 0], ["review-back", review.ply === 0],
    ["review-forward", review.ply === review.moves.length], ["review-last", review.ply === review.moves.length]]) {
    $(id).disabled = off;
  }
}

function renderBoard(review) {
  const ply = review.ply;
  const move = review.moves[ply - 1];
  state.board.markMove(move ?? null);
  const mark = move && review.marks[ply - 1];
  const evaluation = review.evals[ply];
  const parts = [];
  if (move) parts.push(`${moveName(move)}${mark ? mark.symbol : ""}`);
  else parts.push("The start position.");
  if (evaluation) parts.push(`Score ${scoreText(evaluation.score)}${evaluation.depth ? ` (depth ${evaluation.depth})` : ""}.`);
  const detail = $("review-detail");
  detail.replaceChildren(parts.join(" "));
  const arrows = [];
  if (mark) {
    const { better, line } = betterText(review, ply - 1);
    const best = review.evals[ply - 1].best;
    detail.append(document.createElement("br"),
      Object.assign(document.createElement("span"), { className: `mark-${mark.kind}`, textContent: `${mark.name}. ` }),
      `Better: ${better}, with ${line}.`);
    detail.dataset.better = best;
    arrows.push({ from: best.slice(0, 2), to: best.slice(2, 4), kind: ArrowKind.better });
  } else {
    delete detail.dataset.better;
  }
  detail.dataset.mark = mark ? mark.kind : "";
  state.board.showArrows(arrows);
  $("review-status").textContent = new Chess(review.fens[ply]).isCheckmate() ? "Checkmate." : "";
}

function renderSummary(review) {
  const table = $("review-summary");
  const body = table.querySelector("tbody");
  body.replaceChildren();
  for (const [colour, name] of [["w", "White"], ["b", "Black"]]) {
    const row = document.createElement("tr");
    row.dataset.side = colour;
    row.append(Object.assign(document.createElement("th"), { textContent: review.headers[name] ? `${name} (${review.headers[name]})` : name }));
    for (const kind of ["inaccuracy", "mistake", "blunder"]) {
      const count = review.moves.filter((move, i) => move.color === colour && review.marks[i]?.kind === kind).length;
      row.append(Object.assign(document.createElement("td"), { textContent: String(count), className: `mark-${kind}` }));
    }
    body.append(row);
  }
  table.hidden = false;
}

function renderMoves(review) {
  const list = $("review-moves");
  list.replaceChildren();
  let item = null;
  review.moves.forEach((move, index) => {
    if (move.color === "w" || !item) {
      item = document.createElement("li");
      item.value = move.number;
      list.append(item);
      if (move.color === "b") item.append(Object.assign(document.createElement("span"), { textContent: "…" }));
    }
    const mark = review.marks[index];
    const span = Object.assign(document.createElement("span"), { textContent: move.san + (mark ? mark.symbol : "") });
    span.dataset.ply = String(index + 1);
    if (mark) {
      span.classList.add(`mark-${mark.kind}`);
      span.dataset.mark = mark.kind;
    }
    if (index + 1 === review.ply) span.classList.add("current");
    item.append(span);
  });
  list.querySelector(".current")?.scrollIntoView({ block: "nearest" });
}

function renderMarks(review) {
  const list = $("review-marks");
  list.replaceChildren();
  review.moves.forEach((move, index) => {
    const mark = review.marks[index];
    if (!mark) return;
    const { better, line } = betterText(review, index);
    const item = document.createElement("li");
    item.dataset.ply = String(index + 1);
    item.dataset.mark = mark.kind;
    item.dataset.better = review.evals[index].best;
    item.append(
      Object.assign(document.createElement("span"), { className: `mark-${mark.kind}`, textContent: `${moveName(move)}${mark.symbol}` }),
      ` ${mark.name.toLowerCase()} (${scoreText(review.evals[index].score)} → ${scoreText(review.evals[index + 1].score)}); better ${better}: ${line}`,
    );
    list.append(item);
  });
  if (!list.firstChild && analysed(review) === review.fens.length) {
    list.append(Object.assign(document.createElement("li"), { textContent: "none" }));
  }
}

function renderPlot(review) {
  const { x, y, parts, top, bottom } = plotFrame(ScoreBound, review.moves.length);
  parts.push(`<line class="current" x1="${x(review.ply)}" x2="${x(review.ply)}" y1="${top}" y2="${bottom}"/>`);
  const points = [];
  review.evals.forEach((evaluation, ply) => evaluation && points.push([ply, x(ply), y(clampedScore(evaluation.score))]));
  if (points.length > 1) {
    parts.push(`<polyline class="curve" points="${points.map(([, px, py]) => `${px},${py}`).join(" ")}"/>`);
  }
  for (const [ply, px, py] of points) {
    const mark = review.marks[ply - 1];
    if (mark) parts.push(`<circle class="mark-${mark.kind}" cx="${px}" cy="${py}" r="3"/>`);
  }
  $("review-plot").innerHTML = parts.join("");
}

function showError(text) {
  const element = $("review-error");
  element.textContent = text;
  element.hidden = !text;
}

function exportPgn() {
  const review = state.review;
  if (!review || analysed(review) !== review.fens.length) return;
  const text = annotatedPgn(review, analyserInfo.name);
  const area = $("review-output");
  area.hidden = false;
  area.value = text;
  area.select();
  // The clipboard takes it where the browser allows; the text stays shown to copy by hand.
  navigator.clipboard?.writeText(text).catch(() => {});
}

// ---- Entering and leaving the view ----

function enter() {
  if (state.active) return;
  state.active = true;
  if (!state.board) {
    state.board = makeBoard($("review-board"), new Chess().fen());
    startAnalyser().catch((error) => ($("review-note").textContent = `The engine did not start: ${error.message}`));
  }
  if (state.review) analyseGame();
}

function leave() {
  if (!state.active) return;
  state.active = false;
  state.loops++;
  stopSearch();
}

$("review-thresholds").textContent = MarksText;
document.addEventListener("viewchange", (event) => (event.detail.view === "review" ? enter() : leave()));
if (document.body.dataset.view === "review") enter();

$("review-load").addEventListener("click", load);
$("review-file").addEventListener("change", openFile);
$("review-export").addEventListener("click", exportPgn);
$("review-first").addEventListener("click", () => showPly(0));
$("review-back").addEventListener("click", () => showPly((state.review?.ply ?? 0) - 1));
$("review-forward").addEventListener("click", () => showPly((state.review?.ply ?? 0) + 1));
$("review-last").addEventListener("click", () => showPly(Infinity));
$("review-flip").addEventListener("click", () =>
  state.board?.setOrientation(state.board.getOrientation() === COLOR.white ? COLOR.black : COLOR.white));
for (const id of ["review-moves", "review-marks"]) {
  $(id).addEventListener("click", (event) => {
    const target = event.target.closest("[data-ply]");
    if (target) showPly(Number(target.dataset.ply));
  });
}
$("review-plot").addEventListener("click", (event) => {
  const review = state.review;
  if (!review) return;
  const box = $("review-plot").getBoundingClientRect();
  showPly(plotPly((event.clientX - box.left) / box.width, review.moves.length));
});
document.addEventListener("keydown", (event) => {
  if (!state.active || !state.review || !keyForPage(event)) return;
  const step = { ArrowLeft: -1, ArrowRight: 1 }[event.key];
  if (step) showPly(state.review.ply + step);
  else if (event.key === "Home") showPly(0);
  else if (event.key === "End") showPly(Infinity);
  else return;
  event.preventDefault();
});
