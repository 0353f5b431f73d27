// The 3D world and the 2D mini-game scenes, drawn with three.js from the view's objects and
// cameras. 3D objects are seen through the perspective cameras, 2D objects through the 2D
// (orthographic) ones, each camera in its depth order over the one before.
import * as coords from './coords.js';
import { categoryOf, categoryIcons, categoryColours } from './icons.js';
import { buildCar, animateCar } from './car_model.js';
import { buildCoursePiece, courseRoles } from './course_look.js';
import { SkidMarks, TyreSmoke } from './skid_marks.js';

const THREE = window.THREE;

const roleColours = {
  'gate': 0x8a8f99, 'gate-next': 0x3dff6a, 'fail-water': 0x2a7fff, 'fail-pit': 0x151515,
  'cone': 0xff7a1a, 'ground': 0x5b7a4a,
};

function colourOf(c, fallback) {
  if (!c) return new THREE.Color(fallback);
  return new THREE.Color(c[0], c[1], c[2]);
}

// A small texture with a text on it, cached by text: the 2D scenes' reward labels.
const labelCache = new Map();
function labelTexture(text, colour = '#fff') {
  const key = `${text} ${colour}`;
  if (labelCache.has(key)) return labelCache.get(key);
  const canvas = document.createElement('canvas');
  canvas.width = 128; canvas.height = 64;
  const g = canvas.getContext('2d');
  g.font = 'bold 40px "DejaVu Sans", sans-serif';
  g.textAlign = 'center'; g.textBaseline = 'middle';
  g.lineWidth = 6; g.strokeStyle = 'rgba(0,0,0,0.7)';
  g.strokeText(text, 64, 34);
  g.fillStyle = colour;
  g.fillText(text, 64, 34);
  const texture = new THREE.CanvasTexture(canvas);
  labelCache.set(key, texture);
  return texture;
}

// A 2D shape's colour: its own when it has one; white (no visual of its own) takes a colour from
// its glyph, as the terminal draws it from the glyph: walls, floors, pins, pointers, the rest by name.
const glyphColours = { '#': 0x5a6b8c, '=': 0x5a6b8c, '|': 0xc8cdd8, 'o': 0xf2c230, 'O': 0xf2c230, '.': 0xf2c230, '<': 0xe8384f,
  '>': 0xe8384f, 'v': 0xe8384f, '^': 0xe8384f, '*': 0xffe066, '$': 0x3fae49 };
const palette = [0xf2c230, 0x4aa3ff, 0x7bd35a, 0xe8384f, 0xb04ae0, 0x39c6f4, 0xff8a3d, 0xf06fb0];
function colour2d(o) {
  const c = o.color;
  if (c && !(c[0] > 0.99 && c[1] > 0.99 && c[2] > 0.99)) return new THREE.Color(c[0], c[1], c[2]);
  const glyph = (o.glyph || '').trim();
  if (glyph && glyphColours[glyph] !== undefined) return new THREE.Color(glyphColours[glyph]);
  if (o.sprite) return new THREE.Color(0xffffff);
  const h = Math.imul(Number(o.id) || 0, 2654435761) >>> 0;  // ids step evenly: spread them
  return new THREE.Color(palette[(h >>> 13) % palette.length]);
}

// What an object is to the player: the game's role for it when it gives one, else what its tag
// and its glyph (the terminal view's mark) say: the car, the gate to pass next, fail zones, cones.
function roleOf(o) {
  if (o.role) return o.role;
  if (o.scene === 'Menu' && o.shape === 'mesh' && /^Car\d+$/.test(o.name || '')) return 'car';  // the garage's car on show
  if (/sky/i.test(o.name || '') && o.shape === 'mesh') return 'sky';
  const glyph = (o.glyph || '').trim();
  if (o.tag === 'Player' || glyph === '@') return 'car';
  if (o.tag === 'CheckPoint') return glyph === '#' ? 'gate-next' : 'gate';
  if (glyph === '~') return 'fail-water';
  if (glyph === 'o') return 'cone';
  return '';
}

export class World {
  constructor(canvas) {
    this.renderer = new THREE.WebGLRenderer({ canvas, antialias: false, powerPreference: 'high-performance' });
    this.renderer.setPixelRatio(1);
    this.renderer.autoClear = false;
    this.scene3d = new THREE.Scene();
    this.scene2d = new THREE.Scene();
    this.scene3d.add(new THREE.HemisphereLight(0xdfefff, 0x4a4030, 0.75));
    // Haze towards the horizon: the hills fade into the sky's lower colour.
    this.scene3d.fog = new THREE.Fog(0xc9dbe6, 180, 900);
    const sun = new THREE.DirectionalLight(0xffffff, 0.7);
    sun.position.set(30, 60, 20);
    this.scene3d.add(sun);
    this.sky = this.makeSky();
    this.scene3d.add(this.sky);
    this.ground = this.makeGround();
    this.scene3d.add(this.ground);
    this.perspective = new THREE.PerspectiveCamera(60, 16 / 9, 0.1, 2000);
    this.ortho = new THREE.OrthographicCamera(-1, 1, 1, -1, -10000, 10000);
    this.items = new Map();  // object id -> { key, node }
    this.speed = 0;
    this.size = { w: 0, h: 0 };
    this.car = null;
    this.chase = true;
    this.hud = {};
    this.skids = new SkidMarks(this.scene3d);
    this.smoke = new TyreSmoke(this.scene3d);
    this.lastUpdate = performance.now();
    this.camFov = 60;
  }

  // A sky dome: a gradient with a sun and a few bright marks, turned by the sky's rotation.
  makeSky() {
    const canvas = document.createElement('canvas');
    canvas.width = 512; canvas.height = 256;
    const g = canvas.getContext('2d');
    const grad = g.createLinearGradient(0, 0, 0, 256);
    grad.addColorStop(0, '#2f6fd0'); grad.addColorStop(0.5, '#9cc9f5'); grad.addColorStop(0.52, '#d9e6ee');
    grad.addColorStop(1, '#8a9a8a');
    g.fillStyle = grad; g.fillRect(0, 0, 512, 256);
    g.fillStyle = 'rgba(255,255,255,0.8)';
    for (let i = 0; i < 9; i++) {
      const x = (i * 57) % 512, y = 60 + ((i * 37) % 50);
      g.beginPath(); g.ellipse(x, y, 34, 9, 0, 0, Math.PI * 2); g.fill();
    }
    g.fillStyle = '#fff6c0'; g.beginPath(); g.arc(100, 70, 14, 0, Math.PI * 2); g.fill();
    const texture = new THREE.CanvasTexture(canvas);
    const dome = new THREE.Mesh(new THREE.SphereBufferGeometry(900, 24, 12),
      new THREE.MeshBasicMaterial({ map: texture, side: THREE.BackSide, depthWrite: false, fog: false }));
    // Drawn after the opaque world with the depth test on, so only the sky left showing is shaded
    // (a software renderer pays for every pixel drawn twice).
    dome.renderOrder = 1000;
    return dome;
  }

  // The ground under the world where the view brings none: a large plane at height 0 with a
  // faint 10 m grid, so that speed and turns show.
  makeGround() {
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 64;
    const g = canvas.getContext('2d');
    g.fillStyle = '#6d9a52'; g.fillRect(0, 0, 64, 64);
    g.fillStyle = '#679350'; g.fillRect(0, 0, 64, 1); g.fillRect(0, 0, 1, 64);
    const texture = new THREE.CanvasTexture(canvas);
    texture.wrapS = texture.wrapT = THREE.RepeatWrapping;
    texture.repeat.set(200, 200);
    const ground = new THREE.Mesh(new THREE.PlaneBufferGeometry(2000, 2000),
      new THREE.MeshLambertMaterial({ map: texture }));
    ground.rotation.x = -Math.PI / 2;
    ground.position.y = -0.25;  // well under the road's thin slabs: depth buffers of software renderers are coarse
    ground.visible = false;
    return ground;
  }

  resize(w, h) {
    if (w === this.size.w && h === this.size.h) return;
    this.size = { w, h };
    this.renderer.setSize(w, h, false);
  }

  // Brings the three.js objects in line with the view's objects.
  update(view) {
    const objects = view.objects || {};
    // The paint on show; a colour with nothing in it (alpha 0: a material never painted) draws in
    // the page's own red and dark grey.
    const shown = (c, fallback) => (Array.isArray(c) && c[3] > 0.01 ? c : fallback);
    const paint = shown(view.car && view.car.paint, [0.85, 0.1, 0.1, 1]);
    const second = shown(view.car && view.car.second, [0.12, 0.12, 0.14, 1]);
    const hud = (view.facts && view.facts.hud) || {};
    const looks = (view.facts && view.facts.looks) || {};
    this.speed = hud.speed || 0;
    this.hud = hud;
    const now = performance.now();
    const dt = Math.min(0.1, Math.max(0, (now - this.lastUpdate) / 1000));
    this.lastUpdate = now;
    const seen = new Set();
    let car = null;
    // A mark without a shape (a glyph only) belongs to the plane of its scene's other objects.
    const scenes2d = new Set(Object.values(objects).filter((o) => o.is2d).map((o) => o.scene));
    for (const id of Object.keys(objects)) {
      let o = objects[id];
      if (!o.is2d && !o.shape && scenes2d.has(o.scene)) o = Object.assign({}, o, { is2d: true });
      seen.add(id);
      const isCar = roleOf(o) === 'car';
      const key = JSON.stringify([o.shape, o.size, o.points, o.color, o.role, o.solid, o.is2d, o.glyph, o.sprite,
        o.tag, isCar ? [paint, second, looks[id] || null] : 0]);
      let item = this.items.get(id);
      if (item && item.key !== key) {
        this.dispose(item);
        item = null;
      }
      if (!item) {
        const node = o.is2d ? this.build2d(Object.assign({ id }, o)) : this.build3d(Object.assign({ id }, o), paint, second, looks[id]);
        item = { key, node, is2d: !!o.is2d };
        if (node) (o.is2d ? this.scene2d : this.scene3d).add(node);
        this.items.set(id, item);
      }
      if (!item.node) continue;
      // The shape is drawn about its own centre (a collider may sit off its object's origin).
      // A car model stands on the ground at its object's place (the garage's a little lower: its
      // place is the middle of the car).
      let at = o.shape === 'polygon2d' || (isCar && item.node.userData.car) ? o.pos : (o.center || o.pos);
      if (isCar && o.shape === 'mesh' && at) at = [at[0], at[1] - 0.65, at[2]];
      if (at) coords.position(item.node.position, at);
      if (o.rot) coords.rotation(item.node.quaternion, o.rot);
      if (o.is2d) {
        // 2D shapes draw back to front by depth (a nearer z over a farther one), marks over shapes.
        const base = -(o.pos ? o.pos[2] : 0) * 100 + (item.node.userData.order || 0);
        for (const child of item.node.children) child.renderOrder = base + (child.userData.order || 0);
      }
      if (isCar) {
        animateCar(item.node, o.scene === 'Gameplay' ? hud : { speed: 0, steer: 0 }, dt);
        car = item.node;
      }
    }
    for (const [id, item] of this.items) {
      if (!seen.has(id)) {
        this.dispose(item);
        this.items.delete(id);
      }
    }
    this.car = view.scene === 'Gameplay' ? car : null;
    this.laySkids(hud, dt);
    this.ground.visible = Object.keys(objects).length > 0 && !Object.values(objects).some((o) => o.role === 'ground');
    const sky = view.sky ? view.sky.rotation || 0 : 0;
    this.sky.rotation.y = coords.yawRadians(sky);
  }

  dispose(item) {
    if (!item.node) return;
    item.node.parent && item.node.parent.remove(item.node);
    item.node.traverse((n) => {
      if (n.geometry) n.geometry.dispose();
      if (n.material && !n.material.userData.shared) n.material.dispose();
    });
  }

  build3d(o, paint, second, look) {
    const s = o.size || [1, 1, 1];
    const role = roleOf(o);
    if (role === 'sky' || !o.shape) return null;  // a glyph alone is the terminal's business  // the page's own dome turns with the view's sky rotation
    // A collider gives the car's size; a mesh's size is its scale on a car of the usual size.
    if (role === 'car') return buildCar(look, colourOf(paint), colourOf(second));
    if (courseRoles.has(role)) return buildCoursePiece(role, s, o.id);
    if (role === 'gate' || role === 'gate-next') return this.buildGate(s, role === 'gate-next');
    if (role === 'fail-water' || role === 'fail-pit') return this.buildHazard(s, role === 'fail-water', -((o.center || o.pos || [0, 0, 0])[1]));
    if (role === 'sea') {
      return this.box([s[0], Math.min(s[1], 0.2), s[2]], new THREE.MeshLambertMaterial({ color: 0x2a6fd0,
        transparent: true, opacity: 0.8 }));
    }
    if (role === 'zone') {
      return this.box(s, new THREE.MeshBasicMaterial({ color: 0xffd84a, transparent: true, opacity: 0.18,
        depthWrite: false }));
    }
    if (role === 'barrier') {
      return this.box(s, new THREE.MeshLambertMaterial({ color: 0xd8452f }));
    }
    if (role === 'cone') {
      const h = Math.max(s[1], 0.5), r = Math.max(s[0], s[2], 0.3) / 2;
      const cone = new THREE.Mesh(new THREE.ConeBufferGeometry(r, h, 10),
        new THREE.MeshLambertMaterial({ color: roleColours.cone }));
      const group = new THREE.Group();
      group.add(cone);
      return group;
    }
    if (role === 'ground') {
      const ground = this.box(s, new THREE.MeshLambertMaterial({ color: o.color ? colourOf(o.color) : roleColours.ground }));
      ground.userData.ground = true;
      return ground;
    }
    if (o.solid === false && o.shape !== 'mesh' && o.shape !== 'sprite') return null;  // touch-only volumes
    // A shape with no colour of its own (white, or fully transparent: a mesh without a material
    // colour) draws in a neutral grey.
    const c = o.color;
    const plain = !c || c[3] <= 0.001 || (c[0] > 0.99 && c[1] > 0.99 && c[2] > 0.99);
    const colour = plain ? new THREE.Color(0xb8bcc4) : colourOf(c);
    const alpha = plain ? 1 : c[3];
    const material = new THREE.MeshLambertMaterial({ color: colour, transparent: alpha < 1, opacity: alpha });
    if (o.shape === 'sphere') {
      const group = new THREE.Group();
      group.add(new THREE.Mesh(new THREE.SphereBufferGeometry(Math.max(s[0], 0.01) / 2, 14, 10), material));
      return group;
    }
    return this.box(s, material);
  }

  // A fail zone on the ground: water as a blue pool with a pale shore, a pit as a black hole
  // ringed with yellow and black warning stripes; its volume a faint haze above it.
  buildHazard(s, water, ground) {
    const group = new THREE.Group();
    const top = new THREE.Mesh(new THREE.BoxBufferGeometry(s[0], 0.06, s[2]), new THREE.MeshLambertMaterial({
      color: water ? 0x2a7fff : 0x0b0b0b, transparent: water, opacity: water ? 0.85 : 1 }));
    top.position.y = ground + 0.04;  // the ground, in the zone's own frame (it is drawn about its centre)
    group.add(top);
    const edge = new THREE.MeshLambertMaterial({ color: water ? 0xd8ccae : 0xffc21a });
    for (const [w, d, x, z] of [[s[0] + 1, 0.5, 0, s[2] / 2 + 0.25], [s[0] + 1, 0.5, 0, -s[2] / 2 - 0.25],
      [0.5, s[2], s[0] / 2 + 0.25, 0], [0.5, s[2], -s[0] / 2 - 0.25, 0]]) {
      const m = new THREE.Mesh(new THREE.BoxBufferGeometry(w, 0.1, d), edge);
      m.position.set(x, top.position.y + 0.02, z);
      group.add(m);
    }
    const haze = new THREE.Mesh(new THREE.BoxBufferGeometry(s[0], Math.min(s[1] / 2, 1.5), s[2]), new THREE.MeshBasicMaterial({
      color: water ? 0x6fb4ff : 0x301010, transparent: true, opacity: 0.12, depthWrite: false }));
    haze.position.y = top.position.y + Math.min(s[1] / 2, 1.5) / 2;
    group.add(haze);
    return group;
  }

  box(s, material) {
    const group = new THREE.Group();
    const size = coords.size(new THREE.Vector3(), s);
    group.add(new THREE.Mesh(new THREE.BoxBufferGeometry(size.x, size.y, size.z), material));
    return group;
  }

  // A gate: two posts and a bar over the way, bright when it is the one to pass next.
  buildGate(s, next) {
    const w = Math.max(s[0], 1), h = Math.max(s[1], 1), d = Math.max(Math.min(s[2], 1), 0.3);
    const material = new THREE.MeshBasicMaterial({ color: next ? roleColours['gate-next'] : roleColours.gate,
      transparent: !next, opacity: next ? 1 : 0.45 });
    const group = new THREE.Group();
    const post = 0.35;
    for (const x of [-w / 2, w / 2]) {
      const m = new THREE.Mesh(new THREE.BoxBufferGeometry(post, h, d), material);
      m.position.set(x, 0, 0);
      group.add(m);
    }
    const bar = new THREE.Mesh(new THREE.BoxBufferGeometry(w + post, post, d), material);
    bar.position.set(0, h / 2, 0);
    group.add(bar);
    if (next) {
      const veil = new THREE.Mesh(new THREE.PlaneBufferGeometry(w, h),
        new THREE.MeshBasicMaterial({ color: roleColours['gate-next'], transparent: true, opacity: 0.22,
          side: THREE.DoubleSide, depthWrite: false }));
      group.add(veil);
    }
    return group;
  }

  // Skid marks and tyre smoke behind the rear wheels while the car slides (the handbrake at speed,
  // or sideways).
  laySkids(hud, dt) {
    const car = this.car;
    const c = car && car.userData.car;
    if (!c) {
      if (this.skids.laid) this.skids.clear();
      this.smoke.update(null, dt);
      return;
    }
    const sliding = c && Math.abs(hud.speed || 0) > 15 && (Math.abs(hud.slip || 0) > 12 || hud.handbrake ||
      (hud.drift && hud.drift.drifting));
    if (!sliding) {
      this.skids.lay(null);
      this.smoke.update(null, dt);
      return;
    }
    car.updateMatrixWorld();
    const rear = c.wheels.filter((w) => w.parent.position.z > 0).map((w) => w.parent.getWorldPosition(new THREE.Vector3()));
    const side = new THREE.Vector3(1, 0, 0).transformDirection(car.matrixWorld);
    this.skids.lay(rear, side);
    this.smoke.update(rear, dt);
  }

  // What the page drew of the driven car, for the browser tests: the front wheels' turn (radians,
  // positive to the left as three.js turns), the tail lights' colour, the skid marks laid and the
  // smoke puffs made so far.
  carState() {
    const c = this.car && this.car.userData.car;
    if (!c) return null;
    return { wheelTurn: c.steering[0].rotation.y, steer: c.steer, lean: c.lean,
      tail: c.tailLights[0].material.color.getHex(), skids: this.skids.laid, puffs: this.smoke.spawned };
  }

  build2d(o) {
    const s = o.size || [1, 1];
    const alpha = o.color ? o.color[3] : 1;
    if (alpha <= 0.001 && !o.glyph) return null;
    if (!o.shape) return this.mark2d(o);
    const material = new THREE.MeshBasicMaterial({ color: colour2d(o), transparent: true,
      opacity: alpha, depthTest: false, depthWrite: false, side: THREE.DoubleSide });
    let geometry;
    if (o.shape === 'circle2d') {
      geometry = new THREE.CircleBufferGeometry(Math.max(s[0], 0.01) / 2, 32);
    } else if (o.shape === 'polygon2d' && o.points && o.points.length >= 3) {
      const shape = new THREE.Shape(o.points.map((p) => new THREE.Vector2(p[0], p[1])));
      geometry = new THREE.ShapeBufferGeometry(shape);
    } else {
      geometry = new THREE.PlaneBufferGeometry(Math.max(Math.abs(s[0]), 0.01), Math.max(Math.abs(s[1]), 0.01));
    }
    const group = new THREE.Group();
    const mesh = new THREE.Mesh(geometry, material);
    mesh.userData.order = o.shape === 'polygon2d' ? 0 : 1;  // small pieces (pins, pointers) over large ones
    group.add(mesh);
    const label = this.label2d(o);
    if (label) {
      const h = Math.max(Math.min(Math.abs(s[0]), Math.abs(s[1])) * 0.6, 0.01);
      const plate = new THREE.Mesh(new THREE.PlaneBufferGeometry(h * 2, h),
        new THREE.MeshBasicMaterial({ map: labelTexture(label.text, label.colour), transparent: true, depthTest: false,
          depthWrite: false }));
      plate.userData.order = 2;
      group.add(plate);
    }
    return group;
  }

  // A 2D object without a shape of its own (a reward's place on a wheel, a hub): its mark alone.
  mark2d(o) {
    const label = this.label2d(o);
    if (!label) return null;
    const group = new THREE.Group();
    const plate = new THREE.Mesh(new THREE.PlaneBufferGeometry(48, 24),
      new THREE.MeshBasicMaterial({ map: labelTexture(label.text, label.colour), transparent: true, depthTest: false,
        depthWrite: false }));
    group.add(plate);
    group.userData.order = 5;
    return group;
  }

  // Where an object's shape was drawn and in which colour, for the browser tests: its centre (a
  // polygon's the mean of its corners) in page pixels and its colour as 0-255 values.
  drawnShape(id) {
    const item = this.items.get(String(id));
    const mesh = item && item.node && item.node.children[0];
    if (!mesh || !mesh.material || !mesh.material.color) return null;
    const g = mesh.geometry;
    g.computeBoundingBox();
    const c = g.boundingBox.getCenter(new THREE.Vector3());
    const at = this.whereDrawn(id, [c.x, c.y, c.z]);
    const k = mesh.material.color;
    return at && { x: at.x, y: at.y, colour: [k.r, k.g, k.b].map((v) => Math.round(v * 255)) };
  }

  // A 2D object's mark: its reward category's icon, or its glyph.
  label2d(o) {
    const category = categoryOf(o.sprite) || categoryOf(o.name);
    if (category) return { text: categoryIcons[category], colour: categoryColours[category] };
    const glyph = (o.glyph || '').trim();
    return glyph && glyph !== '.' ? { text: glyph, colour: '#fff' } : null;
  }

  // The chase view while driving: the level's own camera stands still over the start (the game
  // leaves following the car to the car's package, which it stands in for), so the page follows
  // the car from behind and above, easing after it. `chase` off shows the level's camera.
  follow(camera) {
    const car = this.car;
    car.updateMatrixWorld();
    // Close behind and a little above, looking well ahead so the road in front shows; the view
    // widens a little with the speed.
    const want = car.localToWorld(new THREE.Vector3(0, 2.9, 7.4));   // three.js +z is behind the car
    const look = car.localToWorld(new THREE.Vector3(0, 0.9, -10));
    if (!this.chaseAt || this.chaseAt.distanceTo(want) > 60) this.chaseAt = want.clone();
    else this.chaseAt.lerp(want, 0.3);
    camera.position.copy(this.chaseAt);
    camera.lookAt(look);
    const fov = 62 + Math.min(12, Math.abs(this.speed) / 12);
    this.camFov += (fov - this.camFov) * 0.1;
    camera.fov = this.camFov;
    camera.updateProjectionMatrix();
  }

  // A dark veil over the 3D world behind a 2D scene, so its shapes stand out.
  drawBackdrop() {
    if (!this.backdrop) {
      this.backdrop = new THREE.Scene();
      this.backdrop.add(new THREE.Mesh(new THREE.PlaneBufferGeometry(2, 2),
        new THREE.MeshBasicMaterial({ color: 0x141a2e, transparent: true, opacity: 0.82, depthTest: false, depthWrite: false })));
      this.backdropCamera = new THREE.OrthographicCamera(-1, 1, 1, -1, -1, 1);
    }
    this.renderer.render(this.backdrop, this.backdropCamera);
  }

  // Where a point of an object (in its three.js group's own frame) was drawn, in page pixels; null
  // when the object is not drawn or the point is behind the camera. For the browser tests.
  whereDrawn(id, local = [0, 0, 0]) {
    const item = this.items.get(String(id));
    const camera = item && item.camera;
    if (!item || !item.node || !camera) return null;
    item.node.updateMatrixWorld();
    const p = new THREE.Vector3(local[0], local[1], local[2]).applyMatrix4(item.node.matrixWorld).project(camera);
    if (p.z < -1 || p.z > 1) return null;
    return { x: (p.x + 1) / 2 * this.size.w, y: (1 - p.y) / 2 * this.size.h };
  }

  // The 2D scenes' own view when they bring no camera: their shapes as they stood when the scenes
  // came, fitted to the window; kept while the same scenes are loaded so the view does not move
  // with what falls or flies.
  view2d(view) {
    const objects = Object.values(view.objects || {}).filter((o) => o.is2d && o.shape);
    if (!objects.length) return null;
    const key = Array.from(new Set(objects.map((o) => o.scene))).sort().join(',');
    if (!this.fit || this.fit.key !== key) {
      let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
      for (const o of objects) {
        const p = o.center || o.pos || [0, 0, 0], s = o.size || [0, 0, 0];
        let r = Math.max(Math.abs(s[0]), Math.abs(s[1])) / 2;
        for (const q of o.points || []) r = Math.max(r, Math.hypot(q[0], q[1]));
        x0 = Math.min(x0, p[0] - r); x1 = Math.max(x1, p[0] + r);
        y0 = Math.min(y0, p[1] - r); y1 = Math.max(y1, p[1] + r);
      }
      this.fit = { key, cx: (x0 + x1) / 2, cy: (y0 + y1) / 2, w: Math.max(x1 - x0, 1), h: Math.max(y1 - y0, 1) };
    }
    const aspect = this.size.w / Math.max(1, this.size.h);
    const half = Math.max(this.fit.h / 2, this.fit.w / 2 / aspect) * 1.08;
    return { pos: [this.fit.cx, this.fit.cy, -1000], rot: [0, 0, 0, 1], ortho: true, orthoSize: half, depth: 1e9,
      is2d: true, backdrop: true };
  }

  // Draws every camera of the view, lowest depth first.
  render(view) {
    const r = this.renderer;
    r.setClearColor(0x10131c, 1);
    r.clear(true, true, true);
    const cameras = Object.values(view.cameras || {}).sort((a, b) => (a.depth || 0) - (b.depth || 0));
    if (!cameras.some((c) => c.is2d)) {
      const own = this.view2d(view);
      if (own) cameras.push(own);
    }
    const aspect = this.size.w / Math.max(1, this.size.h);
    for (const c of cameras) {
      let camera;
      if (c.ortho || c.is2d) {
        camera = this.ortho;
        const half = c.orthoSize || 5;
        camera.left = -half * aspect; camera.right = half * aspect; camera.top = half; camera.bottom = -half;
      } else {
        camera = this.perspective;
        camera.fov = c.fov || 60;
        camera.aspect = aspect;
      }
      camera.updateProjectionMatrix();
      if (c.pos) coords.position(camera.position, c.pos);
      if (c.rot) coords.rotation(camera.quaternion, c.rot);
      if (!c.is2d && this.car && this.chase) this.follow(camera);
      camera.updateMatrixWorld();
      for (const item of this.items.values()) if (item.is2d === !!c.is2d) item.camera = camera;
      if (c.is2d) {
        if (c.backdrop) this.drawBackdrop();
        r.render(this.scene2d, camera);
      } else {
        this.sky.position.copy(camera.position);
        r.render(this.scene3d, camera);
      }
      r.clearDepth();
    }
  }
}
