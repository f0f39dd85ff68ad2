// Reading a FEN typed or pasted by the visitor: each of its six fields checked in turn, so that
// a FEN refused says which field is wrong and why; then what chess.js checks beyond the
// fields (the kings, pawns on the first and last ranks), and that the side not to move is not
// in check (a position the engine refuses). A FEN of four fields takes "0 1" for the
// counters.
import { Chess, validateFen } from "./vendor/chess.js/chess.js";

const FieldNames = [
  "1st field (piece placement)",
  "2nd field (side to move)",
  "3rd field (castling rights)",
  "4th field (en passant square)",
  "5th field (halfmove clock)",
  "6th field (move number)",
];

// The FEN's position in chess.js's form (six fields), or throws an Error whose message names
// the field at fault.
export function readFen(text) {
  const fields = String(text).trim().split(/\s+/).filter(Boolean);
  if (fields.length === 0) throw new Error("the FEN is empty");
  if (fields.length === 4) fields.push("0", "1");
  if (fields.length !== 6) {
    throw new Error(`the FEN has ${fields.length} field${fields.length === 1 ? "" : "s"}; it needs 6 (or 4)`);
  }
  const fail = (index, why) => {
    throw new Error(`the FEN's ${FieldNames[index]} "${fields[index]}": ${why}`);
  };
  const ranks = fields[0].split("/");
  if (ranks.length !== 8) fail(0, `${ranks.length} ranks, not 8`);
  for (const [index, rank] of ranks.entries()) {
    if (/[^pnbrqkPNBRQK1-8]/.test(rank)) fail(0, `rank ${8 - index} holds "${rank.match(/[^pnbrqkPNBRQK1-8]/)[0]}", which is no piece`);
    const squares = [...rank].reduce((sum, c) => sum + (/\d/.test(c) ? Number(c) : 1), 0);
    if (squares !== 8) fail(0, `rank ${8 - index} covers ${squares} squares, not 8`);
  }
  for (const [colour, king] of [["White", "K"], ["Black", "k"]]) {
    const count = fields[0].split(king).length - 1;
    if (count !== 1) fail(0, `${count} ${colour.toLowerCase()} kings`);
  }
  if (/[pP]/.test(ranks[0] + ranks[7])) fail(0, "a pawn on the first or last rank");
  if (!/^[wb]$/.test(fields[1])) fail(1, 'it must be "w" or "b"');
  if (!/^(-|K?Q?k?q?)$/.test(fields[2]) || fields[2] === "") {
    fail(2, 'it must be "-" or some of "KQkq" in that order (this page plays standard chess only)');
  }
  if (fields[3] !== "-") {
    const rank = fields[1] === "w" ? "6" : "3";
    if (!/^[a-h][36]$/.test(fields[3])) fail(3, 'it must be "-" or a square on the 3rd or 6th rank');
    if (fields[3][1] !== rank) fail(3, `with ${fields[1] === "w" ? "White" : "Black"} to move it must be on rank ${rank}`);
  }
  if (!/^\d+$/.test(fields[4])) fail(4, "it must be a number of half moves");
  if (!/^\d+$/.test(fields[5]) || Number(fields[5]) < 1) fail(5, "it must be a number from 1");
  const fen = fields.join(" ");
  const check = validateFen(fen);
  if (!check.ok) {
    const why = check.error.replace(/^Invalid FEN: /, "");
    const field = /castl/i.test(why) ? 2 : /en.passant/i.test(why) ? 3 : 0;
    fail(field, why);
  }
  // The side that has just moved may not have left its king in check.
  const turned = fields.slice();
  turned[1] = fields[1] === "w" ? "b" : "w";
  turned[3] = "-";
  if (new Chess(turned.join(" ")).inCheck()) {
    fail(1, `${fields[1] === "w" ? "Black" : "White"}, the side not to move, is in check`);
  }
  return fen;
}
