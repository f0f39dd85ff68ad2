// A FEN typed into the game's settings, read field by field: the game starts from it only when
// every field reads, and a FEN refused says which field is wrong and what is wrong in it. The
// page plays standard chess: castling rights need the king and the rook on their home squares
// (a Chess960 start is refused at the castling field). The position must also be one a game
// can reach as far as the engine checks it: one king a side, no pawn on the first or last
// rank, the side not to move not in check.
import { Chess } from "./vendor/chess.js/chess.js";

const FieldNames = [
  "1st field (piece placement)",
  "2nd field (side to move)",
  "3rd field (castling rights)",
  "4th field (en passant square)",
  "5th field (halfmove clock)",
  "6th field (move number)",
];

const Ordinals = ["1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th"];

// What castling each letter gives, and the king's and the rook's home squares it needs.
const Castlings = {
  K: { who: "White", side: "king's", king: "e1", rook: "h1" },
  Q: { who: "White", side: "queen's", king: "e1", rook: "a1" },
  k: { who: "Black", side: "king's", king: "e8", rook: "h8" },
  q: { who: "Black", side: "queen's", king: "e8", rook: "a8" },
};

// { fen } with the six fields (a FEN of four takes "0 1" for the counters), or { error }.
export function checkFen(text) {
  const fields = String(text).trim().split(/\s+/).filter(Boolean);
  if (fields.length === 4) fields.push("0", "1");
  if (fields.length !== 6) {
    return {
      error: `The FEN has ${fields.length} field${fields.length === 1 ? "" : "s"}; it needs 6 ` +
        "(placement, side to move, castling, en passant, halfmove clock, move number), or the first 4.",
    };
  }
  const wrong = (index, what) => ({ error: `The FEN's ${FieldNames[index]} ${what}.` });
  const [placement, side, castling, enPassant, halfmoves, moveNumber] = fields;

  // The placement: eight ranks from the 8th down, each of eight squares.
  const squares = {}; // square name to piece letter
  const ranks = placement.split("/");
  if (ranks.length !== 8) return wrong(0, `has ${ranks.length} rank${ranks.length === 1 ? "" : "s"}, not 8`);
  for (const [row, rank] of ranks.entries()) {
    const name = `${Ordinals[7 - row]} rank`;
    let file = 0;
    let lastWasCount = false;
    for (const letter of rank) {
      if (/[1-8]/.test(letter)) {
        if (lastWasCount) return wrong(0, `has two counts of empty squares side by side on the ${name} ("${rank}")`);
        file += Number(letter);
        lastWasCount = true;
      } else if (/[KQRBNPkqrbnp]/.test(letter)) {
        if (file < 8) squares[`${"abcdefgh"[file]}${8 - row}`] = letter;
        file++;
        lastWasCount = false;
      } else {
        return wrong(0, `has "${letter}" on the ${name}, which is neither a piece (KQRBNP, kqrbnp) nor a count of empty squares`);
      }
    }
    if (file !== 8) return wrong(0, `covers ${file} square${file === 1 ? "" : "s"} on the ${name} ("${rank}"), not 8`);
  }
  const pieces = Object.values(squares);
  const kings = [pieces.filter((p) => p === "K").length, pieces.filter((p) => p === "k").length];
  if (kings[0] !== 1 || kings[1] !== 1) {
    return wrong(0, `must have one white king and one black king, not ${kings[0]} and ${kings[1]}`);
  }
  const edgePawn = Object.entries(squares).find(([square, p]) => /[pP]/.test(p) && /[18]/.test(square[1]));
  if (edgePawn) return wrong(0, `has a pawn on ${edgePawn[0]}: no pawn stands on the first or last rank`);

  if (side !== "w" && side !== "b") return wrong(1, `must be w or b, not ${side}`);

  if (castling !== "-") {
    if (!/^K?Q?k?q?$/.test(castling)) {
      return wrong(2, `must be - or some of K, Q, k, q in that order, not ${castling} (this page plays standard chess only, no Chess960)`);
    }
    for (const letter of castling) {
      const { who, side: wing, king, rook } = Castlings[letter];
      const kingLetter = who === "White" ? "K" : "k";
      const rookLetter = who === "White" ? "R" : "r";
      if (squares[king] !== kingLetter || squares[rook] !== rookLetter) {
        return wrong(2, `gives ${who} castling on the ${wing} side (${letter}), which needs the king on ${king} and a rook on ${rook}`);
      }
    }
  }

  if (enPassant !== "-") {
    const rank = side === "w" ? "6" : "3";
    if (!/^[a-h][36]$/.test(enPassant)) return wrong(3, `must be - or a square on the 3rd or 6th rank, not ${enPassant}`);
    if (enPassant[1] !== rank) {
      return wrong(3, `must be on the ${rank === "6" ? "6th" : "3rd"} rank with ${side === "w" ? "White" : "Black"} to move, not ${enPassant}`);
    }
  }

  if (!/^\d+$/.test(halfmoves)) return wrong(4, `must be a whole number, 0 or more, not ${halfmoves}`);
  if (!/^\d+$/.test(moveNumber) || Number(moveNumber) < 1) {
    return wrong(5, `must be a whole number, 1 or more, not ${moveNumber}`);
  }

  const fen = fields.join(" ");
  // The side not to move in check: the side to move could take its king.
  const other = new Chess([placement, side === "w" ? "b" : "w", "-", "-", "0", "1"].join(" "), { skipValidation: true });
  if (other.inCheck()) {
    return { error: `The position cannot arise in a game: ${side === "w" ? "Black" : "White"}, not to move, is in check.` };
  }
  return { fen };
}
