// Reading a PGN for the review: the first game's headers and mainline, its moves checked
// against the rules (chess.js) as they are played. Comments ({...} and ; to the end of the
// line), variations ( ... ) at any depth, NAGs ($n, and !, ?, !?, ...), move numbers, escape
// lines (% in the first column) and the result are read past. A PGN that cannot be read
// throws a PgnError whose message says where: the line, or the move and the side.
import { Chess } from "./vendor/chess.js/chess.js";
import { checkFen } from "./fen-check.js";

export class PgnError extends Error {}

const Results = new Set(["1-0", "0-1", "1/2-1/2", "*"]);
const SanShape = /^(?:[NBRQK]?[a-h]?[1-8]?x?[a-h][1-8](?:=?[NBRQnbrq])?|O-O(?:-O)?)[+#]?$/;

// The tokens of the text, each { type, text, line }: tag ([Name "value"]), comment, open,
// close, nag, number, result, word. Throws at an unclosed comment, tag or string.
function* tokens(text) {
  let i = 0;
  let line = 1;
  const n = text.length;
  if (text[0] === "%") while (i < n && text[i] !== "\n") i++;
  while (i < n) {
    const c = text[i];
    if (c === "\n") {
      line++;
      i++;
      // An escape line: % in the first column, to the end of the line.
      if (text[i] === "%") while (i < n && text[i] !== "\n") i++;
      continue;
    }
    if (/\s/.test(c)) {
      i++;
      continue;
    }
    if (c === "{") {
      const end = text.indexOf("}", i + 1);
      if (end < 0) throw new PgnError(`line ${line}: unclosed comment (a "{" with no "}" after it)`);
      const body = text.slice(i + 1, end);
      yield { type: "comment", text: body, line };
      line += body.split("\n").length - 1;
      i = end + 1;
      continue;
    }
    if (c === ";") {
      while (i < n && text[i] !== "\n") i++;
      continue;
    }
    if (c === "[") {
      const match = /^\[\s*([A-Za-z0-9_]+)\s*"((?:[^"\\\n]|\\.)*)"\s*\]/.exec(text.slice(i, i + 2000));
      if (!match) throw new PgnError(`line ${line}: a header that is not of the form [Name "value"]`);
      yield { type: "tag", name: match[1], value: match[2].replace(/\\(.)/g, "$1"), line };
      i += match[0].length;
      continue;
    }
    if (c === "(" || c === ")") {
      yield { type: c === "(" ? "open" : "close", text: c, line };
      i++;
      continue;
    }
    if (c === "}" || c === "]") throw new PgnError(`line ${line}: a "${c}" that closes nothing`);
    const match = /^[^\s{}()[\];]+/.exec(text.slice(i, i + 200));
    let word = match[0];
    i += word.length;
    // A move number glued to its move: "12.Nf3", "12...Nf6".
    const numbered = /^(\d+)(\.+)(.*)$/.exec(word);
    if (numbered) {
      yield { type: "number", text: numbered[1], line };
      if (!numbered[3]) continue;
      word = numbered[3];
    }
    if (/^\d+$/.test(word)) yield { type: "number", text: word, line };
    else if (/^\$\d+$/.test(word) || /^[!?]+$/.test(word)) yield { type: "nag", text: word, line };
    else if (Results.has(word)) yield { type: "result", text: word, line };
    else yield { type: "word", text: word, line };
  }
}

// The first game of a PGN text:
//   { headers: { Name: value }, startFen, moves: [{ san, lan, color, number, before, after }],
//     result, more (whether more games follow) }
export function readPgn(text) {
  const headers = {};
  const game = new Chess();
  const moves = [];
  let startFen = game.fen();
  let depth = 0;
  let opened = []; // the lines of the open variations
  let started = false; // past the headers
  let result = "*";
  let more = false;
  let ended = false;
  for (const token of tokens(String(text))) {
    if (ended) {
      more = true;
      break;
    }
    if (token.type === "tag") {
      if (started) {
        // A header after the moves: the next game, whose result was left out.
        if (depth > 0) throw new PgnError(`line ${opened.at(-1)}: unclosed variation before the next game's headers`);
        more = true;
        break;
      }
      headers[token.name] = token.value;
      continue;
    }
    // A comment before or among the headers (a note on the game, say) is read past: the
    // moves have not begun.
    if (!started && token.type === "comment") continue;
    if (!started) {
      startFen = startPosition(headers, token.line);
      game.load(startFen);
      started = true;
    }
    if (token.type === "open") {
      if (moves.length === 0 && depth === 0) throw new PgnError(`line ${token.line}: a variation before the first move`);
      depth++;
      opened.push(token.line);
      continue;
    }
    if (token.type === "close") {
      if (depth === 0) throw new PgnError(`line ${token.line}: a ")" that closes no variation`);
      depth--;
      opened.pop();
      continue;
    }
    if (depth > 0 || token.type === "comment" || token.type === "nag" || token.type === "number") continue;
    if (token.type === "result") {
      result = token.text;
      ended = true;
      continue;
    }
    moves.push(playWord(game, token));
  }
  if (depth > 0) throw new PgnError(`line ${opened.at(-1)}: unclosed variation (a "(" with no ")" after it)`);
  if (!started) {
    if (Object.keys(headers).length === 0) throw new PgnError("the PGN is empty");
    startFen = startPosition(headers, 1);
  }
  if (moves.length === 0) throw new PgnError("the game has no moves");
  return { headers, startFen, moves, result, more };
}

// The game's start position: the FEN header's, or the start position; a variant other than
// standard chess is refused.
function startPosition(headers, line) {
  const variant = headers.Variant;
  if (variant !== undefined && !/^(standard|chess|normal|)$/i.test(variant.trim())) {
    throw new PgnError(`the game's Variant header says "${variant}": this page plays standard chess only`);
  }
  if (headers.FEN === undefined) return new Chess().fen();
  const { fen, error } = checkFen(headers.FEN);
  if (error) throw new PgnError(`the FEN header: ${error.replace(/\.$/, "")}`);
  return fen;
}

// Plays the move a word of the mainline names, or throws naming the move and the side.
function playWord(game, token) {
  const number = game.moveNumber();
  const side = game.turn() === "w" ? "White" : "Black";
  // Annotations glued to the move (Nf3!, e4?!) are read past, as is 0-0 for O-O.
  const san = token.text.replace(/[!?]+$/, "").replace(/^0-0(-0)?/, (castle) => castle.replaceAll("0", "O"));
  const where = `Move ${number} for ${side}, ${token.text} (line ${token.line})`;
  if (!SanShape.test(san)) throw new PgnError(`${where}: not a move`);
  let move;
  try {
    move = game.move(san);
  } catch {
    throw new PgnError(`${where}: not a legal move here`);
  }
  return {
    san: move.san,
    lan: move.lan,
    color: move.color,
    number,
    before: move.before,
    after: move.after,
    from: move.from,
    to: move.to,
  };
}
