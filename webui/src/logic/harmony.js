// Harmony page logic: the circle-of-fifths tables, scale membership of pitch classes and
// triads, next-chord suggestions, chord-slot tokens and the chord sequencer's clock.
// Pure functions, so node's tests run them as the page does.
import { mod } from "./mod.js";
import { safeBpm } from "./tempo.js";
import {
  NOTES_CHROMATIC, NO_CHORD, SCALE_PCS, DEG_LIST, DEG_TO_IDX, lookup, parseChordToken,
} from "./tables.js";

export const NOTES_5THS = ["C", "G", "D", "A", "E", "B", "F#", "C#", "G#", "D#", "A#", "F"];
export const RELATIVE_MIN = ["Am", "Em", "Bm", "F#m", "C#m", "G#m", "D#m", "A#m", "Fm", "Cm", "Gm", "Dm"];
export const DIMINISHED = [
  "B\u00b0", "F#\u00b0", "C#\u00b0", "G#\u00b0", "D#\u00b0", "A#\u00b0", "F\u00b0", "C\u00b0", "G\u00b0", "D\u00b0", "A\u00b0", "E\u00b0",
];
// Outer to inner ring.
export const WHEEL_RINGS = [
  { quality: "maj", names: NOTES_5THS, r0: 178, r1: 244, font: 18, dark: "rgba(40,30,55,0.55)" },
  { quality: "min", names: RELATIVE_MIN, r0: 124, r1: 178, font: 13, dark: "rgba(35,25,50,0.55)" },
  { quality: "dim", names: DIMINISHED, r0: 76, r1: 124, font: 10, dark: "rgba(30,22,45,0.55)" },
];
export const degreeColors = ["#cdfdcd", "#93dfc7", "#add7e5", "#f7f7b9", "#ffd27f", "#fea07a", "#d9aaae"];
// Next chords by scale degree (1-based), most usual first.
export const SUGG_BY_DEG = { 1: [4, 5, 6, 2], 2: [5, 1, 7, 4], 3: [6, 4, 2], 4: [5, 1, 2, 7], 5: [1, 6, 4], 6: [2, 4, 5, 3], 7: [1, 3] };

export const CHORD_DUR_INDEX_TO_BARS = [4, 2, 1, 0.5, 0.25];
export const CHORD_DUR_INDEX_TO_LABEL = ["1/4", "1/2", "1", "1x2", "1x4"];

const TRIAD = { maj: [0, 4, 7], min: [0, 3, 7], dim: [0, 3, 6] };
const ROMAN = ["I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"];

/** A wheel chord name less its first "m" and its first "°": "F#m" gives "F#", "B°" gives "B". */
export function chordBaseName(name) {
  return String(name).replace("m", "").replace("\u00b0", "");
}

/** The key a wheel choice sets: "Am" gives "A". */
export const keyFromWheelChord = chordBaseName;

export const pitchClassOf = (note) => NOTES_CHROMATIC.indexOf(note);

/** Pitch-class set of a scale, or null for a tuning without one. */
export const scalePcs = (scale) => lookup(SCALE_PCS, scale) || null;

/** Position of pitch class pc in the scale on tonic, or -1 when it is not in it (or unknown). */
export function scaleDegree(pc, tonic, pcs) {
  if (!pcs || pc < 0 || tonic < 0) return -1;
  return pcs.indexOf(mod(pc - tonic, 12));
}

export function triadInScale(root, quality, tonic, pcs) {
  if (root < 0) return false;
  return TRIAD[quality].every((iv) => scaleDegree(root + iv, tonic, pcs) >= 0);
}

/** Roman numeral of a 0-based degree in the case of its quality. */
export function romanNumeral(degree, quality) {
  if (degree < 0) return "";
  const r = ROMAN[mod(degree, 12)];
  if (quality === "maj") return r;
  return quality === "dim" ? r.toLowerCase() + "\u00b0" : r.toLowerCase();
}

/** The 36 wheel cells for a scale and key: ring, index, chord, in-scale flag, degree, numeral, fill. */
export function wheelCells(scale, musicKey) {
  const pcs = scalePcs(scale);
  const tonic = pitchClassOf(musicKey);
  const cells = [];
  WHEEL_RINGS.forEach((ring, r) => {
    ring.names.forEach((chord, index) => {
      const root = pitchClassOf(chordBaseName(chord));
      const inScale = triadInScale(root, ring.quality, tonic, pcs);
      const degree = inScale ? scaleDegree(root, tonic, pcs) : -1;
      cells.push({
        ring: r, index, chord, quality: ring.quality, inScale, degree,
        numeral: inScale ? romanNumeral(degree, ring.quality) : "",
        fill: inScale ? degreeColors[mod(degree, 7)] : ring.dark,
      });
    });
  });
  return cells;
}

const SUFFIX_RE = /\/-?\d+$/;
const INV_SUFFIX = ["", "/3", "/5"];

/** The token less a trailing octave suffix ("/" with an optional "-" and digits). */
export const stripChordSuffix = (token) => String(token).replace(SUFFIX_RE, "");

/** Inversion button n (0 ROOT, 1 1st, 2 2nd) applied to a token. */
export function applyInversion(token, n) {
  return stripChordSuffix(token) + (INV_SUFFIX[n] || "");
}

/** Whether a slot holds a chord: the "—" that an empty slot sends reads back as empty. */
export function isFilledChord(token) {
  if (token == null || token === "") return false;
  return parseChordToken(token).deg !== NO_CHORD;
}

const WHEEL_NAMES = new Set([...NOTES_5THS, ...RELATIVE_MIN, ...DIMINISHED]);
const DEGREE_NAMES = new Set(DEG_LIST);
const DROP_SUFFIXES = new Set(["3", "5", "7", "-3", "-5", "-7"]);
export const MAX_CHORD_TOKEN_LENGTH = 12;

/**
 * A dropped text as a chord token, or null: a wheel chord name or a degree numeral with an
 * optional octave suffix, trimmed and short. Anything else must change nothing.
 */
export function chordTokenFromDrop(text) {
  if (typeof text !== "string") return null;
  const t = text.trim();
  if (t === "" || t.length > MAX_CHORD_TOKEN_LENGTH) return null;
  const slash = t.indexOf("/");
  const base = slash < 0 ? t : t.slice(0, slash);
  if (slash >= 0 && !DROP_SUFFIXES.has(t.slice(slash + 1))) return null;
  return WHEEL_NAMES.has(base) || DEGREE_NAMES.has(base) ? t : null;
}

/**
 * Root pitch class and quality of a chord token in a key. A wheel name carries its root; a
 * roman degree takes it from the chord-token parser in the key. Root -1: unknown.
 */
export function chordRootAndQuality(token, musicKey) {
  if (!isFilledChord(token)) return { root: -1, quality: "maj" };
  const base = stripChordSuffix(token);
  if (lookup(DEG_TO_IDX, base) !== undefined || DEGREE_NAMES.has(base)) {
    const p = parseChordToken(base, musicKey);
    const quality = base.endsWith("\u00b0") ? "dim" : base === base.toLowerCase() ? "min" : "maj";
    return { root: NOTES_CHROMATIC.includes(musicKey) ? pitchClassOf(p.root) : -1, quality };
  }
  const quality = base.endsWith("\u00b0") ? "dim" : base.endsWith("m") ? "min" : "maj";
  return { root: pitchClassOf(chordBaseName(base)), quality };
}

/**
 * Next-chord suggestions for the selected chord: its degree and numeral and the in-scale wheel
 * chords on the degrees that usually follow. An unknown root or a chord off the scale: none.
 */
export function suggestionsFor(token, scale, musicKey) {
  const pcs = scalePcs(scale);
  const tonic = pitchClassOf(musicKey);
  const { root, quality } = chordRootAndQuality(token, musicKey);
  const degree = scaleDegree(root, tonic, pcs);
  const chips = [];
  if (degree >= 0) {
    const taken = new Set();
    for (const d of SUGG_BY_DEG[degree + 1] || []) {
      for (let i = 0; i < 12; i++) {
        for (const ring of WHEEL_RINGS) {
          const chord = ring.names[i];
          const r = pitchClassOf(chordBaseName(chord));
          if (taken.has(chord) || scaleDegree(r, tonic, pcs) !== d - 1 || !triadInScale(r, ring.quality, tonic, pcs)) continue;
          taken.add(chord);
          chips.push({ chord, numeral: romanNumeral(d - 1, ring.quality) });
        }
      }
    }
  }
  return { root, quality, degree, numeral: degree >= 0 ? romanNumeral(degree, quality) : "", chips };
}

/** The filled slots in slot order with their lengths in bars. */
export function filledChordSlots(chordSlots, chordDurIdx) {
  const out = [];
  for (let i = 0; i < 4; i++) {
    if (!isFilledChord(chordSlots[i])) continue;
    const bars = CHORD_DUR_INDEX_TO_BARS[chordDurIdx[i]];
    out.push({ slot: i, bars: bars === undefined ? 1 : bars });
  }
  return out;
}

/** Length of one bar in ms at a tempo (at least the page's tempo floor). */
export const barMs = (bpm) => (60000 / safeBpm(bpm)) * 4;

/** The slot the chord sequencer plays elapsedMs after its start, or -1 when nothing is filled. */
export function chordSeqSlotAt(filled, elapsedMs, bpm) {
  if (!filled.length) return -1;
  const total = filled.reduce((s, f) => s + f.bars, 0);
  const e = mod(Math.max(0, elapsedMs) / barMs(bpm), total);
  let sum = 0;
  for (const f of filled) {
    sum += f.bars;
    if (e < sum) return f.slot;
  }
  return filled[filled.length - 1].slot;
}

/** Identity of the slots' contents, which restarts the chord sequencer when it changes. */
export const chordSeqKey = (chordSlots, chordDurIdx) =>
  JSON.stringify([chordSlots.map((t) => (isFilledChord(t) ? t : null)), chordDurIdx]);
