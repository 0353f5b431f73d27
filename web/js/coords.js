// The one place where the engine's coordinates become three.js coordinates.
//
// The engine is left-handed with y up and z forward; three.js is right-handed with y up and its
// cameras looking down -z. Mirroring the z axis turns one into the other: a point (x, y, z)
// becomes (x, y, -z), and a rotation about axis a by angle t becomes a rotation about the
// mirrored axis by -t, which for a quaternion [x, y, z, w] is [-x, -y, z, w]. An engine camera
// looks along its +z; mirrored, that is three.js's -z, so cameras need no extra turn. The same
// holds for the 2D scenes in the x-y plane: x right, y up, seen from the camera in front.

export function position(target, p) {
  target.set(p[0], p[1], -p[2]);
  return target;
}

export function rotation(target, q) {
  target.set(-q[0], -q[1], q[2], q[3]);
  return target;
}

// Sizes and scales are lengths along the object's own axes: mirroring leaves them as they are.
export function size(target, s) {
  target.set(Math.abs(s[0]) || 0.001, Math.abs(s[1]) || 0.001, Math.abs(s[2]) || 0.001);
  return target;
}

// A turn about the engine's y axis by `degrees` (clockwise seen from above, as the engine turns
// headings and the sky), as a three.js angle about its own y axis.
export function yawRadians(degrees) {
  return -degrees * Math.PI / 180;
}

// A point on the engine's screen (pixels, origin bottom-left, y up) as a page point (CSS pixels,
// origin top-left, y down), for a page of `page` size showing a screen of `screen` size.
export function screenRectToPage(rect, screen, page) {
  const sx = page.w / (screen.w || page.w), sy = page.h / (screen.h || page.h);
  return {
    left: rect[0] * sx,
    top: (screen.h - rect[3]) * sy,
    width: Math.max(0, rect[2] - rect[0]) * sx,
    height: Math.max(0, rect[3] - rect[1]) * sy,
  };
}
