// The page's one WebSocket to the game: hello, a snapshot, then per-frame merge patches of the
// view. Reconnects on its own when the server goes away, and says so.
import { applyMergePatch } from './merge_patch.js';

export class Connection {
  constructor({ onView, onRole, onState }) {
    this.onView = onView;      // (view, frame, patch) after every delta; patch null for a snapshot
    this.onRole = onRole;      // ("player" | "watcher")
    this.onState = onState;    // ("connecting" | "open" | "disconnected", message)
    this.view = null;
    this.frame = -1;
    this.role = null;
    this.socket = null;
    this.retryMs = 250;
    this.sent = 0;     // input messages sent on this socket, each numbered ("seq")
    this.applied = 0;  // the number of the last one the game has applied ("ack")
    this.appliedFrame = -1;  // the frame that applied it
  }

  url() {
    const token = new URLSearchParams(location.search).get('token');
    const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
    return `${scheme}//${location.host}/ws` + (token ? `?token=${encodeURIComponent(token)}` : '');
  }

  open() {
    this.onState('connecting');
    let socket;
    try {
      socket = new WebSocket(this.url());
    } catch (e) {
      this.retry(String(e));
      return;
    }
    this.socket = socket;
    this.sent = 0;
    this.applied = 0;
    socket.onopen = () => { this.retryMs = 250; this.onState('open'); };
    socket.onmessage = (event) => this.receive(event.data);
    socket.onclose = () => {
      if (this.socket !== socket) return;
      this.socket = null;
      this.role = null;
      this.retry('The game server went away. Reconnecting…');
    };
    socket.onerror = () => {};
  }

  retry(message) {
    this.onState('disconnected', message);
    setTimeout(() => this.open(), this.retryMs);
    this.retryMs = Math.min(this.retryMs * 2, 3000);
  }

  receive(text) {
    let message;
    try {
      message = JSON.parse(text);
    } catch (e) {
      console.warn('unreadable message from the server', e);
      return;
    }
    switch (message.type) {
      case 'hello':
        this.role = message.role;
        this.onRole(message.role);
        break;
      case 'snapshot':
        this.view = message.view || {};
        this.frame = message.frame;
        this.onView(this.view, this.frame, null);
        break;
      case 'delta':
        if (!this.view) return;  // a delta before any snapshot has nothing to patch
        this.view = applyMergePatch(this.view, message.patch || {});
        this.frame = message.frame;
        if (typeof message.ack === 'number' && message.ack !== this.applied) {
          this.applied = message.ack;
          this.appliedFrame = message.frame;
        }
        this.onView(this.view, this.frame, message.patch || {});
        break;
      case 'error':
        console.warn('server:', message.message);
        break;
      default:
        break;
    }
  }

  // Sends an input message; a watcher's input is left unsent (the server would ignore it).
  send(message) {
    if (!this.socket || this.socket.readyState !== WebSocket.OPEN) return false;
    if (this.role === 'watcher' && message.type !== 'size') return false;
    this.sent++;
    this.socket.send(JSON.stringify({ ...message, seq: this.sent }));
    return true;
  }
}
