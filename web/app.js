// The page: a game against the engine over the xboard protocol. The board takes the player's
// moves by drag or click, only legal ones (the rules come from chess.js); the engine's moves,
// its thinking lines and its result lines come back through the wrapper (velmo.js). The page
// keeps the game (moves, PGN, FEN), the clocks and the engine's score after each of its moves.
// The player picks the engine's level, the time and a colour, each taking effect from the
// engine's next move; resigns, offers a draw (the engine accepts when its score says so) and
// asks for a hint (shown as an arrow) on the player's turn.
import { COLOR, INPUT_EVENT_TYPE } from "./vendor/cm-chessboard/src/Chessboard.js";
import { MARKER_TYPE } from "./vendor/cm-chessboard/src/extensions/markers/Markers.js";
import { ARROW_TYPE } from "./vendor/cm-chessboard/src/extensions/arrows/Arrows.js";
import { PROMOTION_DIALOG_RESULT_TYPE } from "./vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js";
import { Chess } from "./vendor/chess.js/chess.js";
import { checkFen } from "./fen-check.js";
import { countText, fillMoveList, sanLine } from "./lines.js";
import { movesTo, showTargets } from "./move-input.js";
import { plotFrame } from "./plot.js";
import { showView } from "./tabs.js";
import { makeBoard } from "./views.js";
import { Levels, defaultLevel, keepLevel, keptLevel, levelLines, levelName, levelOf } from "./levels.js";
import { createVelmo } from "./velmo.js";

const $ = (id) => document.getElementById(id);

// The engine's thinking lines show a mate in N moves as XboardMate + N, and being mated in N
// as -XboardMate - N.
const XboardMate = 100000;
// The plot's scale: centipawns beyond it (and mates) are drawn at its edge.
const PlotBound = 800;
const ThinkingRows = 40;

// How long a short message stays in the status line.
const FlashMs = 1500;
const DeclinedMs = 3000;

const state = {
  engine: null,
  engineName: "Velmo", // with its version once it has said it
  shortName: "Velmo",
  threads: 1, // the threads the engine searches with
  hash: 0, // the megabytes of its hash tables
  level: defaultLevel(),
  game: new Chess(),
  user: "w",
  control: { perMove: 5 }, // or { minutes, increment }
  // The clocks in milliseconds, the side whose clock runs and since when.
  clock: { w: 0, b: 0, running: null, since: 0 },
  // starting, user (the player's move), promoting, engine (the engine's move), over
  phase: "starting",
  // The game's end; final: a result no take-back undoes (a flag fallen, a resignation, a
  // draw agreed).
  over: null, // { result, reason, final }
  // The ping whose pong the page waits for; until it comes, the lines are the answers to what
  // came before it (a move of a game left or taken back) and are not this game's.
  awaiting: 0,
  pings: 0,
  // Pings whose pongs only mark a point in the engine's output, and what to do then.
  checkpoints: new Map(),
  // The search under way: the position it searches and its thinking lines.
  search: { fen: "", lines: [] },
  // The engine's score after each of its moves: { ply, cp, mate } from White's side.
  scores: [],
  // What the player asked the engine on the player's turn and waits for: "draw" or "hint";
  // the board takes no move meanwhile.
  asking: null,
  hint: null, // the hint shown: { from, to, san }
  // A clock control chosen during the engine's move: the clocks start afresh at it once the
  // move has come.
  clocksAfresh: false,
};
// The game's state, for the console and the tests.
globalThis.velmoPlay = state;

const board = makeBoard($("board"), state.game.fen(), 200);

let orientation = COLOR.white; // the side at the bottom once the turns asked for are done

// The board takes one turn at a time: a turn asked for while one is under way waits for it.
function turnBoard(colour) {
  if (colour === orientation) return;
  orientation = colour;
  board.change(
    (async () => {
      while (board.boardTurning) await new Promise((resolve) => setTimeout(resolve, 20));
      if (board.getOrientation() !== orientation) await board.setOrientation(orientation);
    })(),
  );
}

// ---- The engine's lines ----

function send(...lines) {
  state.engine.send(lines.join("\n"));
}

// Sends the lines and a ping after them; the lines the engine writes before its pong are not
// this game's.
function sendSynced(...lines) {
  state.awaiting = ++state.pings;
  send(...lines, `ping ${state.awaiting}`);
  render();
}

// Runs then once the engine has written everything it writes before reading the ping.
function checkpoint(then) {
  const ping = ++state.pings;
  state.checkpoints.set(`pong ${ping}`, then);
  send(`ping ${ping}`);
}

function onEngineLine(line) {
  if (line.startsWith("Error") || line.startsWith("Illegal move")) return onEngineError(line);
  if (state.checkpoints.has(line)) {
    const then = state.checkpoints.get(line);
    state.checkpoints.delete(line);
    return then();
  }
  if (line.startsWith("feature myname=")) {
    state.engineName = line.slice(16, -1) || state.engineName;
    renderEngineName();
    return;
  }
  if (state.awaiting) {
    if (line === `pong ${state.awaiting}`) {
      state.awaiting = 0;
      render();
    }
    return;
  }
  let match;
  if ((match = /^move (\S+)/.exec(line))) return onEngineMove(match[1]);
  if ((match = /^(\d+) (-?\d+) (\d+) (\d+) ?(.*)$/.exec(line))) return onThinking(match);
  if ((match = /^(1-0|0-1|1\/2-1\/2) \{(.*)\}/.exec(line))) return onResult(match[1], match[2]);
  if ((match = /^Hint: (\S+)/.exec(line))) return onHint(match[1]);
  if (line === "offer draw" && state.asking === "draw") return agreeDraw();
  if (line === "resign") {
    return finish(state.user === "w" ? "1-0" : "0-1", `${state.shortName} resigns`);
  }
}

function onEngineError(line) {
  // A position chess.js takes and the engine refuses: the game starts from the start
  // position instead.
  if (line.startsWith("Error (illegal position)")) {
    showSetUpError(`${state.shortName} refuses this position.`);
    newGame(null);
    return;
  }
  console.warn(line);
}

function onThinking([, depth, score, centiseconds, nodes, pv]) {
  if (state.phase !== "engine") return;
  const moves = pv.trim().split(/\s+/).filter(Boolean);
  const entry = {
    depth: Number(depth),
    score: whiteScore(Number(score), new Chess(state.search.fen).turn()),
    seconds: Number(centiseconds) / 100,
    nodes: Number(nodes),
    pv: sanLine(state.search.fen, moves).text,
    first: moves[0],
  };
  state.search.lines.push(entry);
  renderThinking();
}

// The thinking line of the move played: of the deepest depth's lines (several at a level
// below full strength, best first), the one that begins with it, else the best.
function playedLine(text) {
  const { lines } = state.search;
  if (lines.length === 0) return null;
  const depth = Math.max(...lines.map((entry) => entry.depth));
  const deepest = lines.filter((entry) => entry.depth === depth);
  return deepest.find((entry) => entry.first === text) ?? deepest[0];
}

function onEngineMove(text) {
  if (state.phase !== "engine") return;
  const move = playCoordinateMove(text);
  if (!move) return console.warn(`the engine's move ${text} is not legal here`);
  stopClock(true);
  const last = playedLine(text);
  state.scores.push({ ply: state.game.history().length, ...(last ? last.score : { cp: null }) });
  $("thinking-note").textContent = last ? "" : `${state.shortName} played a move from its book.`;
  if (levelNote) {
    noteOnLastMove(levelNote);
    levelNote = null;
  }
  board.showFen(state.game.fen(), true);
  board.markMove(move);
  if (state.clocksAfresh) clocksAfresh();
  startClock(state.user);
  state.phase = "user";
  if (state.game.moves().length === 0) {
    // The engine's result line follows its move when it mates; a stalemate it leaves unsaid.
    checkpoint(() => {
      if (!state.over && state.game.moves().length === 0) {
        if (state.game.isCheckmate()) finish(state.game.turn() === "w" ? "0-1" : "1-0", "checkmate");
        else finish("1/2-1/2", "StaleMate");
      }
    });
  }
  render();
}

// A result line: after the engine's move, or after the player's (a draw the engine finds
// before it searches, or the search finding no move for it).
function onResult(result, reason) {
  if (state.phase === "over") return;
  if (state.phase === "engine" && state.game.moves().length > 0) {
    // The engine searches on after a draw line: its move is taken back as it comes.
    sendSynced("?", "undo");
  }
  finish(result, reason);
}

function finish(result, reason, final = false) {
  stopClock(false);
  clearHint();
  state.asking = null;
  state.phase = "over";
  state.over = { result, reason, final };
  state.game.setHeader("Result", result);
  if (state.game.history().length > 0) noteOnLastMove(reason);
  render();
}

// A comment on the last move in the PGN, after any it has.
function noteOnLastMove(text) {
  const before = state.game.getComment();
  state.game.setComment(before ? `${before}; ${text}` : text);
}

// ---- What the player does on the player's turn ----

// The player asks to resign: the page asks back first, the game going on meanwhile (a click
// that missed Offer draw or Hint ends no game).
function askResign() {
  if (!inGame() || state.awaiting) return;
  $("resign-question").textContent = `Resign this game? ${state.shortName} wins it.`;
  $("resign-dialog").returnValue = ""; // Escape closes it without a value of its own
  $("resign-dialog").showModal();
}

// The player resigns: the game ends at once, a search under way ends without a move.
function resign() {
  if (!inGame()) return;
  const result = state.user === "w" ? "0-1" : "1-0";
  const reason = `${state.user === "w" ? "White" : "Black"} resigns`;
  sendSynced(`result ${result} {${reason}}`);
  finish(result, reason, true);
}

// The player offers a draw: the engine answers "offer draw" before the pong when it accepts.
function offerDraw() {
  if (!canAsk()) return;
  state.asking = "draw";
  send("draw");
  checkpoint(() => {
    if (state.asking !== "draw") return;
    state.asking = null;
    render();
    flashStatus(`${state.shortName} declines the draw.`, DeclinedMs);
  });
  render();
}

function agreeDraw() {
  state.asking = null;
  send("result 1/2-1/2 {Draw agreed}");
  finish("1/2-1/2", "Draw agreed", true);
}

// The player asks for a hint: the engine answers "Hint: MOVE", or nothing, before the pong.
function askHint() {
  if (!canAsk()) return;
  clearHint();
  state.asking = "hint";
  send("hint");
  checkpoint(() => {
    if (state.asking !== "hint") return;
    state.asking = null;
    render();
    if (!state.hint) flashStatus(`${state.shortName} has no hint here.`);
  });
  render();
}

function onHint(text) {
  if (state.asking !== "hint" || state.phase !== "user") return;
  let move;
  try {
    move = new Chess(state.game.fen()).move({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] });
  } catch {
    return console.warn(`the engine's hint ${text} is not legal here`);
  }
  state.hint = { from: move.from, to: move.to, san: move.san };
  board.addArrow(ARROW_TYPE.info, move.from, move.to);
  render();
}

function clearHint() {
  if (!state.hint) return;
  state.hint = null;
  board.removeArrows();
}

// A game under way, in which the player may resign.
function inGame() {
  return state.phase === "user" || state.phase === "engine";
}

// The player's turn with the engine at rest: a question (a draw, a hint) can be put.
function canAsk() {
  return state.phase === "user" && !state.awaiting && !state.asking;
}

// ---- Moves ----

// The engine's or the player's move in coordinates (e2e4, e7e8q) made in the game.
function playCoordinateMove(text) {
  try {
    return state.game.move({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] });
  } catch {
    return null;
  }
}

// The player's move, from the board's move input: the board is brought up to the game
// (castling, en passant, promotion) once the input has finished with it.
function userMove(from, to, promotion) {
  const move = playCoordinateMove(from + to + (promotion ?? ""));
  if (!move) return false;
  clearHint();
  stopClock(true);
  engineToMove(move.lan);
  setTimeout(() => {
    board.showFen(state.game.fen(), false);
    board.markMove(move);
    render();
  });
  return true;
}

// The engine's turn: the clocks, then the line that sets it thinking.
function engineToMove(line) {
  state.phase = "engine";
  state.search = { fen: state.game.fen(), lines: [] };
  $("thinking-note").textContent = "";
  renderThinking();
  const lines = [];
  if (state.control.minutes !== undefined) {
    const engineSide = state.user === "w" ? "b" : "w";
    lines.push(`time ${centiseconds(engineSide)}`, `otim ${centiseconds(state.user)}`);
    startClock(engineSide);
  }
  send(...lines, line);
}

function onMoveInput(event) {
  switch (event.type) {
    case INPUT_EVENT_TYPE.moveInputStarted: {
      if (state.phase !== "user" || state.awaiting || state.asking) return false;
      return showTargets(board, state.game, event.squareFrom);
    }
    case INPUT_EVENT_TYPE.validateMoveInput: {
      const moves = movesTo(board, state.game, event.squareFrom, event.squareTo);
      if (moves.length === 0) {
        flashStatus("That move is not legal.");
        return false;
      }
      if (moves[0].promotion) {
        state.phase = "promoting";
        board.showPromotionDialog(event.squareTo, state.user, (result) => {
          state.phase = "user";
          if (result.type !== PROMOTION_DIALOG_RESULT_TYPE.pieceSelected ||
              !userMove(event.squareFrom, event.squareTo, result.piece.charAt(1))) {
            board.showFen(state.game.fen(), false);
            render();
          }
        });
        return true;
      }
      return userMove(event.squareFrom, event.squareTo);
    }
    case INPUT_EVENT_TYPE.moveInputCanceled:
      board.removeMarkers(MARKER_TYPE.dot);
      return;
  }
}

// ---- The game's controls ----

function readControl() {
  const [word, a, b] = $("time-control").value.split(" ");
  return word === "st" ? { perMove: Number(a) } : { minutes: Number(a), increment: Number(b) };
}

function controlLine(control) {
  return control.perMove !== undefined
    ? `st ${control.perMove}`
    : `level 0 ${control.minutes} ${control.increment}`;
}

function controlText(control) {
  return $("time-control").selectedOptions[0]?.textContent.replace(/^clock: /, "") ??
    `${control.minutes} minutes + ${control.increment} seconds a move`;
}

// The lines that set the engine's level.
// The players' tags: the engine's name with its level and the level's rating on its side.
function setPlayerHeaders() {
  const { game, user, level } = state;
  const engineSide = user === "w" ? "Black" : "White";
  game.setHeader("White", user === "w" ? "You" : `${state.engineName} (level ${level.level})`);
  game.setHeader("Black", user === "b" ? "You" : `${state.engineName} (level ${level.level})`);
  game.removeHeader(user === "w" ? "WhiteElo" : "BlackElo");
  game.setHeader(`${engineSide}Elo`, String(level.rating));
}

function pickColour() {
  const colour = $("colour").value;
  return colour === "random" ? (Math.random() < 0.5 ? "w" : "b") : colour;
}

// A level chosen: the engine hears it at once (while it thinks, after its move), so it plays
// its next move at it; the PGN's tags show the level now in force, a comment where it changed.
let levelNote = null; // the comment for the engine's move under way
function changeLevel() {
  const level = levelOf(Number($("level").value));
  if (!level || level === state.level) return;
  state.level = level;
  keepLevel(level);
  if (state.phase === "starting") return;
  send(...levelLines(level));
  // A game over keeps the tags it was played with.
  if (!inGame() && state.phase !== "promoting") return;
  setPlayerHeaders();
  const note = `${state.shortName} plays at level ${level.level} from here`;
  if (state.phase === "engine") levelNote = note;
  else if (state.game.history().length > 0) replaceLevelNote(note);
}

// The level's comment on the last move, in place of an earlier one there, after any other
// notes it has.
function replaceLevelNote(note) {
  const others = (state.game.getComment() ?? "").split("; ").filter((part) => part && !part.includes(" plays at level "));
  state.game.setComment([...others, note].join("; "));
}

// A time chosen: the engine hears it at once and plays its next move by it; clocks start
// afresh at the new control, now on the player's turn, else once the engine's move has come.
function changeControl() {
  state.control = readControl();
  if (state.phase === "starting") return;
  send(controlLine(state.control));
  if (!inGame() && state.phase !== "promoting") return;
  if (state.control.minutes === undefined) {
    stopClock(false);
    state.clocksAfresh = false;
    showControlNote("");
  } else if (state.phase === "engine") {
    state.clocksAfresh = true;
    showControlNote(`Both clocks start afresh at ${controlText(state.control)} once ${state.shortName} has moved.`);
  } else {
    clocksAfresh();
  }
  render();
}

function clocksAfresh() {
  stopClock(false);
  state.clocksAfresh = false;
  const start = state.control.minutes * 60000;
  state.clock = { w: start, b: start, running: null, since: 0 };
  showControlNote(`Both clocks started afresh at ${controlText(state.control)}.`);
  if (state.phase === "user" || state.phase === "promoting") startClock(state.user);
}

function showControlNote(text) {
  $("control-note").textContent = text;
  $("control-note").hidden = !text;
}

// A colour chosen in a game: the engine takes the other side. On the player's turn that makes
// it the engine's: it starts thinking; during its search, its move is taken back as it comes
// and the player moves instead.
function changeColour() {
  if (!inGame()) return;
  const user = pickColour();
  if (user === state.user) return;
  clearHint();
  state.asking = null;
  stopClock(false);
  state.user = user;
  setPlayerHeaders();
  turnBoard(user === "w" ? COLOR.white : COLOR.black);
  if (state.phase === "user") {
    engineToMove("go");
  } else {
    sendSynced("?", "undo");
    if (levelNote && state.game.history().length > 0) replaceLevelNote(levelNote);
    levelNote = null;
    state.phase = "user";
    state.search = { fen: state.game.fen(), lines: [] };
    renderThinking();
    if (state.clocksAfresh) clocksAfresh();
    startClock(user);
  }
  render();
}

// A new game from the start position, or from a FEN; false when the FEN is not read.
function newGame(fen) {
  let game = new Chess();
  if (fen) {
    const check = checkFen(fen);
    if (check.error) {
      showSetUpError(check.error);
      return false;
    }
    try {
      game = new Chess(check.fen);
    } catch (error) {
      showSetUpError(`The FEN is not a position: ${error.message}`);
      return false;
    }
  }
  const leaving = state.phase === "engine" ? ["?"] : []; // the search ends at once
  clearHint();
  state.asking = null;
  levelNote = null;
  state.game = game;
  state.game.setHeader("Event", "Velmo in the browser");
  state.game.setHeader("Date", new Date().toISOString().slice(0, 10).replaceAll("-", "."));
  state.user = pickColour();
  setPlayerHeaders();
  state.control = readControl();
  state.clocksAfresh = false;
  showControlNote("");
  state.over = null;
  state.scores = [];
  state.search = { fen: game.fen(), lines: [] };
  const start = (state.control.minutes ?? 0) * 60000;
  state.clock = { w: start, b: start, running: null, since: 0 };
  sendSynced(...leaving, "new", controlLine(state.control), ...levelLines(state.level), "post",
    ...(fen ? [`setboard ${game.fen()}`] : []));
  turnBoard(state.user === "w" ? COLOR.white : COLOR.black);
  board.showFen(game.fen(), false);
  board.markMove(null);
  $("thinking-note").textContent = "";
  renderThinking();
  const ended = setUpEnd(game);
  if (ended) {
    finish(ended.result, ended.reason);
  } else if (game.turn() === state.user) {
    state.phase = "user";
    startClock(state.user);
  } else {
    engineToMove("go");
  }
  render();
  return true;
}

// How a game set up from a FEN is over before its first move, or null: a mate, a stalemate,
// no mate left on the board, or a half-move clock at a hundred.
function setUpEnd(game) {
  if (game.isCheckmate()) return { result: game.turn() === "w" ? "0-1" : "1-0", reason: "the side to move is mated" };
  if (game.isStalemate()) return { result: "1/2-1/2", reason: "the side to move has no move: stalemate" };
  if (game.isInsufficientMaterial()) return { result: "1/2-1/2", reason: "neither side can mate: insufficient material" };
  if (game.isDrawByFiftyMoves()) {
    return { result: "1/2-1/2", reason: "fifty moves each without a capture or a pawn move: the fifty-move rule" };
  }
  return null;
}

// Takes back the player's last move and whatever the engine did after it.
function takeBack() {
  const plies = state.game.history().length;
  if (state.awaiting || !canTakeBack()) return;
  if (state.phase === "engine") {
    // The engine thinks on the player's move: it moves at once, and both moves go back.
    sendSynced("?", "remove");
    undoPlies(1);
  } else if (state.game.turn() !== state.user) {
    sendSynced("undo"); // the game ended on the player's move
    undoPlies(1);
  } else if (plies >= 2) {
    sendSynced("remove");
    undoPlies(2);
  }
}

function canTakeBack() {
  const plies = state.game.history().length;
  if (state.phase === "starting" || state.phase === "promoting" || state.over?.final) return false;
  return state.game.turn() === state.user ? plies >= 2 : plies >= 1;
}

function undoPlies(count) {
  stopClock(false);
  clearHint();
  state.asking = null;
  levelNote = null;
  for (let i = 0; i < count; i++) state.game.undo();
  state.scores = state.scores.filter((entry) => entry.ply <= state.game.history().length);
  state.game.setHeader("Result", "*");
  state.over = null;
  state.phase = "user";
  state.search = { fen: state.game.fen(), lines: [] };
  board.showFen(state.game.fen(), true);
  board.markMove(state.game.history({ verbose: true }).at(-1));
  startClock(state.user);
  $("thinking-note").textContent = "";
  renderThinking();
  render();
}

// ---- Clocks ----

function centiseconds(side) {
  return Math.max(0, Math.round(remaining(side) / 10));
}

function remaining(side) {
  const { clock } = state;
  return clock[side] - (clock.running === side ? performance.now() - clock.since : 0);
}

function startClock(side) {
  if (state.control.minutes === undefined) return;
  state.clock.running = side;
  state.clock.since = performance.now();
}

// Stops the running clock; a move made adds the increment to the mover's.
function stopClock(moved) {
  const { clock } = state;
  if (!clock.running) return;
  clock[clock.running] = remaining(clock.running) + (moved ? state.control.increment * 1000 : 0);
  clock.running = null;
}

function tickClocks() {
  const side = state.clock.running;
  if (side && remaining(side) <= 0) {
    state.clock[side] = 0;
    state.clock.running = null;
    const engineFlagged = side !== state.user;
    // The engine's move, when it comes, is taken back.
    if (engineFlagged && state.phase === "engine") sendSynced("?", "undo");
    finish(side === "w" ? "0-1" : "1-0", `${side === "w" ? "White" : "Black"} loses on time`, true);
  }
  renderClocks();
}

// ---- Showing it ----

function whiteScore(score, sideToMove) {
  const sign = sideToMove === "w" ? 1 : -1;
  if (Math.abs(score) > XboardMate) {
    const moves = Math.abs(score) - XboardMate;
    return { cp: sign * Math.sign(score) * PlotBound, mate: sign * Math.sign(score) * moves };
  }
  return { cp: sign * score, mate: null };
}

function scoreText(score) {
  if (score.mate !== null && score.mate !== undefined) return `#${score.mate}`;
  if (score.cp === null) return "book";
  return (score.cp > 0 ? "+" : "") + (score.cp / 100).toFixed(2);
}

function renderThinking() {
  const body = $("thinking-lines");
  body.replaceChildren();
  for (const entry of state.search.lines.slice(-ThinkingRows).reverse()) {
    const row = document.createElement("tr");
    for (const text of [
      String(entry.depth),
      scoreText(entry.score),
      entry.seconds.toFixed(1) + " s",
      countText(entry.nodes),
      entry.pv,
    ]) {
      const cell = document.createElement("td");
      cell.textContent = text;
      row.append(cell);
    }
    row.cells[3].title = `${entry.nodes.toLocaleString("en")} nodes`;
    body.append(row);
  }
}

function renderPlot() {
  const svg = $("score-plot");
  const { x, y, parts } = plotFrame(PlotBound, state.game.history().length);
  const points = state.scores
    .filter((entry) => entry.cp !== null)
    .map((entry) => [x(entry.ply), y(Math.max(-PlotBound, Math.min(PlotBound, entry.cp)))]);
  if (points.length > 1) {
    parts.push(`<polyline class="curve" points="${points.map((p) => p.join(",")).join(" ")}"/>`);
  }
  for (const [px, py] of points) parts.push(`<circle class="point" cx="${px}" cy="${py}" r="2.2"/>`);
  svg.innerHTML = parts.join("");
}

function renderMoves() {
  fillMoveList($("move-list"), state.game.history({ verbose: true }));
}

function clockText(ms) {
  const tenths = Math.max(0, Math.ceil(ms / 100));
  const seconds = Math.floor(tenths / 10);
  const text = `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
  return seconds < 20 ? `${text}.${tenths % 10}` : text;
}

function renderClocks() {
  const shown = state.control.minutes !== undefined;
  const engineSide = state.user === "w" ? "b" : "w";
  for (const [id, side, who] of [["clock-top", engineSide, state.shortName], ["clock-bottom", state.user, "You"]]) {
    const element = $(id);
    element.hidden = !shown;
    if (!shown) continue;
    const left = remaining(side);
    element.textContent = `${who} ${clockText(left)}`;
    element.classList.toggle("running", state.clock.running === side);
    element.classList.toggle("flagged", left <= 0);
  }
}

let flashTimer = null;
function flashStatus(text, ms = FlashMs) {
  $("status").textContent = text;
  clearTimeout(flashTimer);
  flashTimer = setTimeout(render, ms);
}

function renderEngineName() {
  const threads = `${state.threads} thread${state.threads === 1 ? "" : "s"}`;
  $("engine-name").textContent = `${state.engineName}, compiled to WebAssembly, ${threads}, ${state.hash} MB hash`;
}

function showSetUpError(text) {
  const element = $("set-up-error");
  element.textContent = text;
  element.hidden = !text;
}

// The colour whose moves the board takes, or null.
let inputOn = null;

function render() {
  const { phase, game } = state;
  const play = $("play");
  play.dataset.phase = state.awaiting ? "waiting" : phase;
  play.dataset.fen = game.fen();
  const colourName = state.user === "w" ? "White" : "Black";
  let status;
  if (phase === "starting") status = "Starting the engine…";
  else if (phase === "engine") status = `${state.shortName} is thinking…`;
  else if (phase === "over") status = "Game over.";
  else if (state.asking === "draw") status = `You offer a draw; ${state.shortName} considers it…`;
  else status = `Your move (${colourName})${game.inCheck() ? ": check" : ""}.`;
  if (phase === "user" && state.hint) status += ` Hint: ${state.hint.san}.`;
  clearTimeout(flashTimer);
  $("status").textContent = status;

  const result = $("result");
  result.hidden = !state.over;
  if (state.over) {
    const { result: score, reason } = state.over;
    const won = (score === "1-0" && state.user === "w") || (score === "0-1" && state.user === "b");
    const verdict = score === "1/2-1/2" ? "a draw" : won ? "you win" : `${state.shortName} wins`;
    result.textContent = `${score} · ${reason} · ${verdict}`;
    result.dataset.result = score;
  }

  const inputColour =
    phase === "user" && !state.awaiting && !state.asking ? state.user : phase === "promoting" ? inputOn : null;
  if (inputColour !== inputOn) {
    if (inputOn) board.disableMoveInput();
    if (inputColour) board.enableMoveInput(onMoveInput, inputColour === "w" ? COLOR.white : COLOR.black);
    inputOn = inputColour;
  }
  const ready = phase !== "starting";
  $("new-game").disabled = !ready;
  $("set-up").disabled = !ready;
  $("take-back").disabled = !ready || state.awaiting !== 0 || !canTakeBack();
  $("move-now").disabled = phase !== "engine" || !state.engine?.shared;
  $("resign").disabled = !inGame() || state.awaiting !== 0;
  // A game that ended while the question was put (a mate, a flag) needs no resigning.
  if (!inGame() && $("resign-dialog").open) $("resign-dialog").close("");
  $("offer-draw").disabled = !canAsk();
  $("hint").disabled = !canAsk();
  renderMoves();
  renderPlot();
  renderClocks();
}

function showExport(text) {
  const area = $("export");
  area.value = text;
  area.select();
  // The clipboard takes it where the browser allows; the text stays shown to copy by hand.
  navigator.clipboard?.writeText(text).catch(() => {});
}

// ---- Start ----

$("new-game").addEventListener("click", () => {
  showSetUpError("");
  newGame(null);
});
$("set-up").addEventListener("click", () => {
  showSetUpError("");
  newGame($("fen-input").value.trim() || null);
});
$("fen-input").addEventListener("keydown", (event) => event.key === "Enter" && $("set-up").click());
$("take-back").addEventListener("click", takeBack);
$("move-now").addEventListener("click", () => state.phase === "engine" && send("?"));
$("flip").addEventListener("click", () =>
  turnBoard(orientation === COLOR.white ? COLOR.black : COLOR.white));
$("resign").addEventListener("click", askResign);
$("resign-dialog").addEventListener("close", () => $("resign-dialog").returnValue === "resign" && resign());
$("offer-draw").addEventListener("click", offerDraw);
$("hint").addEventListener("click", askHint);
$("level").addEventListener("change", changeLevel);
$("time-control").addEventListener("change", changeControl);
$("colour").addEventListener("change", changeColour);
$("copy-pgn").addEventListener("click", () => showExport(state.game.pgn()));
$("copy-fen").addEventListener("click", () => showExport(state.game.fen()));
// The game so far into the Review, the position shown onto the Analysis board.
$("to-review").addEventListener("click", () => {
  showView("review");
  $("review-pgn").value = state.game.pgn();
  $("review-load").click();
});
$("to-analysis").addEventListener("click", () => {
  showView("analysis");
  $("analysis-fen").value = state.game.fen();
  $("analysis-set").click();
});
// A list hidden with its view does not scroll: the last move is brought into view on return.
document.addEventListener("viewchange", (event) => {
  if (event.detail.view === "play") $("move-list").scrollTop = $("move-list").scrollHeight;
});
setInterval(tickClocks, 100);
// The level selector, showing the visitor's level of the last visit.
function fillLevels() {
  const select = $("level");
  for (const entry of Levels) {
    select.append(Object.assign(document.createElement("option"), { value: String(entry.level), textContent: levelName(entry) }));
  }
  state.level = keptLevel();
  select.value = String(state.level.level);
}
fillLevels();

createVelmo()
  .then((engine) => {
    state.engine = engine;
    state.threads = engine.threads ?? 1;
    state.hash = engine.hash;
    renderEngineName();
    engine.onLine(onEngineLine);
    const features = engine.waitFor("feature done");
    send("xboard", "protover 2");
    // The hash tables fitting the device, in place of the settings file's.
    return features.then(() => {
      send(`memory ${engine.hash}`);
      newGame(null);
    });
  })
  .catch((error) => {
    $("status").textContent = `The engine did not start: ${error.message}`;
  });
