// The engine's worker: loads the engine module (velmo-engine.js, .wasm and the working
// folder's files in .data; with threads velmo-engine-threads.js and its files), starts it,
// and gives it the page's lines; every line the engine writes is posted back to the page as it
// is written, during a search too.
//
// Messages from the page: {type: "start", ring, files, threads} (ring: the shared bytes the
// page writes its lines into, or null; files: name to text or bytes, written into the working
// folder; threads: the threads to search with, more than one only with a ring), then
// {type: "line", text} without a ring or {type: "wake"} when the ring has new lines.
// To the page: {type: "ready", shared, threads}, {type: "line", line},
// {type: "room"} (the ring, once full, has room again) and {type: "exit"} after "quit".
"use strict";

// The ring: header [bytes written, bytes read, the page waits for room], each count going
// round modulo 2^32, and the bytes, a power of two of them.
let ring = null;
let engine = null;
const early = []; // messages that came before the engine had started

// The module's reader of the ring (web_main.cpp's TakeSharedBytes): up to size bytes copied
// into the module's memory at pointer, after waiting for some when wait is set; the count.
function takeSharedBytes(heap, pointer, size, wait) {
  const header = ring.header;
  const read = Atomics.load(header, 1);
  let written = Atomics.load(header, 0);
  if (written === read) {
    if (!wait) return 0;
    Atomics.wait(header, 0, written);
    written = Atomics.load(header, 0);
  }
  const count = Math.min((written - read) | 0, size);
  const mask = ring.bytes.length - 1;
  for (let i = 0; i < count; i++) heap[pointer + i] = ring.bytes[(read + i) & mask];
  Atomics.store(header, 1, (read + count) | 0);
  if (count > 0 && Atomics.exchange(header, 2, 0) !== 0) postMessage({ type: "room" });
  return count;
}

// Without a ring, a search that waits for the page runs in slices: after each the engine
// returns 2, and the worker runs the next once the messages that came meanwhile have had
// their turn (a message to itself, queued behind them, without the delay of a timer).
const nextSlice = new MessageChannel();
let sliceDue = false;
nextSlice.port1.onmessage = () => {
  sliceDue = false;
  run({ type: "wake" });
};

// Runs the engine on what has come; after "quit" the worker ends.
function run(message) {
  const going =
    message.type === "line"
      ? engine.ccall("velmo_line", "number", ["string"], [message.text])
      : engine.ccall("velmo_run", "number", [], []);
  if (!going) {
    postMessage({ type: "exit" });
    close();
  } else if (going === 2 && !sliceDue) {
    sliceDue = true;
    nextSlice.port2.postMessage(null);
  }
}

async function start(message) {
  if (message.ring) {
    ring = {
      header: new Int32Array(message.ring, 0, 3),
      bytes: new Uint8Array(message.ring, 12),
    };
  }
  const options = {
    print: (line) => postMessage({ type: "line", line }),
    printErr: (line) => console.warn(line),
  };
  if (ring) options.takeSharedBytes = takeSharedBytes;
  // The threaded module makes its pool of workers (one a thread beside the engine's own) as
  // it starts; they load the module from its address.
  const threads = ring && message.threads > 1 ? Math.floor(message.threads) : 1;
  const module = threads > 1 ? "velmo-engine-threads.js" : "velmo-engine.js";
  if (threads > 1) {
    options.threadPool = threads - 1;
    options.mainScriptUrlOrBlob = new URL(module, self.location.href).href;
  }
  importScripts(module);
  engine = await VelmoEngine(options);
  // Files the page gives (a settings file, say) go into the working folder before the engine
  // reads it, over the ones built in.
  for (const [name, data] of Object.entries(message.files ?? {})) engine.FS.writeFile(name, data);
  engine.ccall("velmo_start", null, ["number", "number"], [ring ? 1 : 0, threads]);
  const started = engine.ccall("velmo_threads", "number", [], []);
  postMessage({ type: "ready", shared: ring !== null, threads: started });
  for (const waiting of early.splice(0)) run(waiting);
}

onmessage = (event) => {
  const message = event.data;
  if (message.type === "start") {
    start(message).catch((error) => postMessage({ type: "failed", error: String(error) }));
  } else if (!engine) {
    early.push(message);
  } else {
    run(message);
  }
};
