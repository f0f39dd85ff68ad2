// How the review marks a move: by how much of the mover's expected score it gives away. The
// expected score of a position is 1 / (1 + 10^(-cp / 400)) from the engine's score in
// centipawns (clamped at ±1000; a mate counts as a won or lost game, 1 or 0). A move that the
// engine itself chose in the position before it is never marked.
import { clampedScore } from "./lines.js";

// The least loss of expected score for each mark, the strongest first; with their NAGs.
export const Marks = [
  { kind: "blunder", loss: 0.3, nag: "$4", symbol: "??", name: "Blunder" },
  { kind: "mistake", loss: 0.2, nag: "$2", symbol: "?", name: "Mistake" },
  { kind: "inaccuracy", loss: 0.1, nag: "$6", symbol: "?!", name: "Inaccuracy" },
];

export const MarksText =
  "A move is marked by how much of the mover's expected score it loses, the expected score " +
  "being 1 / (1 + 10^(−cp/400)) of the engine's score in centipawns (clamped at ±10 pawns; a " +
  "mate is a won or lost game): inaccuracy (?!) from 0.10, mistake (?) from 0.20, blunder (??) " +
  "from 0.30. The engine's own choice is never marked.";

// White's expected score for a White's-side score.
export function expectedScore(score) {
  if (score.mated) return score.mated === "w" ? 0 : 1;
  if (score.mate !== null) return score.mate > 0 ? 1 : 0;
  const cp = clampedScore(score);
  return 1 / (1 + 10 ** (-cp / 400));
}

// The mark of a move (chess.js's, with its colour and lan) from a position scored before to
// one scored after (White's side), the engine's best move there being best: the Marks entry
// with the loss, or null.
export function markOf(move, before, after, best) {
  if (!before || !after || move.lan === best) return null;
  const gain = expectedScore(after) - expectedScore(before);
  const loss = move.color === "w" ? -gain : gain;
  const mark = Marks.find((entry) => loss >= entry.loss);
  return mark ? { ...mark, lossValue: loss } : null;
}
