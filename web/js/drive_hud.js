// The driving facts drawn over the world while a level runs, from the view's HUD facts: the speed,
// the clock of a timed level, the gate counter, an arrow with the distance to the next gate while
// that gate is off the screen, a small map of the course (road, gates, car), the drift score in
// hand beside the car, and why a lost level was lost.
const FAIL_WORDS = { water: 'You drove into the water', pit: 'You fell into the pit', time: 'Time ran out' };

function el(parent, css, cls) {
  const e = document.createElement('div');
  if (cls) e.className = cls;
  e.style.cssText = css;
  parent.appendChild(e);
  return e;
}

// The clock as the game writes it: the seconds left plus one, as minutes and seconds; the game's
// last counting frame, a hair below zero, shows 00:00, and so does the clock once run out.
export function clockText(t) {
  if (t <= 0) return '00:00';
  const u = t + 1;
  const m = Math.floor(u / 60), sec = Math.floor(u % 60);
  return `${String(m).padStart(2, '0')}:${String(sec).padStart(2, '0')}`;
}

// DOM writes only when a value changes: a software-composited page pays for every change.
function setText(e, value) {
  if (e.textContent !== value) e.textContent = value;
}
function setHidden(e, hidden) {
  if (e.hidden !== hidden) e.hidden = hidden;
}
function setStyle(e, key, value) {
  if (e.style[key] !== value) e.style[key] = value;
}

const text = 'font: bold 16px "DejaVu Sans", sans-serif; color: #fff; text-shadow: 0 1px 3px rgba(0,0,0,.9);';

export class DriveHud {
  constructor(root) {
    this.root = el(root, 'position: fixed; inset: 0; pointer-events: none; z-index: 5;');
    this.root.id = 'drive-hud';
    this.root.hidden = true;
    this.top = el(this.root, `position: absolute; top: 8px; left: 50%; transform: translateX(-50%); display: flex; gap: 14px; ${text}`);
    this.clock = el(this.top, 'padding: 2px 10px; border-radius: 6px; background: rgba(0,0,0,.45);', 'hud-clock');
    this.gates = el(this.top, 'padding: 2px 10px; border-radius: 6px; background: rgba(0,0,0,.45);', 'hud-gates');
    this.speed = el(this.root, `position: absolute; bottom: 30px; left: 50%; transform: translateX(-50%); text-align: center; ${text} font-size: 30px;`, 'hud-speed');
    this.arrow = el(this.root, `position: absolute; top: 46px; left: 50%; width: 64px; margin-left: -32px; text-align: center; ${text}`, 'hud-arrow');
    this.arrowMark = el(this.arrow, 'width: 0; height: 0; margin: 0 auto; border-left: 14px solid transparent; border-right: 14px solid transparent; border-bottom: 30px solid #3dff6a; filter: drop-shadow(0 1px 2px #000);');
    this.arrowText = el(this.arrow, 'font-size: 14px;');
    this.drift = el(this.root, `position: absolute; ${text} font-size: 20px; color: #ffd23f; white-space: nowrap;`, 'hud-drift');
    this.fail = el(this.root, `position: absolute; top: 14%; left: 0; right: 0; text-align: center; ${text} font-size: 22px; color: #ffb3a8;`, 'hud-fail');
    this.map = document.createElement('canvas');
    this.map.className = 'hud-map';
    this.map.width = this.map.height = 120;
    this.map.style.cssText = 'position: absolute; top: 24vh; right: 8px; width: 120px; height: 120px; border-radius: 8px; background: rgba(20,30,20,.45);';
    this.root.appendChild(this.map);
    this.state = {};  // what is on show, for the tests
    this.course = null;
  }

  update(view, world, size) {
    const hud = view && view.scene === 'Gameplay' && view.facts && view.facts.hud;
    setHidden(this.root, !hud || hud.speed === undefined);
    if (this.root.hidden) {
      this.state = {};
      return;
    }
    // The readouts belong to the game's own HUD panel: while a pause or result panel covers it they
    // step aside, all but the reason a lost level gives.
    // (The view lists the shown canvases only.)
    const driving = Object.values(view.canvases || {}).some((c) => c.name === 'HUD' && c.shown !== false);
    for (const e of [this.speed, this.map]) setHidden(e, !driving);
    setStyle(this.top, 'display', driving ? 'flex' : 'none');  // a flex box: its own display wins over `hidden`
    const st = { speed: Math.round(Math.abs(hud.speed)), driving };
    const speedText = `${st.speed}<span style="font-size: 13px"> km/h${hud.reversing ? ' R' : ''}</span>`;
    if (speedText !== this.speedText) this.speed.innerHTML = this.speedText = speedText;
    st.clock = hud.timeLeft !== undefined ? clockText(hud.timeLeft) : '';
    setText(this.clock, st.clock);
    setHidden(this.clock, !st.clock);
    const gate = hud.gate;
    st.gates = gate ? `gate ${Math.min(gate.passed + 1, gate.total)} / ${gate.total}` : '';
    setText(this.gates, st.gates);
    setHidden(this.gates, !gate);
    // The arrow while the next gate is off the screen (or behind the car): turned by the gate's bearing.
    const objects = view.objects || {};
    let gateId = null, carId = null;
    for (const id in objects) {
      if (objects[id].role === 'gate-next') gateId = id;
      if (objects[id].role === 'car' && objects[id].scene === 'Gameplay') carId = id;
    }
    let onScreen = false;
    if (gate && gateId) {
      const p = world.whereDrawn(gateId, [0, 1, 0]);
      onScreen = !!p && p.x >= 0 && p.x <= size.w && p.y >= 0 && p.y <= size.h;
    }
    st.arrow = gate && !onScreen ? { bearing: gate.bearing, distance: Math.round(gate.distance) } : null;
    setHidden(this.arrow, !st.arrow || !driving);
    if (st.arrow) {
      setStyle(this.arrowMark, 'transform', `rotate(${Math.round(gate.bearing / 3) * 3}deg)`);
      setText(this.arrowText, `${st.arrow.distance} m`);
    }
    // The drift score in hand, beside the car.
    const d = hud.drift;
    const car = carId && world.whereDrawn(carId, [0, 1.6, 0]);
    st.drift = d && d.points > 0 ? `+${d.points.toLocaleString('en')}${d.multiplier > 1 ? ` x${d.multiplier}` : ''}` : '';
    setHidden(this.drift, !st.drift || !car || !driving);
    if (!this.drift.hidden) {
      setText(this.drift, st.drift);
      setStyle(this.drift, 'left', `${Math.round((car.x + 40) / 4) * 4}px`);
      setStyle(this.drift, 'top', `${Math.round((car.y - 40) / 4) * 4}px`);
    }
    st.fail = hud.failReason ? FAIL_WORDS[hud.failReason] || hud.failReason : '';
    setText(this.fail, st.fail);
    setHidden(this.fail, !st.fail);
    // The map again only when the car has moved a pixel's worth or the next gate changed.
    const car3 = carId && objects[carId];
    const mapKey = car3 ? `${Math.round(car3.pos[0] / 2)},${Math.round(car3.pos[2] / 2)},${Math.round(car3.rot[1] * 20)},${gateId}` : gateId;
    if (mapKey !== this.mapKey) {
      this.mapKey = mapKey;
      this.drawMap(objects, carId, gateId);
    }
    this.state = st;
  }

  // The course map: north up, fitted to the road; redrawn each update (a few dozen strokes).
  drawMap(objects, carId, gateId) {
    const roads = [], gates = [];
    for (const id in objects) {
      const o = objects[id];
      if (o.role === 'road' || o.role === 'pad') roads.push(o);
      else if (o.role === 'gate' || o.role === 'gate-next') gates.push(o);
    }
    const g = this.map.getContext('2d');
    g.clearRect(0, 0, 120, 120);
    if (roads.length === 0) setHidden(this.map, true);
    if (!roads.length) return;
    let x0 = Infinity, z0 = Infinity, x1 = -Infinity, z1 = -Infinity;
    for (const o of roads) {
      const r = Math.max(o.size[0], o.size[2]) / 2;
      x0 = Math.min(x0, o.pos[0] - r); x1 = Math.max(x1, o.pos[0] + r);
      z0 = Math.min(z0, o.pos[2] - r); z1 = Math.max(z1, o.pos[2] + r);
    }
    const k = 108 / Math.max(x1 - x0, z1 - z0, 1);
    const cx = (x0 + x1) / 2, cz = (z0 + z1) / 2;
    const at = (p) => [60 + (p[0] - cx) * k, 60 - (p[2] - cz) * k];
    const yaw = (q) => Math.atan2(2 * (q[3] * q[1] + q[0] * q[2]), 1 - 2 * (q[1] * q[1] + q[0] * q[0]));
    g.lineCap = 'round';
    for (const o of roads) {
      const [x, y] = at(o.pos);
      const a = yaw(o.rot || [0, 0, 0, 1]);
      const h = o.size[2] / 2 * k;
      g.strokeStyle = o.role === 'pad' ? 'rgba(200,200,210,.5)' : '#d0d3d8';
      g.lineWidth = o.role === 'pad' ? o.size[0] * k : Math.max(3, o.size[0] * k);
      g.beginPath();
      g.moveTo(x - Math.sin(a) * h, y + Math.cos(a) * h);
      g.lineTo(x + Math.sin(a) * h, y - Math.cos(a) * h);
      g.stroke();
    }
    for (const o of gates) {
      const [x, y] = at(o.pos);
      g.fillStyle = o.role === 'gate-next' ? '#3dff6a' : '#7d828c';
      g.fillRect(x - 3, y - 3, 6, 6);
    }
    const car = carId && objects[carId];
    if (car) {
      const [x, y] = at(car.pos);
      const a = yaw(car.rot || [0, 0, 0, 1]);
      g.save();
      g.translate(x, y);
      g.rotate(a);
      g.fillStyle = '#ff4a3a';
      g.beginPath(); g.moveTo(0, -6); g.lineTo(4.5, 5); g.lineTo(-4.5, 5); g.closePath(); g.fill();
      g.restore();
    }
  }
}
