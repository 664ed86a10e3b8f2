// Pure rules of step editing: what a click, a drag or a popup control changes. The page's
// handlers call these with the current values and set each result once.
import { mod } from "./mod.js";
import { clamp } from "./ranges.js";
import {
  PAIR_OPS, ROOT_LIST, SCALES_CENTS, MODE_CYCLE, parseChordToken, composeChordToken, lookup,
} from "./tables.js";


export const DESIGN_W = 1280;
export const DESIGN_H = 640;
export const DRAG_THRESHOLD_PX = 4;
export const RATCHET_DEFAULTS = { count: 6, timing: 0.5, decay: 9 };
export const HOLD_POPUP = { w: 320, h: 168 };
export const RATCHET_POPUP = { w: 360, h: 240 };

/** Top-left of a popup opened by a click at (x, y): beside the point, moved only to stay inside. */
export function popupPlacement(x, y, w, h) {
  let px = x + 18;
  let py = y - 20;
  if (px + w > DESIGN_W) px = x - 18 - w;
  if (py + h > DESIGN_H) py = DESIGN_H - h - 8;
  return { x: Math.max(8, px), y: Math.max(8, py) };
}

/** A client point in design pixels of the element that carries the scaled view. */
export function toDesignPoint(clientX, clientY, rect, layoutW, layoutH) {
  return {
    x: ((clientX - rect.left) * layoutW) / (rect.width || 1),
    y: ((clientY - rect.top) * layoutH) / (rect.height || 1),
  };
}

/** 4 x 8 table with one cell replaced. */
export function setCell(table, c, s, value) {
  return table.map((row, i) => (i === c ? row.map((v, j) => (j === s ? value : v)) : row));
}

/** A pad click outside the edit modes: a rested step is un-rested, else its override flips. */
export function padToggle(restSteps, manualOverrides, c, s) {
  if (restSteps[c][s]) return { restSteps: setCell(restSteps, c, s, 0) };
  return { manualOverrides: setCell(manualOverrides, c, s, manualOverrides[c][s] ? 0 : 1) };
}

export function mergeRatchet(existing, patch) {
  return { ...RATCHET_DEFAULTS, ...(existing || {}), ...(patch || {}) };
}

export function mergeHold(existing, patch) {
  return { count: 1, muted: 0, ...(existing || {}), ...(patch || {}) };
}

export const nextPairOp = (op) => PAIR_OPS[mod(Math.max(0, PAIR_OPS.indexOf(op)) + 1, PAIR_OPS.length)];
export const nextModeIdx = (idx) => mod((Number(idx) || 0) + 1, MODE_CYCLE.length);

/** Speeds after moving one cluster's: in linked mode the partner follows. */
export function speedsAfter(speeds, c, idx, linkedMode) {
  const partner = c ^ 1;
  return speeds.map((v, i) => (i === c || (linkedMode && i === partner) ? idx : v));
}

/** The ratchet timing as its readout words it. */
export const timingLabel = (t) => (t < 0.4 ? "ACCEL" : t > 0.6 ? "DECEL" : "EVEN");

/**
 * Where the engine plays a ratchet's hits: position 0..1 across the step's span and the
 * velocity factor of each hit. Hit j of K lands at (j / (K - 1)) ^ (5 ^ (1 - 2 timing));
 * decay (0..100) lowers the last hit to 1 - 0.8 decay / 100 of the step's velocity.
 */
export function ratchetHits(count, timing, decay) {
  const K = clamp(Math.trunc(Number(count)) || 1, 1, 8);
  const shape = clamp(Number.isFinite(Number(timing)) ? Number(timing) : 0.5, 0, 1);
  const d = clamp((Number(decay) || 0) / 100, 0, 1);
  const E = Math.pow(5, 1 - 2 * shape);
  const hits = [{ pos: 0, vel: 1 }];
  for (let j = 1; j < K; j++)
    hits.push({ pos: Math.pow(j / (K - 1), E), vel: 1 - (j * d * 0.8) / (K - 1) });
  return hits;
}

/** Number of scale slots a pitch value addresses: three octaves of the scale's degrees. */
export function pitchSpan(scale) {
  const cents = lookup(SCALES_CENTS, scale) || SCALES_CENTS.MAJOR;
  return 3 * (cents.length || 7);
}

/** Fixed pitch after a vertical drag of dy px (up is negative): 12 px per scale degree. */
export function pitchAfterDrag(startPitch, dy, scale) {
  const span = pitchSpan(scale);
  const from = clamp(Math.floor((Number(startPitch) || 0) * span), 0, span - 1);
  const to = clamp(from + Math.round(-dy / 12), 0, span - 1);
  return (to + 0.5) / span;
}

/** Fixed gate after a horizontal drag of dx px: 125 px cover the whole range. */
export const gateAfterDrag = (startGate, dx) => clamp((Number(startGate) || 0) + dx * 0.008, 0.02, 1);

export const isDrag = (dx, dy) => Math.hypot(dx, dy) > DRAG_THRESHOLD_PX;

/** Step under a pointer at (dx, dy) from an octagon's centre: 0 straight up, clockwise. */
export function stepFromPointer(dx, dy) {
  let a = Math.atan2(dy, dx) + Math.PI / 2;
  if (a < 0) a += 2 * Math.PI;
  return mod(Math.round(a / (Math.PI / 4)), 8);
}

/** The entry d places after current, wrapping; the first entry when current is not listed. */
export function cycleEntry(list, current, d) {
  const i = list.indexOf(current);
  if (i < 0) return list[0];
  return list[mod(i + d, list.length)];
}

/** cycleEntry one place at a time, |d| times. */
export function cycleSteps(list, current, d) {
  let v = current;
  for (let k = 0; k < Math.abs(d); k++) v = cycleEntry(list, v, Math.sign(d));
  return v;
}

/**
 * A chord cell edit of cluster i: the new chord slots and key. A ROOT edit moves the global
 * key by the same interval, since the root is not part of the token.
 */
export function chordEdit(chordSlots, musicKey, i, patch) {
  const cur = parseChordToken(chordSlots[i], musicKey);
  const merged = { ...cur, ...patch };
  let key = musicKey;
  if (patch.root !== undefined && patch.root !== cur.root) {
    const k = ROOT_LIST.indexOf(musicKey);
    const a = ROOT_LIST.indexOf(cur.root);
    const b = ROOT_LIST.indexOf(patch.root);
    if (k >= 0 && a >= 0 && b >= 0) key = ROOT_LIST[mod(k + mod(b - a, 12), 12)];
  }
  // A ROOT edit alone leaves the token as it was (an empty slot stays empty).
  const same = merged.deg === cur.deg && merged.inv === cur.inv;
  const slots = same ? chordSlots : chordSlots.map((t, j) => (j === i ? composeChordToken(merged.deg, merged.inv) : t));
  return { chordSlots: slots, musicKey: key };
}
