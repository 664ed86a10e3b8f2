// Rules the step pads draw by: range windows, pitch colours, the walk order of a cluster
// and which pads the engine's cycle actually reaches.
import { mod } from "./mod.js";
import { clamp } from "./ranges.js";


// A range bound as the engine reads it: an integer 0..7, the default when it is not a number.
function bound(v, fallback) {
  const n = Math.trunc(Number(v));
  return v == null || !Number.isFinite(n) ? fallback : clamp(n, 0, 7);
}

/** A cluster's range window: inclusive, wrap-aware, never empty (1..8 steps). */
export function rangeWindow(start, end) {
  const s = bound(start, 0);
  const e = bound(end, 7);
  return { start: s, end: e, length: mod(e - s, 8) + 1 };
}

export function inRange(step, win) {
  return mod(step - win.start, 8) < win.length;
}

export const isFullRange = (win) => win.length === 8;

/** Pitch colour of a raw value: vivid orange for low notes, white for high ones. */
export function pitchColour(v) {
  const x = clamp(Number(v) || 0, 0, 1);
  return `hsl(40, ${Math.round(100 - 100 * x)}%, ${Math.round(50 + 50 * x)}%)`;
}

/**
 * The order in which a cluster's slots come up: its range's main steps, with the triplet slot
 * 0 between main steps 2 and 3 and triplet slot 1 between 5 and 6 when both neighbours are
 * walked in that order.
 */
export function buildClusterSubseq(cluster, starts, ends, triplets) {
  const win = rangeWindow(starts ? starts[cluster] : undefined, ends ? ends[cluster] : undefined);
  const out = [];
  for (let k = 0; k < win.length; k++) {
    const step = mod(win.start + k, 8);
    out.push({ step, triplet: -1 });
    if (!triplets || k + 1 >= win.length) continue;
    const next = mod(step + 1, 8);
    if (step === 2 && next === 3) out.push({ step: -1, triplet: 0 });
    if (step === 5 && next === 6) out.push({ step: -1, triplet: 1 });
  }
  return out;
}

/**
 * The steps the engine's cycle reaches, 4 x 8 flags: it walks cluster 0's range, then 1, 2, 3
 * (in linked mode 0, then 2, whose partners 1 and 3 play along at the same steps), for at
 * most seqLength steps.
 */
export function walkedSteps(seqLength, starts, ends, linkedMode) {
  const live = Array.from({ length: 4 }, () => new Array(8).fill(false));
  const limit = Math.trunc(Number(seqLength)) || 0;
  let counted = 0;
  for (const c of linkedMode ? [0, 2] : [0, 1, 2, 3]) {
    const win = rangeWindow(starts[c], ends[c]);
    for (let j = 0; j < win.length && counted < limit; j++, counted++) {
      const s = mod(win.start + j, 8);
      live[c][s] = true;
      if (linkedMode) live[c + 1][s] = true;
    }
  }
  return live;
}

/**
 * Per pad: disabled when it lies inside its range window but the cycle never reaches it.
 * Pads outside the window stay enabled (they are only dimmed).
 */
export function disabledSteps(seqLength, starts, ends, linkedMode) {
  const live = walkedSteps(seqLength, starts, ends, linkedMode);
  return live.map((row, c) => {
    const win = rangeWindow(starts[c], ends[c]);
    return row.map((walked, s) => inRange(s, win) && !walked);
  });
}
