// What every board of the page does as a move is made on it: the dots on the squares the
// piece picked up can go to, and the legal moves (one, or four promotions) to the square it is
// dropped on, the dots then cleared. The rules are chess.js's.
import { MARKER_TYPE } from "./vendor/cm-chessboard/src/extensions/markers/Markers.js";

// Marks where the piece on square can go; whether it can go anywhere.
export function showTargets(board, game, square) {
  const moves = game.moves({ square, verbose: true });
  for (const move of moves) board.addMarker(MARKER_TYPE.dot, move.to);
  return moves.length > 0;
}

// The legal moves from one square to another, the dots cleared.
export function movesTo(board, game, from, to) {
  board.removeMarkers(MARKER_TYPE.dot);
  return game.moves({ square: from, verbose: true }).filter((move) => move.to === to);
}
