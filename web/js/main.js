// The page: one connection to the game, and each animation frame the latest view drawn as the
// world, the panels, the ads and the HUD's sounds; input goes back raw.
import { pickTransport } from './worker_connection.js';
import { World } from './world.js';
import { Panels } from './panels.js';
import { Ads } from './ads.js';
import { Sound } from './sound.js';
import { DriveHud } from './drive_hud.js';
import { Input, isTouchScreen, toggleFullScreen } from './input.js';

const $ = (id) => document.getElementById(id);
const status = { scene: $('status-scene'), fps: $('status-fps'), role: $('status-role') };
const message = $('message');

// What the page shows and measures, for the browser tests and the frame-rate benchmark.
const page = window.torquelle = {
  view: null, frame: -1, role: null, state: 'connecting', fps: 0, frameTimes: [], viewsSeen: 0, scenesSeen: [],
  drawnFrame: -1,  // the game frame whose view the panels show
};

const world = new World($('world'));
page.whereDrawn = (id, local) => world.whereDrawn(id, local);
// How many input messages this page has sent, and how many of them the game has applied: the
// tests wait for the second to reach the first rather than for a length of time.
page.inputs = () => ({ sent: connection.sent, applied: connection.applied, appliedFrame: connection.appliedFrame });
page.drawnShape = (id) => world.drawnShape(id);
const panels = new Panels($('panels'));
const driveHud = new DriveHud(document.body);
page.hud = () => driveHud.state;
page.carState = () => world.carState();
const sound = new Sound();
let dirty = true;
let soundsPending = [];
let lastSound = -1;

// The socket to `torquelle serve`, or the game in a worker on a static site (worker_connection.js).
const Transport = pickTransport();
const connection = new Transport({
  onView: (view, frame, patch) => {
    page.view = view;
    page.frame = frame;
    page.viewsSeen++;
    if (view.scene && page.scenesSeen[page.scenesSeen.length - 1] !== view.scene) page.scenesSeen.push(view.scene);
    dirty = true;
    // Sounds are those started in a frame, each with an id that counts up: play each id once, and
    // none that a snapshot repeats from before the page was in step.
    for (const s of view.sounds || []) {
      if (typeof s.id === 'number' && s.id <= lastSound) continue;
      if (patch && soundsPending.length < 32) soundsPending.push(s);
      if (typeof s.id === 'number') lastSound = s.id;
    }
  },
  onNotice: (text) => {
    $('notice').textContent = text;
    $('notice').hidden = false;
  },
  onRole: (role) => {
    page.role = role;
    showRole();
    sendSize(true);
    sendUpright(true);
  },
  onState: (state, text) => {
    page.state = state;
    if (state === 'disconnected') {
      message.textContent = text || 'Not connected to the game.';
      message.hidden = false;
    } else if (state === 'open') {
      message.hidden = true;
    }
    showRole();
  },
});

function showRole() {
  const text = page.state === 'disconnected' ? 'disconnected' : page.state === 'open' && page.role ? page.role : 'connecting';
  status.role.textContent = text === 'watcher' ? 'watching' : text;
  status.role.className = text;
  if (text === 'watcher') {
    message.textContent = 'Another page is playing this game: this one watches.';
    message.hidden = false;
    clearTimeout(showRole.timer);
    showRole.timer = setTimeout(() => { if (page.role === 'watcher' && page.state === 'open') message.hidden = true; }, 4000);
  }
}

const ads = new Ads({
  banners: $('banners'), overlay: $('ad'), kind: $('ad-kind'), label: $('ad-label'), countdown: $('ad-countdown'),
  close: $('ad-close'), onClose: () => connection.send({ type: 'ad', action: 'close' }),
});

const input = new Input({
  send: (m) => connection.send(m),
  onGesture: () => sound.unlock(),
  ownElements: [$('touch'), $('ad'), $('status'), message, $('turn')],
  touchRoot: $('touch'),
  onCameraKey: () => { world.chase = !world.chase; },
});
$('fullscreen').addEventListener('click', () => toggleFullScreen());
const touchScreen = isTouchScreen();

let lastSize = '';
function pageSize() {
  return { w: window.innerWidth, h: window.innerHeight };
}
function sendSize(force) {
  const s = pageSize();
  const key = `${s.w}x${s.h}`;
  if (!force && key === lastSize) return;
  if (connection.send({ type: 'size', w: s.w, h: s.h })) lastSize = key;
}
window.addEventListener('resize', () => { dirty = true; sendSize(false); sendUpright(false); });
// Sends the page's size again: the game acknowledges it with the frame that applied it, so a test
// sees the game's frames go by even while nothing on the screen changes (such a frame sends nothing).
page.ping = () => sendSize(true);

// A page taller than wide asks to be turned, and the game stands still meanwhile (the server runs
// no frame while it is told the page is upright). In full screen the browser may lock landscape.
let upright = null;
function sendUpright(force) {
  const now = window.innerHeight > window.innerWidth;
  $('turn').hidden = !now;
  page.upright = now;
  if (now && document.fullscreenElement && screen.orientation && screen.orientation.lock) {
    screen.orientation.lock('landscape').catch(() => {});
  }
  if (!force && now === upright) return;
  if (connection.send({ type: 'upright', on: now })) upright = now;
}
sendUpright(false);

// The level's panels that stop the driving: the touch controls hide behind them.
const overLevel = new Set(['Pause', 'Complete', 'Failed', 'Help', 'Loading']);

let fpsCount = 0, fpsSince = performance.now();
function frame(now) {
  requestAnimationFrame(frame);
  page.frameTimes.push(now);
  if (page.frameTimes.length > 600) page.frameTimes.splice(0, page.frameTimes.length - 600);
  fpsCount++;
  if (now - fpsSince >= 1000) {
    page.fps = Math.round(fpsCount * 1000 / (now - fpsSince));
    status.fps.textContent = String(page.fps);
    fpsCount = 0;
    fpsSince = now;
  }
  input.tick(now);
  const view = page.view;
  const size = pageSize();
  world.resize(size.w, size.h);
  if (view) {
    if (dirty) {
      world.update(view);
      panels.update(view, size);
      page.drawnFrame = page.frame;
      ads.update(view, size);
      status.scene.textContent = view.scene || '-';
      // The on-screen wheel and pedals show only while driving: not behind a panel over the level.
      const panelUp = Object.values(view.canvases || {}).some((c) => c.shown !== false && overLevel.has(c.name));
      const driving = touchScreen && view.scene === 'Gameplay' && view.facts && view.facts.hud && view.facts.hud.speed !== undefined
        && !panelUp && !(view.facts.ads && view.facts.ads.screen);
      $('touch').hidden = !driving;
      dirty = false;
    }
    sound.update(view, soundsPending);
    soundsPending = [];
    world.render(view);
    driveHud.update(view, world, size);
  } else {
    world.render({});
  }
}

// `?fixture=FILE` draws a saved snapshot (a view, or a snapshot message) without a server: for
// working on the page offline.
const fixture = new URLSearchParams(location.search).get('fixture');
if (fixture) {
  fetch(fixture).then((r) => r.json()).then((m) => {
    page.view = m.view || m;
    page.state = 'fixture';
    status.role.textContent = 'fixture';
    dirty = true;
  });
} else {
  connection.open();
}
requestAnimationFrame(frame);
