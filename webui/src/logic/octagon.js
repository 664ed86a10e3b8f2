// Octagon geometry of the step pads: vertex i at -112.5deg + 45deg * i, so the top edge is flat.
export const TAU = Math.PI * 2;

export function octagonPadPositions(R) {
  const verts = [];
  for (let i = 0; i < 8; i++) {
    const a = -Math.PI / 2 + (TAU * i) / 8 - Math.PI / 8;
    verts.push({ x: R * Math.cos(a), y: R * Math.sin(a) });
  }
  const pads = verts.map((v, i) => {
    const w = verts[(i + 1) % 8];
    const ex = w.x - v.x;
    const ey = w.y - v.y;
    const len = Math.hypot(ex, ey) || 1;
    return {
      x: (v.x + w.x) / 2,
      y: (v.y + w.y) / 2,
      nx: ey / len,
      ny: -ex / len,
      angle: (Math.atan2(ey, ex) * 180) / Math.PI,
    };
  });
  return { verts, pads };
}

export function octagonPath(R) {
  return octagonPadPositions(R).verts.map((v) => v.x + "," + v.y).join(" ");
}
