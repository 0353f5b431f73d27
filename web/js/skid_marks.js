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
