// The reviewed game as an annotated PGN: its headers (with the annotator), each move followed
// by the engine's score of the position after it as {[%eval 0.35]} (White's side in pawns;
// #3 and #-2 for mates), and for a marked move its NAG, a comment naming the mark, and the
// engine's better move with its line as a variation.
import { sanLine } from "./lines.js";

function evalText(score) {
  if (score.mated) return null; // the game's result says it
  if (score.mate !== null) return `#${score.mate}`;
  return (score.cp / 100).toFixed(2);
}

function quoted(value) {
  return `"${String(value).replaceAll("\\", "\\\\").replaceAll('"', '\\"')}"`;
}

// A variation from the position of a move (its number and colour): the line's SAN moves
// with their numbers.
function variation(fen, pv) {
  const { sans } = sanLine(fen, pv);
  if (sans.length === 0) return null;
  let number = Number(fen.split(" ")[5]);
  let white = fen.split(" ")[1] === "w";
  const parts = [];
  for (const [index, san] of sans.entries()) {
    if (white) parts.push(`${number}.`);
    else if (index === 0) parts.push(`${number}...`);
    parts.push(san);
    if (!white) number++;
    white = !white;
  }
  return `(${parts.join(" ")})`;
}

// review: { headers, startFen, moves, result, evals (by position), marks (by move) },
// annotator: the engine's name.
export function annotatedPgn(review, annotator) {
  const headers = { ...review.headers, Annotator: annotator };
  headers.Result ??= review.result;
  const lines = Object.entries(headers).map(([name, value]) => `[${name} ${quoted(value)}]`);
  const words = [];
  let needNumber = true; // a black move after a comment or variation takes its number again
  for (const [index, move] of review.moves.entries()) {
    if (move.color === "w") words.push(`${move.number}.`);
    else if (needNumber) words.push(`${move.number}...`);
    words.push(move.san);
    const mark = review.marks[index];
    if (mark) words.push(mark.nag);
    const after = review.evals[index + 1];
    const before = review.evals[index];
    const notes = [];
    const text = after && evalText(after.score);
    if (text !== null && text !== undefined) notes.push(`[%eval ${text}]`);
    let line = null;
    if (mark && before?.pv?.length) {
      const better = sanLine(move.before, before.pv.slice(0, 1)).sans[0];
      notes.push(`${mark.name}. ${better} was better.`);
      line = variation(move.before, before.pv);
    }
    if (notes.length > 0) words.push(`{${notes.join(" ")}}`);
    if (line) words.push(line);
    needNumber = notes.length > 0 || line !== null;
  }
  words.push(headers.Result);
  // The move text wrapped at 80 columns, between words; a comment is kept on one line.
  const units = words.flatMap((word) => (word.startsWith("{") ? [word] : word.split(" ")));
  const text = [];
  let current = "";
  for (const unit of units) {
    if (current && current.length + 1 + unit.length > 80) {
      text.push(current);
      current = unit;
    } else {
      current = current ? `${current} ${unit}` : unit;
    }
  }
  if (current) text.push(current);
  return `${lines.join("\n")}\n\n${text.join("\n")}\n`;
}
