// The cars as low-poly models built from their looks (the CarLook numbers the view brings for
// each car): a body with its bonnet and tail in side profile, a glasshouse with a roof, bumpers,
// head and tail lights, four wheels (the front ones steer, all of them spin) and the extras
// (a wing, a load bed, stripes). Built in three.js's frame: forward is -z, the ground at y = 0.
const THREE = window.THREE;

export const defaultLook = {
  length: 3.9, width: 1.7, bodyHeight: 0.6, rideHeight: 0.3, cabinLength: 2.0, cabinHeight: 0.55,
  cabinShift: -0.2, cabinTaper: 0.25, noseDrop: 0.1, wheelRadius: 0.33, spoiler: false, openBed: false, stripes: false,
};

// A side profile (points [z, y] with z towards the back) extruded across the car's width.
function profile(points, width) {
  const shape = new THREE.Shape(points.map(([z, y]) => new THREE.Vector2(z, y)));
  const g = new THREE.ExtrudeBufferGeometry(shape, { depth: width, bevelEnabled: false });
  g.rotateY(-Math.PI / 2);  // the profile's x becomes the car's z, the extrusion its -x
  g.translate(width / 2, 0, 0);
  return g;
}

function lambert(colour) {
  return new THREE.MeshLambertMaterial({ color: colour, flatShading: true });
}

export function buildCar(look, paint, second) {
  const k = Object.assign({}, defaultLook, look || {});
  const L = k.length, W = k.width, half = L / 2;
  const bottom = k.rideHeight, waist = k.rideHeight + k.bodyHeight;
  const car = new THREE.Group();
  const body = new THREE.Group();  // leans and pitches on its springs; the wheels stay put
  car.add(body);
  const paintMat = lambert(paint);
  const decalMat = lambert(second);
  // The lower body: the tail square, the bonnet falling towards the nose.
  const nose = waist - k.noseDrop;
  body.add(new THREE.Mesh(profile([
    [-half, bottom + 0.05], [-half, nose - 0.05], [-half + 0.25, nose], [half - 0.15, waist], [half, waist - 0.1], [half, bottom + 0.05],
  ], W), paintMat));
  // The glasshouse: windscreen and rear window sloping by the taper, the roof in the paint.
  const c0 = -k.cabinShift - k.cabinLength / 2, c1 = -k.cabinShift + k.cabinLength / 2;  // front and back along +z
  const slope = k.cabinLength * k.cabinTaper * 0.5;
  const roof = waist + k.cabinHeight;
  const glass = new THREE.Mesh(profile([[c0, waist], [c0 + slope * 1.4, roof - 0.06], [c1 - slope * 0.6, roof - 0.06], [c1, waist]],
    W * 0.84), new THREE.MeshLambertMaterial({ color: 0x1c2530, flatShading: true }));
  body.add(glass);
  const roofPlate = new THREE.Mesh(new THREE.BoxBufferGeometry(W * 0.8, 0.07, Math.max(c1 - c0 - slope * 2, 0.3)), paintMat);
  roofPlate.position.set(0, roof - 0.03, (c0 + slope * 1.4 + c1 - slope * 0.6) / 2);
  body.add(roofPlate);
  if (k.openBed) {  // the bed's side walls behind the cabin, open on top
    const bedLen = half - c1 - 0.1;
    for (const x of [-W / 2 + 0.06, W / 2 - 0.06]) {
      const side = new THREE.Mesh(new THREE.BoxBufferGeometry(0.12, 0.28, bedLen), paintMat);
      side.position.set(x, waist + 0.14, c1 + bedLen / 2 + 0.05);
      body.add(side);
    }
    const floor = new THREE.Mesh(new THREE.BoxBufferGeometry(W - 0.2, 0.04, bedLen), lambert(0x2a2a2a));
    floor.position.set(0, waist + 0.02, c1 + bedLen / 2 + 0.05);
    body.add(floor);
  }
  // Bumpers and lights.
  const trim = lambert(0x222326);
  for (const z of [-half - 0.04, half + 0.04]) {
    const bumper = new THREE.Mesh(new THREE.BoxBufferGeometry(W * 0.98, 0.18, 0.14), trim);
    bumper.position.set(0, bottom + 0.14, z);
    body.add(bumper);
  }
  const head = new THREE.MeshBasicMaterial({ color: 0xfff4c8 });
  const tail = new THREE.MeshBasicMaterial({ color: 0x5a0c0c });
  const tailLights = [];
  for (const x of [-W * 0.33, W * 0.33]) {
    const h = new THREE.Mesh(new THREE.BoxBufferGeometry(W * 0.22, 0.1, 0.05), head);
    h.position.set(x, nose - 0.12, -half - 0.01);
    body.add(h);
    const t = new THREE.Mesh(new THREE.BoxBufferGeometry(W * 0.22, 0.1, 0.05), tail);
    t.position.set(x, waist - 0.14, half + 0.01);
    body.add(t);
    tailLights.push(t);
  }
  if (k.spoiler) {
    const wing = new THREE.Mesh(new THREE.BoxBufferGeometry(W * 0.92, 0.05, 0.32), decalMat);
    wing.position.set(0, waist + 0.3, half - 0.2);
    body.add(wing);
    for (const x of [-W * 0.3, W * 0.3]) {
      const post = new THREE.Mesh(new THREE.BoxBufferGeometry(0.06, 0.3, 0.08), trim);
      post.position.set(x, waist + 0.15, half - 0.2);
      body.add(post);
    }
  }
  // The decal colour: twin stripes over bonnet, roof and tail, or a band along each side.
  if (k.stripes) {
    for (const x of [-0.18, 0.18]) {
      const s = new THREE.Mesh(new THREE.BoxBufferGeometry(0.16, 0.02, L * 0.96), decalMat);
      s.position.set(x * W / 1.7, waist + 0.005, 0);
      body.add(s);
    }
  } else {
    for (const x of [-W / 2 - 0.005, W / 2 + 0.005]) {
      const band = new THREE.Mesh(new THREE.BoxBufferGeometry(0.02, 0.08, L * 0.8), decalMat);
      band.position.set(x, bottom + k.bodyHeight * 0.55, 0);
      body.add(band);
    }
  }
  // Wheels: a steering knuckle (front only) holding a spinning tyre with a rim bar that shows the spin.
  const r = k.wheelRadius, tyreW = Math.min(0.32, W * 0.17);
  const tyreMat = lambert(0x161616), rimMat = lambert(0xb9bec6);
  const tyreGeo = new THREE.CylinderBufferGeometry(r, r, tyreW, 10);
  tyreGeo.rotateZ(Math.PI / 2);
  const rimGeo = new THREE.BoxBufferGeometry(tyreW + 0.02, r * 1.5, r * 0.35);
  const axle = half - Math.max(r * 1.6, 0.65);
  const wheels = [], steering = [];
  for (const z of [-axle, axle]) {
    for (const x of [-W / 2 + tyreW / 2 - 0.02, W / 2 - tyreW / 2 + 0.02]) {
      const knuckle = new THREE.Group();
      knuckle.position.set(x, r, z);
      const spin = new THREE.Group();
      spin.add(new THREE.Mesh(tyreGeo, tyreMat));
      spin.add(new THREE.Mesh(rimGeo, rimMat));
      knuckle.add(spin);
      car.add(knuckle);
      wheels.push(spin);
      if (z < 0) steering.push(knuckle);
    }
  }
  // The car's shadow from the high sun: a soft dark patch on the ground, a little to the sun's far side.
  const shadow = new THREE.Mesh(new THREE.PlaneBufferGeometry(W * 1.15, L * 1.05), new THREE.MeshBasicMaterial({
    color: 0x000000, transparent: true, opacity: 0.35, depthWrite: false }));
  shadow.rotation.x = -Math.PI / 2;
  shadow.position.set(-0.25, 0.04, 0.2);
  car.add(shadow);
  car.userData.car = { body, wheels, steering, tailLights, wheelRadius: r, steer: 0, lean: 0, pitch: 0 };
  return car;
}

// Each frame: the wheels spin at the car's speed and turn with the steering, the tail lights glow
// while braking, the body leans out of a turn or a slide and dips under braking.
export function animateCar(node, hud, dt) {
  const c = node.userData.car;
  if (!c) return;
  const speed = (hud.speed || 0) / 3.6;
  for (const w of c.wheels) w.rotation.x -= speed * dt / c.wheelRadius;
  const steer = Math.max(-1, Math.min(1, hud.steer || 0));
  c.steer += (steer - c.steer) * Math.min(1, dt * 12);
  for (const k of c.steering) k.rotation.y = -c.steer * 0.5;  // right (+) is a clockwise turn seen from above
  const braking = !!hud.braking;
  for (const t of c.tailLights) t.material.color.setHex(braking ? 0xff2a2a : 0x5a0c0c);
  const fast = Math.min(1, Math.abs(speed) / 20);
  const wantLean = Math.max(-0.09, Math.min(0.09, c.steer * 0.05 * fast + (hud.slip || 0) * 0.0012));
  c.lean += (wantLean - c.lean) * Math.min(1, dt * 6);
  c.pitch += ((braking && speed > 2 ? -0.035 : 0) - c.pitch) * Math.min(1, dt * 6);
  c.body.rotation.z = c.lean;   // leaning out of a right turn tips the roof to the left
  c.body.rotation.x = c.pitch;  // nose down under braking
}
