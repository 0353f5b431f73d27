// The page's other transport: the game running in the page itself, in a Web Worker (game_worker.js),
// speaking the same messages as the WebSocket. The page uses it when it is a static site (its
// index.html says so with <meta name="torquelle-transport" content="worker">) or with ?local;
// served by `torquelle serve`, it keeps the socket.
import { Connection } from './connection.js';

export class WorkerConnection extends Connection {
  open() {
    this.onState('connecting');
    let worker;
    try {
      worker = new Worker(new URL('./game_worker.js', import.meta.url));
    } catch (e) {
      this.onState('disconnected', `The game could not start here: ${e}`);
      return;
    }
    this.worker = worker;
    let opened = false;
    worker.onmessage = (event) => {
      if (typeof event.data !== 'string') {  // the worker's game stopped for good
        this.role = null;
        this.onState('disconnected', event.data && event.data.fatal);
        return;
      }
      if (!opened) {
        opened = true;
        this.onState('open');
      }
      this.receive(event.data);
    };
    worker.onerror = (event) => this.onState('disconnected', `The game stopped: ${event.message || 'an error'}`);
  }

  // Messages sent before the game is up wait in the worker until its first frame.
  send(message) {
    if (!this.worker) return false;
    this.worker.postMessage(JSON.stringify(message));
    this.sent++;
    return true;
  }
}

export function pickTransport() {
  const meta = document.querySelector('meta[name="torquelle-transport"]');
  const local = new URLSearchParams(location.search).has('local') || (meta && meta.content === 'worker');
  return local ? WorkerConnection : Connection;
}
