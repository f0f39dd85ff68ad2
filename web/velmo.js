// The engine's interface for the page and the tests: the engine runs in a worker
// (velmo-worker.js), takes command lines as on standard input and gives back its output lines.
//
//   const v = await createVelmo();
//   v.onLine((line) => console.log(line));
//   v.send("uci");
//
// When the page is cross-origin isolated (served with the headers of make serve), the lines
// go through memory shared with the worker and reach a running search at once: "stop", "?",
// "isready" are answered while the engine thinks. Otherwise each line is a message that waits
// until the search before it has ended, or, for a search that waits for a line ("go
// infinite", "go ponder", analysis), until the slice of it under way has (v.shared tells
// which).

const RingBytes = 1 << 16;

// Threads on a cross-origin isolated page: the visitor's cores less one (the page's own
// thread), at least two, at most PhoneThreads on a phone (its cores are small and its battery
// matters) and DeskThreads elsewhere; an address parameter (?threads=N, 1 to MaxThreads) gives
// another count.
const PhoneThreads = 4;
const DeskThreads = 32;
const MaxThreads = 64;

// The hash table each engine of the page is given, in megabytes: PhoneHash on a phone or a
// device of SmallDeviceGb gigabytes or less, MiddleHash up to MiddleDeviceGb, DeskHash
// elsewhere; ?hash=N (1 to MaxHash) gives another size. MaxHash keeps the module within its
// memory limit (1 GB, cmake/web.cmake) beside what its threads take: each thread a 5 MB stack
// and a pawn hash of 4 MB, 64 threads 576 MB.
const PhoneHash = 16;
const MiddleHash = 32;
const DeskHash = 64;
const MaxHash = 256;
const SmallDeviceGb = 2;
const MiddleDeviceGb = 4;
// A screen whose shorter side is below this (in CSS pixels), under a finger, is a phone's.
const PhoneScreenSide = 600;

function addressNumber(name) {
  return Number(new URLSearchParams(globalThis.location?.search ?? "").get(name));
}

// Whether the browser says it runs on a phone: by its own word, its name, or a small screen
// under a finger.
export function onPhone() {
  const nav = globalThis.navigator;
  if (nav?.userAgentData?.mobile || /Android|iPhone|iPad|Mobi/.test(nav?.userAgent ?? "")) return true;
  const screen = globalThis.screen;
  const side = screen ? Math.min(screen.width, screen.height) : Infinity;
  return side > 0 && side < PhoneScreenSide && globalThis.matchMedia?.("(pointer: coarse)").matches === true;
}

export function defaultThreads() {
  const asked = addressNumber("threads");
  if (Number.isInteger(asked) && asked >= 1) return Math.min(asked, MaxThreads);
  const cores = globalThis.navigator?.hardwareConcurrency || 2;
  return Math.min(onPhone() ? PhoneThreads : DeskThreads, Math.max(2, cores - 1));
}

// navigator.deviceMemory is the device's memory in gigabytes, rounded down to a power of two
// (Chromium's browsers tell it; the others leave it out, and then the size goes by the screen
// alone).
export function defaultHash() {
  const asked = addressNumber("hash");
  if (Number.isInteger(asked) && asked >= 1) return Math.min(asked, MaxHash);
  const gigabytes = globalThis.navigator?.deviceMemory ?? Infinity;
  if (onPhone() || gigabytes <= SmallDeviceGb) return PhoneHash;
  return gigabytes <= MiddleDeviceGb ? MiddleHash : DeskHash;
}

// Resolves once the engine has started: its tables built, the settings file and the book of
// its working folder read. options.files (name to text or bytes) puts files into the working
// folder first, such as a velmo.cfg of the page's own; options.workerUrl names the worker;
// options.shared = false sends the lines as messages even where memory could be shared;
// options.threads, the threads to search with where memory is shared (defaultThreads()
// otherwise; without shared memory always one). The engine's threads is the count it took;
// its hash, the megabytes of hash table the page gives it (options.hash, else defaultHash()),
// which the page sets once it has chosen the protocol (UCI's Hash option, xboard's memory).
export function createVelmo(options = {}) {
  const workerUrl = options.workerUrl ?? new URL("./velmo-worker.js", import.meta.url);
  const worker = new Worker(workerUrl);
  const shared =
    options.shared !== false &&
    typeof SharedArrayBuffer === "function" &&
    globalThis.crossOriginIsolated === true;
  const ringBuffer = shared ? new SharedArrayBuffer(12 + RingBytes) : null;
  const header = shared ? new Int32Array(ringBuffer, 0, 3) : null;
  const bytes = shared ? new Uint8Array(ringBuffer, 12) : null;
  const encoder = new TextEncoder();
  const listeners = new Set();
  const waiting = []; // bytes of lines that found the ring full, in order
  let exited = false;

  // Writes as much of the waiting bytes as the ring has room for; the worker says when it
  // has made room again.
  function writeRing() {
    while (waiting.length > 0) {
      const read = Atomics.load(header, 1);
      const written = Atomics.load(header, 0);
      const room = RingBytes - ((written - read) | 0);
      if (room === 0) {
        Atomics.store(header, 2, 1);
        // The worker may have read everything just before the flag was set.
        if (Atomics.load(header, 1) !== read) continue;
        break;
      }
      const chunk = waiting[0];
      const count = Math.min(room, chunk.length);
      for (let i = 0; i < count; i++) bytes[(written + i) & (RingBytes - 1)] = chunk[i];
      Atomics.store(header, 0, (written + count) | 0);
      Atomics.notify(header, 0);
      if (count < chunk.length) waiting[0] = chunk.subarray(count);
      else waiting.shift();
    }
    worker.postMessage({ type: "wake" });
  }

  const velmo = {
    shared,
    threads: 1,
    hash: options.hash ?? defaultHash(),

    // Sends one or more command lines (a text with line feeds is several).
    send(text) {
      if (exited) return;
      const lines = String(text).split(/\r?\n/);
      if (lines.length > 1 && lines[lines.length - 1] === "") lines.pop();
      if (shared) {
        for (const line of lines) waiting.push(encoder.encode(line + "\n"));
        writeRing();
      } else {
        for (const line of lines) worker.postMessage({ type: "line", text: line });
      }
    },

    // Calls listener with each line the engine writes from now on; the function returned
    // stops that.
    onLine(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },

    // The first line from now on that matches (a start of the line, a regular expression or a
    // test function); rejects after timeoutMs milliseconds when one is given.
    waitFor(match, timeoutMs = 0) {
      const test =
        typeof match === "function"
          ? match
          : match instanceof RegExp
            ? (line) => match.test(line)
            : (line) => line.startsWith(match);
      return new Promise((resolve, reject) => {
        let timer = null;
        const stop = velmo.onLine((line) => {
          if (!test(line)) return;
          stop();
          clearTimeout(timer);
          resolve(line);
        });
        if (timeoutMs > 0) {
          timer = setTimeout(() => {
            stop();
            reject(new Error(`no line matching ${match} within ${timeoutMs} ms`));
          }, timeoutMs);
        }
      });
    },

    // Ends the worker at once, whatever it is doing.
    terminate() {
      exited = true;
      worker.terminate();
    },
  };

  return new Promise((resolve, reject) => {
    worker.onerror = (event) => reject(new Error(event.message || "the engine's worker failed"));
    worker.onmessage = (event) => {
      const message = event.data;
      if (message.type === "line") {
        for (const listener of [...listeners]) listener(message.line);
      } else if (message.type === "room") {
        writeRing();
      } else if (message.type === "ready") {
        velmo.threads = message.threads ?? 1;
        resolve(velmo);
      } else if (message.type === "failed") {
        reject(new Error(message.error));
      } else if (message.type === "exit") {
        exited = true;
      }
    };
    const threads = shared ? (options.threads ?? defaultThreads()) : 1;
    worker.postMessage({ type: "start", ring: ringBuffer, files: options.files ?? {}, threads });
  });
}
