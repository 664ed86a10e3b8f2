// Pure rules of the global controls rail, the bottom-left bars and the step-mask popup:
// slider positions, stepping through the lists, the progression label and the harmony-row
// placement that positions the gutter column.
import { mod } from "./mod.js";
import { clamp } from "./ranges.js";
import { CHORD_PROGRESSIONS, NO_CHORD, progressionTokens } from "./tables.js";


// Right offset of the gutter column; collapsing the rail moves it 261 px to the right.
export const TOP_BUTTON_RIGHT = 330;
export const TOP_BUTTON_RIGHT_COLLAPSED = 69;
export const topButtonRight = (collapsed) => (collapsed ? TOP_BUTTON_RIGHT_COLLAPSED : TOP_BUTTON_RIGHT);
export const cameraColRight = (collapsed) => topButtonRight(collapsed) - 12;

/** Fraction 0..1 of a pointer x along a track; a track without width reads 0. */
export function trackFraction(x, left, width) {
  if (!(width > 0)) return 0;
  const t = (x - left) / width;
  return Number.isFinite(t) ? clamp(t, 0, 1) : 0;
}

/** Position 0 .. count - 1 of a step slider for a fraction of its track. */
export function sliderIndex(t, count) {
  if (!(count > 1)) return 0;
  return Math.round(clamp(t, 0, 1) * (count - 1));
}

/** Index of a value in a list; a value the list does not hold counts as the first entry. */
export function listIndex(list, value) {
  const i = list.indexOf(value);
  return i < 0 ? 0 : i;
}

/** The entry dir steps away from value, wrapping at both ends (KEY, PROGRESSION). */
export function stepWrapped(list, value, dir) {
  return list[mod(listIndex(list, value) + dir, list.length)];
}

/** An index dir steps away, stopping at the ends (DIV/MULT, SEQ OFFSET, GRID, MIDI OUT). */
export function stepStopped(index, dir, count) {
  return clamp(index + dir, 0, count - 1);
}

export const seqLengthAt = (t) => clamp(1 + Math.round(clamp(t, 0, 1) * 31), 1, 32);
export const noteLengthAt = (t) => clamp(Math.round(clamp(t, 0, 1) * 100), 0, 100);
/** A range track's value (mask rows, snapshot sliders) for a fraction of its track, within lo..max. */
export const rangeValueAt = (t, max, lo = 0) => clamp(Math.round(clamp(t, 0, 1) * max), lo, Math.max(lo, max));

export const seqOffsetLabel = (v) => (v > 0 ? "+" + v : String(v));
export function midiOutLabel(mode) {
  if (mode === "AUTO" || mode === "OFF") return mode;
  return "CH " + mode;
}

const emptyChord = (t) => t == null || t === "" || t === NO_CHORD;

/**
 * What the PROGRESSION row shows: the chosen label while no chord slot is filled, else the
 * label of the first progression whose tokens equal the slots, else the slots joined.
 */
export function progDisplay(chordSlots, prog) {
  const slots = Array.isArray(chordSlots) ? chordSlots.slice(0, 4) : [];
  while (slots.length < 4) slots.push(null);
  if (slots.every(emptyChord)) return String(prog);
  for (const p of CHORD_PROGRESSIONS) {
    const tokens = progressionTokens(p.label);
    if (tokens.every((t, i) => t === slots[i])) return p.label;
  }
  return slots.map((t) => (emptyChord(t) ? "\u00b7" : String(t))).join("-");
}

/**
 * Where the HARMONY button and the camera go, in design pixels, from the measured rectangles of
 * the harmony block and of the view root; null while either is not laid out.
 */
export function harmonyRowPlacement(el, host, designWidth = 1280) {
  if (!el || !host) return null;
  if (el.height < 4 || host.width < 4) return null;
  const s = host.width / designWidth;
  const top = (el.top - host.top) / s;
  const bottom = (el.bottom - host.top) / s;
  return { harmonyTop: Math.round((top + bottom) / 2 - 36 - 4), snapCamTop: Math.round(bottom + 8) };
}

/** Whether row j is lit by a mask of n flags (euclidMask): the pattern repeats every n rows. */
export function maskLitAt(dots, j) {
  return !!dots[mod(j, dots.length)];
}
