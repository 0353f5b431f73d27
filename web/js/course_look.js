// The course and its surroundings as the player sees them, by the role the game gives each object
// (its Scenery kind): asphalt, striped kerbs, a dashed centre line, concrete walls and tyre walls,
// the drift pad with its painted circle, and hills, copses, rocks and houses. Built about the
// object's centre in its own axes, at the size the view gives (its scale, or its collider's size).
const THREE = window.THREE;

const textures = new Map();
function stripes(key, draw) {
  if (textures.has(key)) return textures.get(key);
  const canvas = document.createElement('canvas');
  canvas.width = 16; canvas.height = 64;
  draw(canvas.getContext('2d'));
  const t = new THREE.CanvasTexture(canvas);
  t.wrapS = t.wrapT = THREE.RepeatWrapping;
  t.magFilter = THREE.NearestFilter;
  textures.set(key, t);
  return t;
}
const kerbStripes = () => stripes('kerb', (g) => {
  g.fillStyle = '#d22f24'; g.fillRect(0, 0, 16, 32); g.fillStyle = '#f2f2f2'; g.fillRect(0, 32, 16, 32);
});
const dashes = () => stripes('dash', (g) => { g.clearRect(0, 0, 16, 64); g.fillStyle = '#f4f1e6'; g.fillRect(0, 0, 16, 36); });
const tyreStripes = () => stripes('tyres', (g) => {
  g.fillStyle = '#1b1b1d'; g.fillRect(0, 0, 16, 64); g.fillStyle = '#e8e8e8'; g.fillRect(0, 0, 16, 10);
  g.fillStyle = '#c8302a'; g.fillRect(0, 32, 16, 10);
});

// One material per kind and colour: hundreds of pieces share a few.
const materials = new Map();
function shared(key, make) {
  if (!materials.has(key)) {
    const m = make();
    m.userData.shared = true;
    materials.set(key, m);
  }
  return materials.get(key);
}

function box(w, h, d, material) {
  return new THREE.Mesh(new THREE.BoxBufferGeometry(Math.max(w, 0.01), Math.max(h, 0.01), Math.max(d, 0.01)), material);
}

// A striped box whose stripes repeat along its length (its z), every `every` metres.
function stripedBox(w, h, d, texture, every) {
  const t = texture.clone();
  t.needsUpdate = true;
  t.repeat.set(1, Math.max(1, Math.round(d / every)));
  const m = new THREE.MeshLambertMaterial({ map: t });
  const g = new THREE.BoxBufferGeometry(w, h, d);
  // Box faces map u along x and v along y: turn the top and sides' v along z.
  const uv = g.attributes.uv;
  const pos = g.attributes.position;
  for (let i = 0; i < uv.count; i++) uv.setXY(i, pos.getX(i) / w + 0.5, pos.getZ(i) / d + 0.5);
  return new THREE.Mesh(g, m);
}

// Vertex-coloured parts merged into one mesh (a copse of trees is one draw, not twenty).
function merged(parts) {
  let count = 0;
  const flat = parts.map((p) => {
    const g = p.geometry.index ? p.geometry.toNonIndexed() : p.geometry.clone();
    g.applyMatrix(p.matrix);
    count += g.attributes.position.count;
    return { g, colour: new THREE.Color(p.colour) };
  });
  const position = new Float32Array(count * 3), normal = new Float32Array(count * 3), colour = new Float32Array(count * 3);
  let at = 0;
  for (const { g, colour: c } of flat) {
    position.set(g.attributes.position.array, at * 3);
    normal.set(g.attributes.normal.array, at * 3);
    for (let i = 0; i < g.attributes.position.count; i++) colour.set([c.r, c.g, c.b], (at + i) * 3);
    at += g.attributes.position.count;
  }
  const out = new THREE.BufferGeometry();
  out.setAttribute('position', new THREE.BufferAttribute(position, 3));
  out.setAttribute('normal', new THREE.BufferAttribute(normal, 3));
  out.setAttribute('color', new THREE.BufferAttribute(colour, 3));
  return new THREE.Mesh(out, shared('vertex-coloured', () => new THREE.MeshLambertMaterial({ vertexColors: THREE.VertexColors, flatShading: true })));
}

// A small repeatable random sequence from a seed (an object's id), so a copse keeps its trees.
function random(seed) {
  let s = (Math.imul(Number(seed) || 1, 2654435761) >>> 0) || 1;
  return () => {
    s ^= s << 13; s >>>= 0; s ^= s >>> 17; s ^= s << 5; s >>>= 0;
    return s / 4294967296;
  };
}

function copse(s, seed) {
  const rnd = random(seed);
  const n = Math.max(4, Math.min(14, Math.round(s[0] * s[2] / 35)));
  const parts = [];
  const crown = new THREE.ConeBufferGeometry(1, 1, 7);
  const trunk = new THREE.CylinderBufferGeometry(0.18, 0.25, 1, 5);
  const greens = [0x2e6a34, 0x3b7d3a, 0x275a2e, 0x4a8a3c];
  for (let i = 0; i < n; i++) {
    const x = (rnd() - 0.5) * s[0], z = (rnd() - 0.5) * s[2];
    const h = s[1] * (0.6 + rnd() * 0.5), r = h * (0.22 + rnd() * 0.1);
    parts.push({ geometry: trunk, colour: 0x6b4a2b,
      matrix: new THREE.Matrix4().makeScale(1, h * 0.3, 1).setPosition(new THREE.Vector3(x, h * 0.15, z)) });
    parts.push({ geometry: crown, colour: greens[i % greens.length],
      matrix: new THREE.Matrix4().makeScale(r, h * 0.8, r).setPosition(new THREE.Vector3(x, h * 0.3 + h * 0.4, z)) });
  }
  return merged(parts);
}

// The roles drawn here; the rest are the world's own business.
export const courseRoles = new Set(['road', 'kerb', 'line', 'wall', 'tyres', 'pad', 'ring', 'hill', 'trees', 'rock', 'building']);

export function buildCoursePiece(role, s, id) {
  const group = new THREE.Group();
  let mesh = null;
  if (role === 'road') {
    // The asphalt runs half its width past each end (so bends are paved); its kerbs and its dashed
    // centre line run along the straight itself.
    mesh = box(s[0], s[1], s[2], shared('road', () => new THREE.MeshLambertMaterial({ color: 0x3a3c41 })));
    const straight = Math.max(s[2] - s[0], 1);
    for (const x of [-s[0] / 2 + 0.3, s[0] / 2 - 0.3]) {
      const kerb = stripedBox(0.6, 0.1, straight, kerbStripes(), 2);
      kerb.position.set(x, s[1] / 2 + 0.05, 0);
      group.add(kerb);
    }
    const line = stripedBox(0.25, 0.02, Math.max(straight - 4, 1), dashes(), 6);
    line.material.transparent = true;
    line.material.alphaTest = 0.5;
    line.position.y = s[1] / 2 + 0.01;
    group.add(line);
  } else if (role === 'pad') {
    mesh = box(s[0], s[1], s[2], shared('pad', () => new THREE.MeshLambertMaterial({ color: 0x55585e })));
  } else if (role === 'kerb') {
    mesh = stripedBox(s[0], s[1], s[2], kerbStripes(), 2);
  } else if (role === 'line') {
    mesh = stripedBox(s[0], s[1], s[2], dashes(), 6);
    mesh.material.transparent = true;
    mesh.material.alphaTest = 0.5;
  } else if (role === 'wall') {
    mesh = box(s[0], s[1], s[2], shared('wall', () => new THREE.MeshLambertMaterial({ color: 0xc8ccd2 })));
    const band = box(s[0] + 0.02, s[1] * 0.25, s[2], shared('wall-band', () => new THREE.MeshLambertMaterial({ color: 0xc8302a })));
    band.position.y = s[1] * 0.3;
    group.add(band);
  } else if (role === 'tyres') {
    mesh = stripedBox(s[0] * 1.2, s[1], s[2], tyreStripes(), 1.4);
  } else if (role === 'ring') {
    const r = s[0] / 2;
    mesh = new THREE.Mesh(new THREE.RingBufferGeometry(r - 0.35, r + 0.35, 72),
      shared('ring', () => new THREE.MeshBasicMaterial({ color: 0xffd23f, side: THREE.DoubleSide })));
    mesh.rotation.x = -Math.PI / 2;
  } else if (role === 'hill') {
    const g = new THREE.SphereBufferGeometry(0.5, 9, 5, 0, Math.PI * 2, 0, Math.PI / 2);
    mesh = new THREE.Mesh(g, shared('hill', () => new THREE.MeshLambertMaterial({ color: 0x5f8c4c, flatShading: true })));
    mesh.scale.set(s[0], s[1] * 2, s[2]);
    mesh.position.y = -s[1] * 0.05;
  } else if (role === 'rock') {
    mesh = new THREE.Mesh(new THREE.DodecahedronBufferGeometry(0.5, 0),
      shared('rock', () => new THREE.MeshLambertMaterial({ color: 0x8b8780, flatShading: true })));
    mesh.scale.set(s[0], s[1], s[2]);
    mesh.position.y = s[1] * 0.3;
  } else if (role === 'building') {
    mesh = box(s[0], s[1], s[2], shared('house', () => new THREE.MeshLambertMaterial({ color: 0xc9b69a })));
    mesh.position.y = s[1] / 2;
    const roof = new THREE.Mesh(new THREE.ConeBufferGeometry(Math.hypot(s[0], s[2]) / 2, s[1] * 0.4, 4),
      shared('roof', () => new THREE.MeshLambertMaterial({ color: 0x9c4a36, flatShading: true })));
    roof.rotation.y = Math.PI / 4;
    roof.scale.set(s[0] / Math.hypot(s[0], s[2]) * 1.45, 1, s[2] / Math.hypot(s[0], s[2]) * 1.45);
    roof.position.y = s[1] + s[1] * 0.2;
    group.add(roof);
  } else if (role === 'trees') {
    mesh = copse(s, id);
  }
  if (mesh) group.add(mesh);
  group.userData.course = role;
  return group;
}
