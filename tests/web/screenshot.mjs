// Writes the README's picture of the page (docs/web.png): a game a few moves old, played by
// clicks on the board, with the engine's thinking lines and score plot beside it.
//
//   node tests/web/screenshot.mjs [WEB_BUILD] [PICTURE]       (make web-screenshot)
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Chess, Patience, clickMove, openBrowser, openPage } from "./browser.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const buildFolder = path.resolve(process.argv[2] ?? path.join(here, "..", "..", "build-web"));
const picture = path.resolve(process.argv[3] ?? path.join(here, "..", "..", "docs", "web.png"));
// White's moves, each made when it is legal (otherwise the first legal move).
const Wanted = ["e2e4", "g1f3", "f1c4", "d2d3", "e1g1", "c2c3"];

// Waits until the player is to move in a position other than before; its FEN.
async function nextTurn(page, before) {
  await page.waitForFunction(
    (before) => {
      const play = document.getElementById("play");
      const still = document.getElementById("board").dataset.still === "true";
      return still && play.dataset.phase === "user" && play.dataset.fen !== before;
    },
    { timeout: Patience },
    before,
  );
  return page.$eval("#play", (play) => play.dataset.fen);
}

const session = await openBrowser(buildFolder);
try {
  const page = await openPage(session, { width: 1100, height: 760 });
  await page.waitForFunction(() => document.getElementById("play").dataset.phase === "user", {
    timeout: Patience,
  });
  await page.select("#time-control", "st 1");
  await page.click("#new-game");
  let fen = await nextTurn(page, "");
  for (const wanted of Wanted) {
    const moves = new Chess(fen).moves({ verbose: true });
    const move = moves.find((m) => m.from + m.to === wanted) ?? moves[0];
    await clickMove(page, move.from, move.to);
    fen = await nextTurn(page, fen);
  }
  await page.screenshot({ path: picture });
  console.log(`wrote ${picture}`);
} finally {
  await session.close();
}
