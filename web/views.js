// The page's boards (the game's, the Analysis board's, the Review's), with markers, arrows
// and the promotion dialog, each saying data-still="false" on its element while its pieces
// move or it turns (the tests wait for it to be still before a move); the arrows' kinds; what
// keys the views take; what the views say of their engine.
import { Chessboard } from "./vendor/cm-chessboard/src/Chessboard.js";
import { Markers, MARKER_TYPE } from "./vendor/cm-chessboard/src/extensions/markers/Markers.js";
import { Arrows } from "./vendor/cm-chessboard/src/extensions/arrows/Arrows.js";
import { PromotionDialog } from "./vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js";

// The best line's arrow, the other lines', and the better move of a marked move.
export const ArrowKind = {
  best: { class: "arrow-pv-best" },
  other: { class: "arrow-pv-other" },
  better: { class: "arrow-better" },
};

// A board in the element, showing fen; its changes (change(promise), showFen) are counted
// while under way.
export function makeBoard(element, fen, animationDuration = 150) {
  const board = new Chessboard(element, {
    position: fen,
    assetsUrl: "./vendor/cm-chessboard/assets/",
    style: { borderType: "frame", animationDuration },
    extensions: [
      { class: Markers, props: { autoMarkers: MARKER_TYPE.square } },
      { class: PromotionDialog },
      { class: Arrows },
    ],
  });
  let changes = 0;
  element.dataset.still = "true";
  board.change = (promise) => {
    changes++;
    element.dataset.still = "false";
    Promise.resolve(promise).finally(() => {
      if (--changes === 0) element.dataset.still = "true";
    });
  };
  board.showFen = (position, animated) => board.change(board.setPosition(position, animated));
  // Sets the arrows to [{ from, to, kind }], redrawing only when they changed.
  let shown = "";
  board.showArrows = (arrows) => {
    const key = arrows.map((a) => a.from + a.to + a.kind.class).join(" ");
    if (key === shown) return;
    shown = key;
    board.removeArrows();
    for (const arrow of arrows) board.addArrow(arrow.kind, arrow.from, arrow.to);
  };
  board.markMove = (move) => {
    board.removeMarkers(MARKER_TYPE.frame);
    if (!move) return;
    board.addMarker(MARKER_TYPE.frame, move.from);
    board.addMarker(MARKER_TYPE.frame, move.to);
  };
  return board;
}

// Whether a key press is the page's to take (not typed into a field).
export function keyForPage(event) {
  const target = event.target;
  return !event.altKey && !event.ctrlKey && !event.metaKey &&
    !(target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement);
}

// An engine's name with its threads and hash: "Velmo 4.12.1, 14 threads, 64 MB hash".
export function engineText({ name, threads, hash }) {
  return `${name}, ${threads} thread${threads === 1 ? "" : "s"}, ${hash} MB hash`;
}
