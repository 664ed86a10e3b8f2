// Scale of the 1280 x 640 design canvas in a window of the given size.
export const DESIGN_W = 1280;
export const DESIGN_H = 640;

// Scale that fits a box of boxW x boxH into the window; a value <= 0 counts as 1.
export function fitScale(width, height, boxW, boxH) {
  const s = Math.min(width / boxW, height / boxH);
  return s > 0 ? s : 1;
}

export function canvasScale(width, height) {
  return fitScale(width, height, DESIGN_W, DESIGN_H);
}
