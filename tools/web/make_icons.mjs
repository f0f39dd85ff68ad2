// Draws the page's app icons (web/icons/velmo-192.png and velmo-512.png): a knight on the
// page's accent colour, rendered by Debian's chromium (the tests' browser) from the DejaVu font.
//
//   node tools/web/make_icons.mjs        (after make web, whose npm packages it uses)
import path from "node:path";
import { fileURLToPath } from "node:url";
import { openBrowser } from "../../tests/web/browser.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const icons = path.join(here, "..", "..", "web", "icons");
const session = await openBrowser(path.join(here, "..", "..", "web"));
try {
  const page = await session.browser.newPage();
  for (const size of [192, 512]) {
    await page.setViewport({ width: size, height: size });
    await page.setContent(`<body style="margin:0">
      <div style="width:${size}px;height:${size}px;background:#8a5a2b;border-radius:${size * 0.18}px;
                  display:flex;align-items:center;justify-content:center">
        <span style="font:${size * 0.72}px 'DejaVu Sans',sans-serif;color:#f3efe3;line-height:1;
                     margin-top:-${size * 0.06}px">&#9822;</span>
      </div></body>`);
    await page.screenshot({ path: path.join(icons, `velmo-${size}.png`), omitBackground: true });
  }
} finally {
  await session.close();
}
