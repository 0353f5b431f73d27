// The player's hands: pointer, wheel, keys, a gamepad and the on-screen driving controls, each
// sent raw to the server. What a click touches is the server's hit test's business, not the page's.
const driveKeys = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'KeyW', 'KeyA', 'KeyS', 'KeyD',
  'Space', 'Escape', 'KeyP']);

export class Input {
  constructor({ send, onGesture, ownElements, touchRoot, onCameraKey }) {
    this.send = send;
    this.onCameraKey = onCameraKey || (() => {});
    this.onGesture = onGesture;
    this.ownElements = ownElements;  // page controls whose pointer input stays on the page
    this.held = new Set();
    this.pointerIds = new Map();     // browser pointer id -> small id for the server
    this.pendingMove = new Map();
    this.pad = { steer: 0, throttle: 0, brake: 0, handbrake: false, pause: false, active: false };
    this.touchDrive = { steer: 0, throttle: 0, brake: 0, handbrake: false };
    this.touchRoot = touchRoot;
    this.lastDrive = '';
    this.lastDriveAt = 0;
    this.listen();
    this.setupTouch();
  }

  own(target) {
    return this.ownElements.some((el) => el && el.contains(target));
  }

  smallId(pointerId) {
    if (!this.pointerIds.has(pointerId)) {
      let id = 0;
      const used = new Set(this.pointerIds.values());
      while (used.has(id)) id++;
      this.pointerIds.set(pointerId, id);
    }
    return this.pointerIds.get(pointerId);
  }

  listen() {
    window.addEventListener('pointerdown', (e) => {
      this.onGesture();
      if (this.own(e.target)) return;
      e.preventDefault();
      this.send({ type: 'pointer', phase: 'down', x: e.clientX, y: e.clientY, id: this.smallId(e.pointerId) });
    });
    window.addEventListener('pointermove', (e) => {
      if (!this.pointerIds.has(e.pointerId)) return;  // only a pressed pointer's moves matter
      this.pendingMove.set(e.pointerId, { x: e.clientX, y: e.clientY });
    });
    const up = (e) => {
      if (!this.pointerIds.has(e.pointerId)) return;
      this.flushMoves();
      this.send({ type: 'pointer', phase: 'up', x: e.clientX, y: e.clientY, id: this.pointerIds.get(e.pointerId) });
      this.pointerIds.delete(e.pointerId);
    };
    window.addEventListener('pointerup', up);
    window.addEventListener('pointercancel', up);
    // The wheel scrolls as a finger would: a short drag from the pointer's place.
    window.addEventListener('wheel', (e) => {
      if (this.own(e.target)) return;
      e.preventDefault();
      const dy = Math.max(-120, Math.min(120, -e.deltaY));
      if (Math.abs(dy) < 1) return;
      const id = 9;
      this.send({ type: 'pointer', phase: 'down', x: e.clientX, y: e.clientY, id });
      for (let step = 1; step <= 4; step++) {
        this.send({ type: 'pointer', phase: 'move', x: e.clientX, y: e.clientY + dy * step / 4, id });
      }
      this.send({ type: 'pointer', phase: 'up', x: e.clientX, y: e.clientY + dy, id });
    }, { passive: false });
    window.addEventListener('keydown', (e) => {
      this.onGesture();
      if (e.code === 'KeyF' && !e.repeat) { toggleFullScreen(); return; }
      if (e.code === 'KeyC' && !e.repeat) { this.onCameraKey(); return; }
      if (!driveKeys.has(e.code)) return;
      e.preventDefault();
      if (e.repeat || this.held.has(e.code)) return;
      this.held.add(e.code);
      this.send({ type: 'key', phase: 'down', code: e.code });
    });
    window.addEventListener('keyup', (e) => {
      if (!this.held.has(e.code)) return;
      e.preventDefault();
      this.held.delete(e.code);
      this.send({ type: 'key', phase: 'up', code: e.code });
    });
    // A page that loses the focus releases what it held, as lifted fingers would.
    window.addEventListener('blur', () => this.releaseAll());
  }

  releaseAll() {
    for (const code of this.held) this.send({ type: 'key', phase: 'up', code });
    this.held.clear();
  }

  flushMoves() {
    for (const [pointerId, p] of this.pendingMove) {
      if (this.pointerIds.has(pointerId)) {
        this.send({ type: 'pointer', phase: 'move', x: p.x, y: p.y, id: this.pointerIds.get(pointerId) });
      }
    }
    this.pendingMove.clear();
  }

  // Each animation frame: the moves gathered since the last one, the gamepad, the drive message.
  tick(now) {
    this.flushMoves();
    this.pollGamepad();
    const pad = this.pad.active ? this.pad : null;
    const t = this.touchDrive;
    const drive = pad && (pad.steer || pad.throttle || pad.brake || pad.handbrake) ? pad : t;
    const message = { type: 'drive', steer: round(drive.steer), throttle: round(drive.throttle),
      brake: round(drive.brake), handbrake: !!drive.handbrake };
    const key = JSON.stringify(message);
    const moving = message.steer || message.throttle || message.brake || message.handbrake;
    if (key !== this.lastDrive || (moving && now - this.lastDriveAt > 250)) {
      if (key !== this.lastDrive || moving) this.send(message);
      this.lastDrive = key;
      this.lastDriveAt = now;
    }
  }

  pollGamepad() {
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    const gp = Array.from(pads || []).find((p) => p && p.connected);
    if (!gp) { this.pad.active = false; return; }
    this.pad.active = true;
    const axis = gp.axes[0] || 0;
    const button = (i) => (gp.buttons[i] ? gp.buttons[i].value || (gp.buttons[i].pressed ? 1 : 0) : 0);
    this.pad.steer = Math.abs(axis) < 0.12 ? 0 : axis;
    this.pad.throttle = button(7);
    this.pad.brake = button(6);
    this.pad.handbrake = button(0) > 0.5;
    const pause = button(9) > 0.5;
    if (pause !== this.pad.pause) {
      this.pad.pause = pause;
      this.send({ type: 'key', phase: pause ? 'down' : 'up', code: 'KeyP' });
    }
  }

  // The on-screen wheel and pedals, for touch screens while driving.
  setupTouch() {
    const root = this.touchRoot;
    const steer = root.querySelector('#steer');
    const knob = root.querySelector('#steer-knob');
    let steerPointer = null;
    const steerAt = (e) => {
      const r = steer.getBoundingClientRect();
      const v = Math.max(-1, Math.min(1, ((e.clientX - r.left) / r.width) * 2 - 1));
      this.touchDrive.steer = v;
      knob.style.left = `${50 + v * 35}%`;
    };
    steer.addEventListener('pointerdown', (e) => { steerPointer = e.pointerId; steer.setPointerCapture(e.pointerId); steerAt(e); });
    steer.addEventListener('pointermove', (e) => { if (e.pointerId === steerPointer) steerAt(e); });
    const steerEnd = (e) => {
      if (e.pointerId !== steerPointer) return;
      steerPointer = null;
      this.touchDrive.steer = 0;
      knob.style.left = '50%';
    };
    steer.addEventListener('pointerup', steerEnd);
    steer.addEventListener('pointercancel', steerEnd);
    for (const pedal of root.querySelectorAll('.pedal')) {
      const control = pedal.dataset.control;
      const set = (on) => {
        pedal.classList.toggle('on', on);
        if (control === 'handbrake') this.touchDrive.handbrake = on;
        else this.touchDrive[control] = on ? 1 : 0;
      };
      pedal.addEventListener('pointerdown', (e) => { pedal.setPointerCapture(e.pointerId); set(true); });
      pedal.addEventListener('pointerup', () => set(false));
      pedal.addEventListener('pointercancel', () => set(false));
    }
  }
}

function round(v) {
  return Math.round((v || 0) * 1000) / 1000;
}

export function toggleFullScreen() {
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  else document.documentElement.requestFullscreen().catch(() => {});
}

export function isTouchScreen() {
  return (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) || navigator.maxTouchPoints > 0;
}
