// Scale of the 1280 x 640 design canvas in a window of the given size.
export const DESIGN_W = 1280;
export const DESIGN_H = 640;

export function canvasScale(width, height) {
  const s = Math.min(width / DESIGN_W, height / DESIGN_H);
  return s > 0 ? s : 1;
}
