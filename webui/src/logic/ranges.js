// The ranges of the page's values: which cluster and step indices exist, and for each value the
// range the engine's setter keeps it in. Everything that reads a value from outside (the engine's
// playhead, a saved preset) or draws one checks it here, so a rule lives in one place.

import { SEQ_OFFSET_MIN, SEQ_OFFSET_MAX } from "./tables.js";

export const CLUSTER_COUNT = 4;
export const STEP_COUNT = 8;

export const clamp = (v, a, b) => Math.max(a, Math.min(b, v));

export const isClusterIndex = (c) => Number.isInteger(c) && c >= 0 && c < CLUSTER_COUNT;
export const isStepIndex = (s) => Number.isInteger(s) && s >= 0 && s < STEP_COUNT;
/** Whether (c, s) names a cell of the 4 x 8 step tables. */
export const isCell = (c, s) => isClusterIndex(c) && isStepIndex(s);

/**
 * The range of each value as the engine's setter keeps it: `int` values are whole numbers
 * (fractions cut toward zero). Names are the state document's where it has one.
 */
export const RANGES = Object.freeze({
  density: { min: 0, max: 1 },
  spread: { min: 0, max: 1 },
  bias: { min: -1, max: 1 },
  loop: { min: 0, max: 1 },
  speedIdx: { min: 0, max: 6, int: true },
  divMult: { min: 0, max: 6, int: true },
  midiOutMode: { min: 0, max: 17, int: true },
  flag: { min: 0, max: 1, int: true },
  fixed: { min: 0, max: 1 }, // detPitch, detGate (a negative one is none)
  maskLength: { min: 1, max: 16, int: true },
  maskPulses: { min: 0, max: 16, int: true }, // and at most maskLength
  maskRotate: { min: 0, max: 15, int: true }, // and below maskLength
  seqOffset: { min: SEQ_OFFSET_MIN, max: SEQ_OFFSET_MAX, int: true },
  globalNoteLen: { min: 0, max: 100, int: true },
  pitchSqz: { min: 0, max: 1 },
  stepCount: { min: 1, max: 8, int: true }, // holdCount, ratchetCount
  unit: { min: 0, max: 1 }, // ratchetShape, ratchetDecay, snapVelAmount
  pairOp: { min: 0, max: 3, int: true },
  seqLength: { min: 1, max: 32, int: true },
  stepIndex: { min: 0, max: 7, int: true }, // slotStart, slotEnd
  snapVelPulses: { min: 0, max: 16, int: true },
  snapVelLength: { min: 1, max: 16, int: true },
  snapVelRotate: { min: 0, max: 15, int: true },
  snapRepeats: { min: 1, max: 16, int: true },
  snapOffset: { min: 0, max: 16, int: true },
});

// The longest name (scale, key, chord degree or octave) read from a saved record.
export const MAX_NAME_LENGTH = 64;

const finite = (v) => typeof v === "number" && Number.isFinite(v);

/** A number brought into range r. */
export const inRange = (r, v) => clamp(r.int ? Math.trunc(v) : v, r.min, r.max);

/** A number read into range r; anything that is not a finite number gives `keep`. */
export const readIn = (r, v, keep) => (finite(v) ? inRange(r, v) : keep);

/** A name read from a saved record: a non-empty text of a sensible length, else `keep`. */
export const readName = (v, keep) => (typeof v === "string" && v !== "" && v.length <= MAX_NAME_LENGTH ? v : keep);

/**
 * The value a control draws for v within lo..hi: the value brought into the range, a value
 * that is no finite number at lo. What is stored and sent stays as it is; only the drawing
 * (knob, fill, marks, readout) takes this, so every part stays inside its control.
 */
export const shownIn = (v, lo, hi) => (finite(v) ? clamp(v, lo, Math.max(lo, hi)) : lo);

/** The same value as its place along the control's track, 0..1. */
export const shownFraction = (v, lo, hi) => (hi > lo ? (shownIn(v, lo, hi) - lo) / (hi - lo) : 0);

/** A range's drawn value, for the values of the table above (e.g. RANGES.maskLength). */
export const shownInRange = (r, v) => inRange(r, shownIn(v, r.min, r.max));
