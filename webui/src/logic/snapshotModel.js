// Pure rules of the snapshot sequencer: the preview cells a slot holds and how they are read
// from outside text, the piano roll's row mapping, the edit routine's engine settings, the
// bar sweep, slot swaps and the run state the main view derives from the bank.
import { mod } from "./mod.js";
import { clamp } from "./ranges.js";

export const STEPS = 16;
export const PITCH_COUNT = 13;
export const MAX_PREVIEW_CELLS = 32;
export const SLOT_COUNT = 4;

const whole = (v, fallback) => {
  const n = Math.trunc(Number(v));
  return Number.isFinite(n) ? n : fallback;
};

export const blankCell = () => ({ on: false, pitch: 0, length: 1 });

export const pitchFromRaw = (raw) => {
  const r = Number(raw);
  return Number.isFinite(r) ? clamp(Math.round(r * 12), 0, 12) : 0;
};

/**
 * One preview cell read from outside text: an object gives a boolean `on`, pitch 0..12 and
 * length 1..4; anything else becomes a blank cell, so the cells after it keep their index.
 */
export function readCell(c) {
  if (!c || typeof c !== "object" || Array.isArray(c)) return blankCell();
  return {
    on: c.on === true || c.on === 1,
    pitch: clamp(whole(c.pitch, 0), 0, PITCH_COUNT - 1),
    length: clamp(whole(c.length, 1), 1, 4),
  };
}

/** One slot's preview from outside text: null unless an array, then at most 32 cells. */
export function readPreview(entry) {
  if (!Array.isArray(entry)) return null;
  return entry.slice(0, MAX_PREVIEW_CELLS).map(readCell);
}

/** The four slot previews of a parsed preview text's `slots` array. */
export function readPreviewSlots(slots) {
  if (!Array.isArray(slots)) return null;
  return Array.from({ length: SLOT_COUNT }, (_, i) => readPreview(slots[i]));
}

const hasCells = (lp) => Array.isArray(lp) && lp.length > 0;
const liveCell = (lp, i) => {
  const e = lp[i] && typeof lp[i] === "object" ? lp[i] : {};
  return { on: !!e.on, pitch: pitchFromRaw(e.raw), length: 1 };
};
const fixedPitch = (c, s) => mod(3 * c + 2 * s, 12);

/**
 * The 32 cells a store captures (slot-major): from the last "pattern" when one arrived, else
 * from the displayed gates with fixed pitches.
 */
export function captureCells(livePattern, patterns) {
  const out = [];
  for (let c = 0; c < 4; c++) {
    for (let s = 0; s < 8; s++) {
      if (hasCells(livePattern)) out.push(liveCell(livePattern, c * 8 + s));
      else out.push({ on: !!(patterns && patterns[c] && patterns[c][s]), pitch: fixedPitch(c, s), length: 1 });
    }
  }
  return out;
}

/** The cells the roll shows for a slot: its preview when any note is on, else the live pattern, else the gates. */
export function displayedCells(stored, livePattern, patterns) {
  if (Array.isArray(stored) && stored.some((c) => c && c.on)) return stored.slice(0, STEPS);
  if (hasCells(livePattern)) return Array.from({ length: STEPS }, (_, i) => liveCell(livePattern, i));
  if (patterns) return captureCells(null, patterns).slice(0, STEPS);
  return null;
}

/** Row (0 at the bottom) on which cell i is drawn under OFFSET o; OFFSET 8 leaves the order. */
export const rollRowOfCell = (i, offset) => mod(i + offset - 8, STEPS);
/** The cell a click on row r acts on: the inverse of rollRowOfCell. */
export const cellOfRollRow = (r, offset) => mod(r - (offset - 8), STEPS);

/**
 * One roll edit of cell x: the next preview and the engine settings of that step, in the order
 * they go out. Null when there is no base to edit.
 */
export function rollEdit(base, x, patch) {
  if (!Array.isArray(base) || !(x >= 0 && x < STEPS)) return null;
  const next = base.map((c) => ({ ...c }));
  while (next.length <= x) next.push(blankCell());
  next[x] = readCell({ ...next[x], ...patch });
  const cell = next[x];
  const c = Math.floor(x / 8);
  const s = x % 8;
  const sends = cell.on
    ? [["setRest", c, s, 0], ["setDetPitch", c, s, clamp((cell.pitch + 0.5) / 13, 0, 1)], ["setDetGate", c, s, clamp(0.25 * cell.length, 0.25, 1)]]
    : [["setRest", c, s, 1], ["setDetPitch", c, s, -1], ["setDetGate", c, s, -1]];
  return { next, sends };
}

export const barMs = (bpm) => (60000 / Math.max(20, Number(bpm) || 0)) * 4;
/** Position 0..1 of the sweep within the current bar. */
export const sweepPhase = (now, start, bpm) => mod(now - start, barMs(bpm)) / barMs(bpm);
export const sweepRow = (phase) => clamp(Math.floor(STEPS * phase), 0, STEPS - 1);
/** Scale of a note just after the sweep crossed its row. */
export function noteSwell(row, phase) {
  const c = (row + 0.5) / STEPS;
  let d = phase - c;
  if (d < 0) d += 1;
  const w = 1.2 / STEPS;
  return d < w ? 1 + 0.22 * (1 - d / w) ** 2 : 1;
}

/**
 * What a "transport" does to the sweep: the first one only takes the play state (a window
 * opened while the host plays recalls nothing); a later change from stopped to playing is a
 * host start, which restarts the sweep and recalls the active slot.
 */
export function transportEdge(seenBefore, wasPlaying, playing) {
  const hostStart = seenBefore && !wasPlaying && playing;
  return { restartSweep: playing && (!seenBefore || !wasPlaying), recall: hostStart };
}

/** Slot that autoplay starts from: the active one when filled, else the lowest filled; -1 for none. */
export function autoplayTarget(snapSlots, active) {
  if (snapSlots[active]) return active;
  return snapSlots.findIndex((p) => p != null);
}

const swapped = (arr, a, b) => {
  const out = arr.slice();
  out[a] = arr[b];
  out[b] = arr[a];
  return out;
};
/** Exchanges two slots' previews, repeats and offsets; the active mark follows its slot. */
export function swapSlots({ snapSlots, snapRepeats, snapOffset, snapActive }, a, b) {
  let active = snapActive;
  if (active === a) active = b;
  else if (active === b) active = a;
  return {
    snapSlots: swapped(snapSlots, a, b),
    snapRepeats: swapped(snapRepeats, a, b),
    snapOffset: swapped(snapOffset, a, b),
    snapActive: active,
  };
}

/** The slot index a dropped text names, or -1 when it names none. */
export function droppedSlot(text) {
  return /^[0-3]$/.test(String(text)) ? Number(text) : -1;
}

/** Run state of the snapshot sequencer as the main view shows it. */
export function snapRunState(snapSlots, snapAutoplay, snapSeqActive) {
  const hasSnaps = snapSlots.some((p) => p != null);
  const snapEngaged = !!snapAutoplay && hasSnaps;
  const snapIdle = !snapAutoplay && (hasSnaps || !!snapSeqActive);
  const snapFlash = snapEngaged || snapIdle || !!snapSeqActive;
  return {
    hasSnaps, snapEngaged, snapIdle, snapFlash,
    snapAccent: snapIdle ? "#c89aff" : "#3aff8a",
    snapLabel: snapEngaged ? "PLAY" : snapIdle ? "IDLE" : "OPEN",
  };
}
