// The Analysis board: a position set up from a FEN (or the start position), moves played on
// it for both sides (legal ones only, by drag or click, with promotions) and taken back, and
// the engine's best lines (1 to 5) searched without end on every position shown, each with
// its depth, its score from White's side and its moves in SAN, and an arrow on the board for
// each line's first move. A change of position or of the number of lines starts the search
// anew at once; leaving the view stops it.
import { COLOR, INPUT_EVENT_TYPE } from "./vendor/cm-chessboard/src/Chessboard.js";
import { MARKER_TYPE } from "./vendor/cm-chessboard/src/extensions/markers/Markers.js";
import { PROMOTION_DIALOG_RESULT_TYPE } from "./vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js";
import { Chess } from "./vendor/chess.js/chess.js";
import { analyserInfo, search, startAnalyser, stopSearch } from "./analyser.js";
import { checkFen } from "./fen-check.js";
import { movesTo, showTargets } from "./move-input.js";
import { fillMoveList, sanLine, scoreText, sideToMove, whiteScore } from "./lines.js";
import { ArrowKind, engineText, keyForPage, makeBoard } from "./views.js";

const $ = (id) => document.getElementById(id);

const state = {
  board: null, // made on the first visit, when the board's element has a size
  active: false,
  startFen: new Chess().fen(),
  game: new Chess(),
  fresh: true, // the next search is a new game's: the engine's tables are cleared
  searches: 0, // counts the searches started; info of an older one is not shown
  lines: [], // by multipv - 1: { depth, score, san, first }
  promoting: false,
};

function lineCount() {
  return Number($("analysis-multipv").value);
}

// ---- The search ----

function analyse() {
  if (!state.active) return;
  const id = ++state.searches;
  state.lines = [];
  const game = state.game;
  if (game.isGameOver()) {
    stopSearch();
    render();
    return;
  }
  // A position with one move: the engine answers without a search, so the position after
  // that move is searched and its line follows the move.
  const legal = game.moves({ verbose: true });
  const forced = legal.length === 1 ? legal[0] : null;
  const shown = game.fen();
  const fen = forced ? forced.after : shown;
  if (forced && new Chess(fen).isGameOver()) {
    // The only move ends the game.
    const mates = new Chess(fen).isCheckmate();
    const sign = forced.color === "w" ? 1 : -1;
    state.lines = [{ depth: 1, score: mates ? { cp: null, mate: sign } : { cp: 0, mate: null }, san: sanLine(shown, [forced.lan]).text, first: forced.lan }];
    stopSearch();
    render();
    return;
  }
  const moves = game.history({ verbose: true }).map((move) => move.lan);
  if (forced) moves.push(forced.lan);
  const count = forced ? 1 : lineCount();
  $("analysis").dataset.searching = "true";
  search({ start: state.startFen, moves, multipv: count, go: "infinite", fresh: state.fresh }, (info) => {
    if (id !== state.searches || info.multipv > count) return;
    const pv = forced ? [forced.lan, ...info.pv] : info.pv;
    state.lines[info.multipv - 1] = {
      depth: info.depth,
      score: whiteScore(info.score, sideToMove(fen)),
      san: sanLine(shown, pv).text,
      first: pv[0],
    };
    scheduleRender();
  })
    .catch((error) => showError(`The engine did not start: ${error.message}`))
    .finally(() => {
      if (id === state.searches) $("analysis").dataset.searching = "false";
    });
  state.fresh = false;
  render();
}

// ---- Changes of the position ----

function setPosition(fen) {
  state.startFen = fen;
  state.game = new Chess(fen);
  state.fresh = true;
  state.board.showFen(fen, false);
  state.board.markMove(null);
  $("analysis-fen").value = fen;
  analyse();
}

function setFromField() {
  const { fen, error } = checkFen($("analysis-fen").value);
  if (error) {
    showError(error);
    return;
  }
  showError("");
  setPosition(fen);
}

function stepBack() {
  if (state.promoting || !state.game.undo()) return;
  state.board.showFen(state.game.fen(), true);
  state.board.markMove(state.game.history({ verbose: true }).at(-1));
  analyse();
}

function playMove(from, to, promotion) {
  let move;
  try {
    move = state.game.move({ from, to, promotion });
  } catch {
    return false;
  }
  // The board is brought up to the game (castling, en passant, promotion) once the input
  // has finished with it.
  setTimeout(() => {
    state.board.showFen(state.game.fen(), false);
    state.board.markMove(move);
  });
  analyse();
  return true;
}

function onMoveInput(event) {
  const board = state.board;
  switch (event.type) {
    case INPUT_EVENT_TYPE.moveInputStarted: {
      if (state.promoting) return false;
      return showTargets(board, state.game, event.squareFrom);
    }
    case INPUT_EVENT_TYPE.validateMoveInput: {
      const moves = movesTo(board, state.game, event.squareFrom, event.squareTo);
      if (moves.length === 0) return false;
      if (moves[0].promotion) {
        state.promoting = true;
        board.showPromotionDialog(event.squareTo, state.game.turn(), (result) => {
          state.promoting = false;
          if (result.type !== PROMOTION_DIALOG_RESULT_TYPE.pieceSelected ||
              !playMove(event.squareFrom, event.squareTo, result.piece.charAt(1))) {
            board.showFen(state.game.fen(), false);
          }
        });
        return true;
      }
      return playMove(event.squareFrom, event.squareTo);
    }
    case INPUT_EVENT_TYPE.moveInputCanceled:
      board.removeMarkers(MARKER_TYPE.dot);
      return;
  }
}

// ---- Showing it ----

let renderTimer = null;
function scheduleRender() {
  renderTimer ??= setTimeout(() => {
    renderTimer = null;
    render();
  }, 60);
}

function statusText(game) {
  const side = game.turn() === "w" ? "White" : "Black";
  if (game.isCheckmate()) return `Checkmate: ${side === "White" ? "Black" : "White"} wins.`;
  if (game.isStalemate()) return "Stalemate: a draw.";
  if (game.isInsufficientMaterial()) return "A draw: neither side can mate.";
  if (game.isThreefoldRepetition()) return "A draw by threefold repetition.";
  if (game.isDrawByFiftyMoves()) return "A draw by the fifty-move rule.";
  return `${side} to move${game.inCheck() ? ", in check" : ""}.`;
}

function render() {
  const game = state.game;
  const fen = game.fen();
  const section = $("analysis");
  // The field shows each new position; a FEN refused stays in it to be mended.
  if (section.dataset.fen !== fen) $("analysis-fen").value = fen;
  section.dataset.fen = fen;
  $("analysis-status").textContent = statusText(game);
  $("analysis-back").disabled = game.history().length === 0;
  $("analysis-engine").textContent = analyserInfo.started ? `${engineText(analyserInfo)}; scores from White's side` : "";

  const body = $("analysis-lines");
  body.replaceChildren();
  state.lines.forEach((line, index) => {
    if (!line) return;
    const row = document.createElement("tr");
    row.dataset.multipv = String(index + 1);
    row.dataset.move = line.first;
    for (const text of [String(line.depth), scoreText(line.score), line.san]) {
      row.append(Object.assign(document.createElement("td"), { textContent: text }));
    }
    body.append(row);
  });

  state.board?.showArrows(
    state.lines
      .map((line, index) => line && { from: line.first.slice(0, 2), to: line.first.slice(2, 4), kind: index === 0 ? ArrowKind.best : ArrowKind.other })
      .filter(Boolean)
      .reverse(), // the best line's arrow drawn last, over the others
  );

  fillMoveList($("analysis-moves"), game.history({ verbose: true }));
}

function showError(text) {
  const element = $("analysis-error");
  element.textContent = text;
  element.hidden = !text;
}

// ---- Entering and leaving the view ----

function enter() {
  if (state.active) return;
  state.active = true;
  // The list did not scroll while hidden: its last move into view.
  $("analysis-moves").scrollTop = $("analysis-moves").scrollHeight;
  if (!state.board) {
    state.board = makeBoard($("analysis-board"), state.game.fen());
    state.board.enableMoveInput(onMoveInput);
    $("analysis-note").textContent = "Starting the engine…";
    startAnalyser()
      .then(() => {
        $("analysis-note").textContent = "";
        render();
      })
      .catch((error) => ($("analysis-note").textContent = `The engine did not start: ${error.message}`));
  }
  analyse();
}

function leave() {
  if (!state.active) return;
  state.active = false;
  state.searches++;
  stopSearch().then(() => {
    if (!state.active) $("analysis").dataset.searching = "false";
  });
}

document.addEventListener("viewchange", (event) => (event.detail.view === "analysis" ? enter() : leave()));
if (document.body.dataset.view === "analysis") enter();

$("analysis-set").addEventListener("click", setFromField);
$("analysis-fen").addEventListener("keydown", (event) => event.key === "Enter" && setFromField());
$("analysis-start").addEventListener("click", () => {
  showError("");
  setPosition(new Chess().fen());
});
$("analysis-back").addEventListener("click", stepBack);
$("analysis-flip").addEventListener("click", () =>
  state.board.setOrientation(state.board.getOrientation() === COLOR.white ? COLOR.black : COLOR.white));
$("analysis-multipv").addEventListener("change", analyse);
document.addEventListener("keydown", (event) => {
  if (state.active && event.key === "ArrowLeft" && keyForPage(event)) stepBack();
});
