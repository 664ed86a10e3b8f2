// The randomizer behind the DICE button: new modes, rates and parameters for all four clusters.
// The random source is a parameter (uniform numbers in [0, 1)), so tests can seed it.
import { MODE_NAMES } from "./tables.js";

const clamp01 = (v) => Math.max(0, Math.min(1, v));
const pick = (r, list) => list[Math.min(list.length - 1, Math.floor(r() * list.length))];

const NIBBLER_DENSITY = [1, 3, 5, 7, 9, 11, 13, 15].map((k) => k / 15);
const NIBBLER_BIAS = [-1, -0.5, 0, 1];
const OTHER_BIAS = [-1, -0.66, -0.33, 0, 0.33, 0.66, 1];

/** New parameters for one cluster of the given mode index. */
export function randomParams(modeIdx, r) {
  if (MODE_NAMES[modeIdx] === "NIBBLER") {
    const density = pick(r, NIBBLER_DENSITY);
    const spread = r() < 0.7 ? Math.pow(r(), 3) * 0.25 : 0.3 + 0.5 * r();
    const bias = pick(r, NIBBLER_BIAS);
    const loop = 0.2 + 0.5 * (1 - Math.pow(r(), 2));
    return { density: clamp01(density), spread: clamp01(spread), bias, loop: clamp01(loop) };
  }
  const density = 0.55 + 0.4 * (1 - Math.pow(r(), 2.2));
  const spread = 0.25 + 0.7 * (1 - Math.pow(r(), 1.8));
  const loop = 0.35 + 0.55 * (1 - Math.pow(r(), 2));
  const bias = pick(r, OTHER_BIAS);
  return { density: clamp01(density), spread: clamp01(spread), bias, loop: clamp01(loop) };
}

/**
 * One roll: { modes, speeds, params, tripletBits }. All modes are drawn first, then all rates
 * (four independent ones), then the parameters; triplet dots only while triplet mode is on.
 */
export function rollClusters(r, tripletsActive, tripletBits) {
  const modes = [0, 1, 2, 3].map(() => Math.min(3, Math.floor(r() * 4)));
  const speeds = [0, 1, 2, 3].map(() => Math.min(6, Math.floor(r() * 7)));
  const params = modes.map((m) => randomParams(m, r));
  const bits = tripletsActive
    ? [0, 1, 2, 3].map(() => [r() < 0.4 ? 1 : 0, r() < 0.4 ? 1 : 0])
    : tripletBits;
  return { modes, speeds, params, tripletBits: bits };
}

/** A small seeded source (mulberry32), for tests and reproducible rolls. */
export function seededRandom(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
