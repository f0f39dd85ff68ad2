// Serves the built page (build-web/) on this machine's loopback address, with the headers it
// needs: cross-origin isolation, so that the page may share memory with the engine's worker,
// and the types of its files (the browser compiles a .wasm file as it arrives only when it is
// served as application/wasm).
//
//   node web/serve.mjs [FOLDER]      (PORT=8080 by default; PORT=0 takes a free port)
//
// The tests import startServer to serve the page on a port of their own (isolated: false
// leaves out the isolation headers, as a plain file host would: the page then runs the engine
// without shared memory, on one thread).
import { createServer } from "node:http";
import { createReadStream } from "node:fs";
import { stat } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const Types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json; charset=utf-8",
  ".webmanifest": "application/manifest+json; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".map": "application/json; charset=utf-8",
  ".txt": "text/plain; charset=utf-8",
};

const IsolationHeaders = {
  "Cross-Origin-Opener-Policy": "same-origin",
  "Cross-Origin-Embedder-Policy": "require-corp",
  "Cross-Origin-Resource-Policy": "same-origin",
};
const OtherHeaders = {
  "X-Content-Type-Options": "nosniff",
  "Cache-Control": "no-cache",
};

// The file a request path names inside root, or null for a path that leaves it.
function fileOf(root, requestPath) {
  let name;
  try {
    name = decodeURIComponent(requestPath.split("?")[0]);
  } catch {
    return null;
  }
  const file = path.resolve(root, "." + path.posix.normalize("/" + name));
  return file === root || file.startsWith(root + path.sep) ? file : null;
}

export function startServer(folder, port = 8080, host = "127.0.0.1", { isolated = true } = {}) {
  const root = path.resolve(folder);
  const Headers = isolated ? { ...IsolationHeaders, ...OtherHeaders } : OtherHeaders;
  const server = createServer(async (request, response) => {
    const send = (status, text) => {
      response.writeHead(status, { ...Headers, "Content-Type": "text/plain; charset=utf-8" });
      response.end(text + "\n");
    };
    if (request.method !== "GET" && request.method !== "HEAD") return send(405, "GET only");
    let file = fileOf(root, request.url);
    if (!file) return send(403, "outside the page");
    try {
      let info = await stat(file);
      if (info.isDirectory()) {
        file = path.join(file, "index.html");
        info = await stat(file);
      }
      const type = Types[path.extname(file).toLowerCase()] ?? "application/octet-stream";
      response.writeHead(200, { ...Headers, "Content-Type": type, "Content-Length": info.size });
      if (request.method === "HEAD") return response.end();
      createReadStream(file).pipe(response);
    } catch {
      send(404, "not found");
    }
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => {
      const address = server.address();
      resolve({ server, url: `http://${host}:${address.port}/` });
    });
  });
}

if (process.argv[1] && import.meta.url === pathToFileURL(path.resolve(process.argv[1])).href) {
  const here = path.dirname(fileURLToPath(import.meta.url));
  const folder = process.argv[2] ?? path.join(here, "..", "build-web");
  const port = Number(process.env.PORT ?? 8080);
  try {
    await stat(path.join(folder, "index.html"));
  } catch {
    console.error(`${folder} holds no page: build it with make web`);
    process.exit(1);
  }
  const { url } = await startServer(folder, port);
  console.log(`Velmo's page: ${url} (Ctrl-C ends the server)`);
}
