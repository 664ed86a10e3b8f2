// The page's own copy of the step generators, used to draw the pads at once on
// every edit. EUCLID and GRIDS gates match the engine's; TURING and NIBBLER are
// the same kind of pattern drawn from a different random stream.

import { mod } from "./mod.js";
import { clamp } from "./ranges.js";

export const MODE_LIST = ["EUCLID", "TURING", "NIBBLER", "GRIDS"];

export const GRIDS_PATTERNS = [
  [255, 20, 40, 10, 200, 30, 20, 20],
  [255, 20, 20, 20, 200, 20, 20, 20],
  [255, 20, 60, 20, 40, 20, 230, 30],
  [255, 20, 20, 220, 30, 20, 200, 20],
  [255, 20, 200, 20, 20, 200, 20, 200],
  [255, 200, 20, 200, 20, 20, 200, 20],
  [255, 20, 200, 20, 230, 20, 200, 20],
  [255, 30, 200, 30, 200, 30, 200, 30],
  [255, 20, 180, 200, 40, 200, 20, 180],
  [255, 200, 20, 200, 20, 200, 220, 20],
  [255, 30, 180, 30, 200, 30, 180, 30],
  [255, 200, 30, 180, 30, 200, 30, 180],
  [255, 200, 200, 200, 245, 200, 200, 200],
  [255, 30, 180, 220, 200, 180, 20, 200],
  [255, 220, 230, 220, 230, 220, 230, 220],
  [255, 200, 200, 220, 230, 200, 200, 200],
];

const NIBBLER_THRESHOLDS = [1, 4, 8, 12];
const TWO32 = 4294967296;

// Halves toward positive infinity, the page's rounding everywhere.
const round = Math.round;
const mod8 = (v) => mod(v, 8);

// A parameter that is missing or not a number counts as the given default.
function param(slot, key, dflt = 0) {
  const v = slot ? slot[key] : undefined;
  return typeof v === "number" && !Number.isNaN(v) ? v : dflt;
}

export function mulberry32(seed) {
  let s = seed >>> 0;
  if (s === 0) s = 1;
  return function next() {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / TWO32;
  };
}

export function paramSeed(slot, slotIndex) {
  const D = round(param(slot, "density") * 1000);
  const S = round(param(slot, "spread") * 1000);
  const B = round((param(slot, "bias") + 1) * 1000);
  const L = round(param(slot, "loop") * 1000);
  return (slotIndex * 7919) ^ (D * 31 + S * 131 + B * 17 + L * 7);
}

export function bjorklund(steps, pulses) {
  const n = 8;
  const k = pulses;
  if (k <= 0) return new Array(n).fill(0);
  if (k >= n) return new Array(n).fill(1);
  const remainders = [k];
  const counts = [];
  let divisor = n - k;
  let level = 0;
  for (;;) {
    counts.push(Math.floor(divisor / remainders[level]));
    remainders.push(divisor % remainders[level]);
    divisor = remainders[level];
    level += 1;
    if (remainders[level] <= 1) break;
  }
  counts.push(divisor);
  const seq = [];
  const build = (l) => {
    if (l === -1) { seq.push(0); return; }
    if (l === -2) { seq.push(1); return; }
    for (let i = 0; i < counts[l]; i++) build(l - 1);
    if (remainders[l] !== 0) build(l - 2);
  };
  build(level);
  const out = seq.slice(0, n);
  while (out.length < n) out.push(0);
  if (!out.includes(1)) out[0] = 1;
  return out;
}

export const euclidPulses = (spread) => Math.max(1, round(clamp(spread, 0, 1) * 8));
export const euclidRot = (bias) => mod8(round(clamp(bias, -1, 1) * 7));

function empty() {
  return { bits: [0, 0, 0, 0, 0, 0, 0, 0], raws: [0, 0, 0, 0, 0, 0, 0, 0] };
}

function euclid(slot, phase) {
  const out = empty();
  const spread = clamp(param(slot, "spread"), 0, 1);
  const bias = clamp(param(slot, "bias"), -1, 1);
  const loop = clamp(param(slot, "loop", 0.5), 0, 1);
  const pattern = bjorklund(8, euclidPulses(spread));
  const rot = euclidRot(bias);
  const cap = clamp(round(clamp(param(slot, "density"), 0, 1) * 8), 0, 8);
  let count = 0;
  for (let i = 0; i < 8; i++) {
    if (pattern[(i + rot + phase) % 8] !== 1) continue;
    count += 1;
    if (count > cap) continue;
    const p = (i / 8 + bias * 0.5) % 1;
    const ripple = (p < 0.5 ? p : 1 - p) - 0.25;
    out.bits[i] = 1;
    out.raws[i] = clamp(loop + ripple * spread * 2 + bias * 0.15, 0, 1);
  }
  return out;
}

function turing(slot, slotIndex, tick) {
  const out = empty();
  const next = mulberry32(paramSeed(slot, slotIndex) ^ (tick * 1664525 + 1013904223));
  const density = clamp(param(slot, "density"), 0, 1);
  for (let i = 0; i < 8; i++) {
    if (next() < density) {
      out.bits[i] = 1;
      out.raws[i] = next();
    }
  }
  return out;
}

function grids(slot, phase) {
  const out = empty();
  const density = clamp(param(slot, "density"), 0, 1);
  const spread = clamp(param(slot, "spread"), 0, 1);
  const bias = clamp(param(slot, "bias"), -1, 1);
  const loop = clamp(param(slot, "loop"), 0, 1);
  const weights = GRIDS_PATTERNS[clamp(round(loop * 15), 0, 15)];
  const rotate = round(spread * 7);
  const threshold = (1 - density) * 255;
  const accent = bias * 30;
  for (let i = 0; i < 8; i++) {
    if (weights[mod8(i + rotate + phase)] + accent >= threshold) {
      out.bits[i] = 1;
      out.raws[i] = 0.5;
    }
  }
  return out;
}

function nibbler(slot, tick) {
  const out = empty();
  const word = round(clamp(param(slot, "density"), 0, 1) * 15);
  const phaseOffset = round((clamp(param(slot, "bias"), -1, 1) + 1) / 2 * 8);
  const shiftChance = clamp(param(slot, "spread"), 0, 1);
  const threshold = NIBBLER_THRESHOLDS[round(clamp(param(slot, "loop"), 0, 1) * 3)];
  let reg = 1;
  let s = (8 ^ (((tick * 2246822519) % TWO32) + TWO32) % TWO32) >>> 0;
  const step = () => {
    // The product may exceed 2^53 and is rounded before the reduction, as in double arithmetic.
    s = (s * 1103515245 + 12345) % TWO32;
    const r = (s & 0x7fffffff) / 2147483648;
    if (r < shiftChance) {
      reg = ((reg * 2) | (((reg >> 3) ^ (reg >> 1)) & 1)) & 15;
      if (reg === 0) reg = 1;
    } else {
      reg = (reg + word) & 15;
    }
  };
  for (let k = 0; k < tick; k++) step();
  for (let i = 0; i < 8; i++) {
    step();
    const o = (reg + phaseOffset) & 15;
    if (o >= threshold) {
      out.bits[i] = 1;
      out.raws[i] = o / 15;
    }
  }
  return out;
}

export function computeSteps(mode, slot, slotIndex, options) {
  const t = options && options.tick !== undefined ? Number(options.tick) : 0;
  const tick = Number.isFinite(t) ? Math.trunc(t) : 0;
  const phase = mod8(tick);
  const idx = Number(slotIndex) | 0;
  switch (mode) {
    case "EUCLID": return euclid(slot, phase);
    case "TURING": return turing(slot, idx, tick);
    case "NIBBLER": return nibbler(slot, tick);
    case "GRIDS": return grids(slot, phase);
    default: return empty();
  }
}

export const TesselAlgoImpl = { computeSteps };
