// What the page's tests share: the page served from the build folder on a free loopback port,
// Debian's chromium, headless, driven by puppeteer-core (web/node_modules), and moves made on
// the page's board with the mouse. CHROMIUM names
// the browser to use; otherwise chromium is looked up on the PATH. VELMO_WEB_LOG=1 prints what
// the page writes to its console.
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const webFolder = path.join(here, "..", "..", "web");
const require = createRequire(path.join(webFolder, "package.json"));
const puppeteer = require("puppeteer-core");
const { Chess } = require("chess.js");
const { startServer } = await import(path.join(webFolder, "serve.mjs"));

export { Chess };

// A bound for a loaded two-core machine: a one-second search, a page that starts slowly.
export const Patience = 60000;

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    for (const folder of (process.env.PATH ?? "").split(path.delimiter)) {
      const file = path.join(folder, name);
      if (folder && existsSync(file)) return file;
    }
  }
  throw new Error("no chromium on the PATH (apt-get install chromium, or set CHROMIUM)");
}

// The page's server and a browser with a profile of its own; close() ends both. isolated:
// false serves the page without the isolation headers; stopServer() ends the server alone (the
// page then has no network).
export async function openBrowser(buildFolder, { isolated = true } = {}) {
  const { server, url } = await startServer(buildFolder, 0, "127.0.0.1", { isolated });
  const profile = mkdtempSync(path.join(os.tmpdir(), "velmo-chromium-"));
  // A closed network: no background connections, which would only be refused. Root runs the
  // browser without its sandbox, which needs user namespaces root is not given.
  const args = [
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-dev-shm-usage",
    `--user-data-dir=${profile}`,
  ];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    args,
    defaultViewport: { width: 1200, height: 900 },
  });
  return {
    browser,
    url,
    stopServer() {
      server.close();
      server.closeAllConnections();
    },
    async close() {
      await browser.close().catch(() => {});
      server.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A new tab on the page, its errors collected in page.errors.
export async function openPage(session, viewport) {
  const page = await session.browser.newPage();
  page.errors = [];
  page.on("pageerror", (error) => page.errors.push(String(error)));
  page.on("console", (message) => {
    if (process.env.VELMO_WEB_LOG) console.error("page:", message.text());
    if (message.type() === "error") page.errors.push(message.text());
  });
  if (viewport) await page.setViewport(viewport);
  await page.goto(session.url, { waitUntil: "load" });
  return page;
}

// ---- A board of the page, driven as a person drives it ----
// boardId: the element of the board (the game's "board", or a view's own board).

// The board redraws its squares when it turns or sets up a position: the square is looked
// up once the board is still, as a person waits for it.
export async function squareCentre(page, square, boardId = "board") {
  const centre = await page.waitForFunction(
    (square, boardId) => {
      if (document.getElementById(boardId).dataset.still !== "true") return null;
      const rect = document.querySelector(`#${boardId} rect[data-square="${square}"]`);
      const box = rect?.getBoundingClientRect();
      return box && box.width > 0 ? { x: box.x + box.width / 2, y: box.y + box.height / 2 } : null;
    },
    { timeout: Patience },
    square,
    boardId,
  );
  return centre.jsonValue();
}

export async function dragMove(page, from, to, boardId = "board") {
  const a = await squareCentre(page, from, boardId);
  const b = await squareCentre(page, to, boardId);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2, { steps: 4 });
  await page.mouse.move(b.x, b.y, { steps: 4 });
  await page.mouse.up();
}

export async function clickMove(page, from, to, boardId = "board") {
  const a = await squareCentre(page, from, boardId);
  const b = await squareCentre(page, to, boardId);
  await page.mouse.click(a.x, a.y);
  await page.mouse.click(b.x, b.y);
}

// The pieces a board shows, as a FEN placement.
export async function boardPlacement(page, boardId = "board") {
  const pieces = await page.$$eval(`#${boardId} g[data-piece][data-square]`, (groups) =>
    groups.map((g) => [g.getAttribute("data-square"), g.getAttribute("data-piece")]),
  );
  const game = new Chess();
  game.clear();
  for (const [square, piece] of pieces) game.put({ color: piece[0], type: piece[1] }, square);
  return game.fen().split(" ")[0];
}
