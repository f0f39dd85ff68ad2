// What the views show of the engine's search and of a game: scores turned to White's side, as
// text and as a clamped number, lines of coordinate moves as SAN with move numbers, and a
// game's moves as a numbered list.
import { Chess } from "./vendor/chess.js/chess.js";

// Centipawns beyond this (and mates) count as this much: a won or lost game.
export const ScoreBound = 1000;

// A UCI score ({ cp, mate }, the side to move's) from White's side.
export function whiteScore(score, sideToMove) {
  const sign = sideToMove === "w" ? 1 : -1;
  return score.mate !== null ? { cp: null, mate: sign * score.mate } : { cp: sign * score.cp, mate: null };
}

// A White's-side score as centipawns within ±ScoreBound; a mate (mated: the side that is
// checkmated, for a position where the game is over) at the edge.
export function clampedScore(score) {
  if (score.mated) return score.mated === "w" ? -ScoreBound : ScoreBound;
  if (score.mate !== null) return score.mate > 0 ? ScoreBound : -ScoreBound;
  return Math.max(-ScoreBound, Math.min(ScoreBound, score.cp));
}

// "+0.35", "-1.20", "#3", "#-2"; a checkmate on the board as "1-0" or "0-1".
export function scoreText(score) {
  if (score.mated) return score.mated === "w" ? "0-1" : "1-0";
  if (score.mate !== null) return `#${score.mate}`;
  return (score.cp > 0 ? "+" : "") + (score.cp / 100).toFixed(2);
}

// A line of coordinate moves from a position in SAN, with move numbers ("12… Nf6 13. e5"),
// as far as its moves are legal; sans holds the moves alone.
export function sanLine(fen, moves) {
  const game = new Chess(fen);
  const parts = [];
  const sans = [];
  for (const text of moves) {
    let move;
    try {
      move = game.move({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] });
    } catch {
      break;
    }
    const number = game.moveNumber() - (move.color === "b" ? 1 : 0);
    if (move.color === "w") parts.push(`${number}.`);
    else if (sans.length === 0) parts.push(`${number}…`);
    parts.push(move.san);
    sans.push(move.san);
  }
  return { text: parts.join(" "), sans };
}

// The side to move of a FEN.
export function sideToMove(fen) {
  return fen.split(" ")[1];
}

// A node count in at most six characters: "98,765" whole below a hundred thousand, then in
// thousands, millions and billions to three figures ("143k", "1.43M", "14.3M", "143M", "2.05G").
export function countText(count) {
  if (count < 1e5) return count.toLocaleString("en");
  for (const [unit, size] of [["k", 1e3], ["M", 1e6], ["G", 1e9]]) {
    const scaled = count / size;
    // Rounded to three figures first: 999,999 is "1.00M", not "1000k".
    const figures = Number(scaled.toPrecision(3));
    if (figures < 1000 || unit === "G") {
      return `${figures >= 100 ? figures.toFixed(0) : figures >= 10 ? figures.toFixed(1) : figures.toFixed(2)}${unit}`;
    }
  }
}

// The list element filled with the moves (chess.js's verbose history), a numbered item a
// move: White's and Black's SAN, "…" in White's place when the moves begin with Black's. The
// list is filled anew only when the moves have changed, and then scrolled to its end, the
// last move in view.
export function fillMoveList(list, moves) {
  const key = moves.map((move) => move.lan).join(" ") + (moves[0]?.before ?? "");
  if (list.dataset.moves === key) return;
  list.dataset.moves = key;
  list.replaceChildren();
  let item = null;
  for (const move of moves) {
    if (move.color === "w" || !item) {
      item = document.createElement("li");
      item.value = Number(move.before.split(" ")[5]);
      list.append(item);
      if (move.color === "b") item.append(Object.assign(document.createElement("span"), { textContent: "…" }));
    }
    item.append(Object.assign(document.createElement("span"), { textContent: move.san }));
  }
  list.scrollTop = list.scrollHeight;
}
