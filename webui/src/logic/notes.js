// Note labels and step-mask helpers of the page.
import { mod } from "./mod.js";
import { SCALES_CENTS, NOTE_TO_SEMI, DEG_TO_IDX, INV_TO_OCT, parseChordToken, lookup } from "./tables.js";
import { RANGES, clamp, shownInRange } from "./ranges.js";

const NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"];

/**
 * The note a pitch value stands for.
 * ctx: scale, chord (token), musicKey, extraOctaves (harmony page shift), sqzHigh, sqzLow (0..100).
 */
export function noteFromRaw(raw, ctx) {
  const cents = lookup(SCALES_CENTS, ctx.scale) || SCALES_CENTS.MAJOR;
  const n = cents.length || 7;
  const span = 3 * n;
  const slot = clamp(Math.floor(raw * span), 0, span - 1);
  const degOffset = slot % n;
  const octOffset = Math.floor(slot / n);
  const chord = parseChordToken(ctx.chord, ctx.musicKey);
  const baseDeg = lookup(DEG_TO_IDX, chord.deg) || 0;
  const octShift = lookup(INV_TO_OCT, chord.inv) || 0;
  const root = lookup(NOTE_TO_SEMI, ctx.musicKey) || 0;
  let c = (cents[(baseDeg + degOffset) % n] || 0) + root * 100 +
    (4 + octOffset + octShift + (ctx.extraOctaves || 0)) * 1200;
  const rootCents = root * 100 + 6000;
  const hi = ctx.sqzHigh || 0;
  const lo = ctx.sqzLow || 0;
  if (hi >= 100 && lo >= 100) {
    c = rootCents;
  } else if (c > rootCents && hi > 0) {
    c += (rootCents - c) * clamp(hi / 100, 0, 1);
  } else if (c < rootCents && lo > 0) {
    c += (rootCents - c) * clamp(lo / 100, 0, 1);
  }
  const midi = clamp(Math.round(c / 100), 0, 127);
  return { midi, cents: c - midi * 100 };
}

export function formatNote(midi, cents) {
  const name = NAMES[((midi % 12) + 12) % 12];
  const octave = Math.floor(midi / 12) - 1;
  if (Math.abs(cents) >= 5) return name + octave + (cents > 0 ? "+" : "") + Math.round(cents) + "\u00a2";
  return name + octave;
}

/**
 * A Euclidean mask (the step mask, the snapshots' velocity mask) as its setter keeps it and the
 * engine plays it: length 1..16, pulses at most the length, rotation wrapped into
 * 0 .. length - 1. The page itself keeps pulses and rotation as they were set when LENGTH goes
 * below them, so every readout, knob and dot of a mask is drawn from this one rule: what shows
 * is what plays and what the next state document brings back.
 */
export function playedMask(pulses, length, rotate) {
  const n = shownInRange(RANGES.maskLength, Number(length));
  return {
    pulses: clamp(Math.trunc(Number(pulses)) || 0, 0, n),
    length: n,
    rotate: mod(Math.trunc(Number(rotate)) || 0, n),
  };
}

// Step-mask flags: true marks a pulse, which mutes that step. Dot j shows position
// (j - rotation) mod length of the unrotated row.
export function euclidMask(pulses, length, rotate) {
  const { pulses: k, length: n, rotate: r } = playedMask(pulses, length, rotate);
  const flags = new Array(n).fill(false);
  for (let i = 0; i < k; i++) flags[Math.floor(i * n / k)] = true;
  return flags.slice(n - r).concat(flags.slice(0, n - r));
}

export function muteMask8(mask) {
  return Array.from({ length: 8 }, (_, i) => mask[i % mask.length]);
}
