// The game in a Web Worker: the WebAssembly module (torquelle_page.js beside the page) plays the
// game in real time and speaks the page protocol over postMessage, texts as over the WebSocket
// (hello, snapshot, then a merge-patch delta per frame; the page's input messages back). Each frame
// returns to the worker's event loop, so the page's messages arrive between frames; a message
// starts the next frame early, but never sooner than half a frame after the last, as the server does.
'use strict';

const FRAME_MS = 1000 / 60;
const inbox = [];
let running = false;
let timer = null;
let last = 0;

self.onmessage = (event) => {
  inbox.push(String(event.data));
  if (running && timer !== null && performance.now() - last >= FRAME_MS / 2) {
    clearTimeout(timer);
    timer = setTimeout(tick, 0);
  }
};

function fatal(message) {
  running = false;
  self.postMessage({ fatal: message });
}

var Module = {  // read by the module's loader below
  locateFile: (path) => new URL('../' + path, self.location.href).href,
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onRuntimeInitialized: start,
  onAbort: (what) => fatal('The game stopped: ' + what),
};
try {
  importScripts('../torquelle_page.js');
} catch (e) {
  fatal('The game could not load: ' + e);
}

function call(name, types, args) { return Module.ccall(name, 'string', types, args); }

function start() {
  const error = call('tq_page_start', ['string', 'number'], ['/content', 0]);
  if (error) {
    fatal(error);
    return;
  }
  self.postMessage(call('tq_page_hello', [], []));
  self.postMessage(call('tq_page_snapshot', [], []));
  running = true;
  last = performance.now() - FRAME_MS;
  tick();
}

function tick() {
  timer = null;
  if (!running) return;
  try {
    for (const text of inbox.splice(0)) {
      const dropped = call('tq_page_input', ['string'], [text]);
      if (dropped) console.warn(dropped);
    }
    const now = performance.now();
    const seconds = Math.min(0.25, (now - last) / 1000);
    last = now;
    const delta = call('tq_page_frame', ['number'], [seconds]);
    if (delta) self.postMessage(delta);
    if (Module.ccall('tq_page_quit', 'number', [], [])) {
      fatal('The game has quit. Reload the page to play again.');
      return;
    }
  } catch (e) {
    fatal('The game stopped: ' + e);
    return;
  }
  timer = setTimeout(tick, Math.max(0, last + FRAME_MS - performance.now()));
}
