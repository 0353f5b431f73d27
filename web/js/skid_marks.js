// Skid marks: dark strips laid behind the rear wheels while the car slides, kept in one buffer of
// quads that is written round and round (the oldest marks give way), so they cost one draw.
const THREE = window.THREE;
const kQuads = 800;

export class SkidMarks {
  constructor(scene) {
    this.positions = new Float32Array(kQuads * 6 * 3);
    const g = new THREE.BufferGeometry();
    g.setAttribute('position', new THREE.BufferAttribute(this.positions, 3));
    g.setDrawRange(0, 0);
    this.mesh = new THREE.Mesh(g, new THREE.MeshBasicMaterial({ color: 0x141414, transparent: true, opacity: 0.55,
      depthWrite: false, side: THREE.DoubleSide, polygonOffset: true, polygonOffsetFactor: -2 }));
    this.mesh.frustumCulled = false;
    this.mesh.renderOrder = 1;
    scene.add(this.mesh);
    this.next = 0;
    this.laid = 0;  // quads laid since the page opened: the tests' count
    this.last = null;
  }

  // Called each frame with the rear wheels' ground points (three.js world) when sliding, else null.
  lay(points, sideways) {
    if (!points) {
      this.last = null;
      return;
    }
    if (this.last) {
      for (let w = 0; w < points.length; w++) {
        const a = this.last[w], b = points[w];
        if (a.distanceToSquared(b) < 0.04 || a.distanceToSquared(b) > 25) continue;
        this.quad(a, b, sideways);
      }
    }
    this.last = points.map((p) => p.clone());
  }

  quad(a, b, side) {
    const h = 0.14, y = 0.035;
    const s = side.clone().multiplyScalar(h);
    const corners = [[a, -1], [b, -1], [b, 1], [a, -1], [b, 1], [a, 1]];
    const at = this.next * 18;
    corners.forEach(([p, k], i) => {
      this.positions[at + i * 3] = p.x + s.x * k;
      this.positions[at + i * 3 + 1] = y;
      this.positions[at + i * 3 + 2] = p.z + s.z * k;
    });
    this.next = (this.next + 1) % kQuads;
    this.laid++;
    const g = this.mesh.geometry;
    g.setDrawRange(0, Math.min(this.laid, kQuads) * 6);
    g.attributes.position.needsUpdate = true;
  }

  clear() {
    this.laid = 0;
    this.next = 0;
    this.last = null;
    this.mesh.geometry.setDrawRange(0, 0);
  }
}

// Tyre smoke: a few soft grey puffs that rise, grow and fade behind the rear wheels of a sliding
// car; a small pool of sprites used round and round.
const kPuffs = 24;

function puffTexture() {
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = 32;
  const g = canvas.getContext('2d');
  const grad = g.createRadialGradient(16, 16, 2, 16, 16, 16);
  grad.addColorStop(0, 'rgba(235,235,235,0.9)');
  grad.addColorStop(1, 'rgba(235,235,235,0)');
  g.fillStyle = grad;
  g.fillRect(0, 0, 32, 32);
  return new THREE.CanvasTexture(canvas);
}

export class TyreSmoke {
  constructor(scene) {
    const texture = puffTexture();
    this.puffs = [];
    for (let i = 0; i < kPuffs; i++) {
      const sprite = new THREE.Sprite(new THREE.SpriteMaterial({ map: texture, transparent: true, depthWrite: false, opacity: 0 }));
      sprite.visible = false;
      scene.add(sprite);
      this.puffs.push({ sprite, age: 1, life: 1 });
    }
    this.next = 0;
    this.spawned = 0;
    this.wait = 0;
  }

  // Each frame: new puffs at the points while sliding (a few a second), and the old ones age.
  update(points, dt) {
    this.wait -= dt;
    if (points && this.wait <= 0) {
      this.wait = 0.06;
      for (const p of points) {
        const puff = this.puffs[this.next];
        this.next = (this.next + 1) % kPuffs;
        puff.sprite.position.set(p.x, 0.4, p.z);
        puff.age = 0;
        puff.life = 0.9;
        puff.sprite.visible = true;
        this.spawned++;
      }
    }
    for (const puff of this.puffs) {
      if (!puff.sprite.visible) continue;
      puff.age += dt;
      const t = puff.age / puff.life;
      if (t >= 1) {
        puff.sprite.visible = false;
        continue;
      }
      puff.sprite.position.y += dt * 0.8;
      puff.sprite.scale.setScalar(0.8 + t * 2.6);
      puff.sprite.material.opacity = 0.5 * (1 - t);
    }
  }
}
