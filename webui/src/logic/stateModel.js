// The page's mirror of the engine state: defaults, the apply of a state
// document and the push groups that turn page edits into engine events.
// Pure functions only, so they run the same in the page and under node.
import {
  MODE_NAMES, PAIR_OPS, NO_CHORD, composeChordToken, parseChordToken, progressionTokens, PROG_LIST,
} from "./tables.js";
import { readPreviewSlots } from "./snapshotModel.js";
import { RANGES, clamp, inRange, readIn, readName } from "./ranges.js";
import { playedMask } from "./notes.js";

const isNum = (v) => typeof v === "number" && !Number.isNaN(v);
// Integer as the document carries it: truncated, 0 for anything that is not a number.
const int = (v) => (isNum(v) && Number.isFinite(v) ? Math.trunc(v) : 0);
const isSet = (v) => v !== false && v !== 0 && v !== "" && v !== null && v !== undefined && !Number.isNaN(v);
const has = (o, k) => Object.prototype.hasOwnProperty.call(o, k);
const grid = (fill) => Array.from({ length: 4 }, () => Array.from({ length: 8 }, () => (typeof fill === "function" ? fill() : fill)));
const from32idx = (fn) => Array.from({ length: 4 }, (_, c) => Array.from({ length: 8 }, (_, s) => fn(c, s)));

export const DEFAULT_PARAMS = { density: 0.5, spread: 0.62, bias: -0.14, loop: 0.5 };
export const PARAM_KEYS = ["density", "spread", "bias", "loop"];

export const ratchetKey = (c, s) => c + "-" + s;

export function blankPreview() {
  return Array.from({ length: 32 }, () => ({ on: false, pitch: 0, length: 1 }));
}

// Engine-mirrored page state before the first state document.
export function defaultMirror(quillState) {
  const tokens = progressionTokens(PROG_LIST[0]);
  return {
    paramsRaw: Array.from({ length: 4 }, () => ({ ...DEFAULT_PARAMS })),
    clusterModeIdx: [0, 2, 1, 0],
    speeds: [3, 3, 3, 3],
    chordSlots: tokens,
    scale: "MAJOR",
    musicKey: "C",
    divMult: 3,
    locked: false,
    midiOutMode: "AUTO",
    manualOverrides: grid(0),
    restSteps: grid(0),
    maskPulses: 0,
    maskLength: 8,
    maskRotate: 2,
    seqOffset: 0,
    detRaws: grid(null),
    detGates: grid(null),
    globalNoteLen: 50,
    sqzHigh: 0,
    sqzLow: 0,
    stepHolds: grid(() => ({ count: 1, muted: 0 })),
    ratchets: {},
    linkedMode: false,
    pairOps: ["XOR", "XOR", "XOR"],
    seqLength: 32,
    slotStart: [0, 0, 0, 0],
    slotEnd: [7, 7, 7, 7],
    velPulses: 6,
    velLength: 8,
    velRotate: 5,
    velAmount: 0.75,
    snapRepeats: [4, 4, 4, 4],
    snapOffset: [0, 0, 0, 0],
    snapAutoplay: !!(quillState && typeof quillState === "object" && has(quillState, "snapAutoplay") && isSet(quillState.snapAutoplay)),
    snapSlots: [null, null, null, null],
    snapActive: 0,
  };
}

// Velocity knob position <-> amount sent to the engine; the two curves are inverses.
export function velAmountFromKnob(p) {
  const k = clamp(isNum(p) ? p : 0, 0, 1);
  return k >= 0.75 ? k : 0.75 * Math.pow(k / 0.75, 2.5);
}
export function velKnobFromAmount(a) {
  if (!isNum(a)) return 0.7;
  const v = a >= 0.75 ? a : 0.75 * Math.pow(Math.max(0, a) / 0.75, 0.4);
  return clamp(v, 0, 1);
}

export function midiOutFromDoc(v) {
  if (v === 0) return "AUTO";
  if (v === 17) return "OFF";
  return v;
}
export function midiOutCode(mode) {
  if (mode === "AUTO") return 0;
  if (mode === "OFF") return 17;
  return isNum(mode) ? mode : 0;
}
/** The choice the MIDI OUT control shows: the one the engine's setter makes of the mode. */
export const shownMidiOut = (mode) => midiOutFromDoc(inRange(RANGES.midiOutMode, midiOutCode(mode)));

// uiBlob: compact JSON, keys in the order v, slots; cells in the order on, pitch, length.
export function encodeUiBlob(snapSlots) {
  const slots = [0, 1, 2, 3].map((i) => {
    const p = snapSlots ? snapSlots[i] : null;
    if (!Array.isArray(p)) return null;
    return p.map((c) => ({ on: !!(c && c.on), pitch: int(c && c.pitch), length: int(c && c.length) }));
  });
  return JSON.stringify({ v: 1, slots });
}
export function parseUiBlob(text) {
  if (typeof text !== "string" || text === "") return null;
  try {
    const o = JSON.parse(text);
    // Outside input: every preview is bounded as it is read.
    return o && Array.isArray(o.slots) ? readPreviewSlots(o.slots) : null;
  } catch (e) {
    return null;
  }
}

const json = (v) => JSON.stringify(v);

function chordsSent(m, seqOverrideChord) {
  return [0, 1, 2, 3].map((i) => {
    const tok = seqOverrideChord ? seqOverrideChord : m.chordSlots[i];
    const p = parseChordToken(tok, m.musicKey);
    return [p.deg, p.inv];
  });
}

/**
 * Push groups in sending order. `key` gives the value compared with the one last
 * sent; `send` emits the group's events through the engine setters.
 */
export const PUSH_GROUPS = [
  {
    id: "paramsRaw",
    key: (m) => json(m.paramsRaw.map((p) => PARAM_KEYS.map((k) => p[k]))),
    send: (m, E) => {
      for (let i = 0; i < 4; i++) for (const k of PARAM_KEYS) E.setSlotParam(i, k, m.paramsRaw[i][k]);
    },
  },
  {
    id: "clusterModeIdx",
    key: (m) => json(m.clusterModeIdx),
    send: (m, E) => { for (let i = 0; i < 4; i++) E.setSlotMode(i, MODE_NAMES[m.clusterModeIdx[i]]); },
  },
  {
    id: "speeds",
    key: (m) => json(m.speeds),
    send: (m, E) => { for (let i = 0; i < 4; i++) E.setSlotSpeed(i, m.speeds[i]); },
  },
  {
    id: "chords",
    key: (m, x) => json([m.musicKey, chordsSent(m, x.seqOverrideChord)]),
    send: (m, E, x) => chordsSent(m, x.seqOverrideChord).forEach(([deg, inv], i) => E.setSlotChord(i, deg, inv)),
  },
  { id: "scale", key: (m) => m.scale, send: (m, E) => E.setScale(m.scale) },
  { id: "musicKey", key: (m) => m.musicKey, send: (m, E) => E.setKey(m.musicKey) },
  { id: "divMult", key: (m) => m.divMult, send: (m, E) => E.setDivMult(m.divMult) },
  { id: "locked", key: (m) => !!m.locked, send: (m, E) => E.setLocked(m.locked) },
  { id: "midiOutMode", key: (m) => midiOutCode(m.midiOutMode), send: (m, E) => E.setMidiOut(midiOutCode(m.midiOutMode)) },
  {
    id: "manualOverrides",
    key: (m) => json(m.manualOverrides),
    send: (m, E) => each32((c, s) => E.setManualOverride(c, s, m.manualOverrides[c][s] || 0)),
  },
  {
    id: "restSteps",
    key: (m) => json(m.restSteps),
    send: (m, E) => each32((c, s) => E.setRest(c, s, m.restSteps[c][s] || 0)),
  },
  {
    id: "stepMask",
    key: (m) => maskText(m.maskPulses, m.maskLength, m.maskRotate),
    send: (m, E) => E.setStepMask(m.maskPulses, m.maskLength, m.maskRotate),
  },
  { id: "seqOffset", key: (m) => m.seqOffset, send: (m, E) => E.setSeqOffset(m.seqOffset) },
  {
    id: "detRaws",
    key: (m) => json(m.detRaws),
    send: (m, E) => each32((c, s) => E.setDetPitch(c, s, m.detRaws[c][s] == null ? -1 : m.detRaws[c][s])),
  },
  {
    id: "detGates",
    key: (m) => json(m.detGates),
    send: (m, E) => each32((c, s) => E.setDetGate(c, s, m.detGates[c][s] == null ? -1 : m.detGates[c][s])),
  },
  { id: "globalNoteLen", key: (m) => m.globalNoteLen, send: (m, E) => E.setGlobalNoteLen(m.globalNoteLen) },
  { id: "sqzHigh", key: (m) => m.sqzHigh / 100, send: (m, E) => E.setSqzHi(m.sqzHigh / 100) },
  { id: "sqzLow", key: (m) => m.sqzLow / 100, send: (m, E) => E.setSqzLo(m.sqzLow / 100) },
  {
    id: "stepHolds",
    key: (m) => json(m.stepHolds),
    send: (m, E) => each32((c, s) => {
      const h = m.stepHolds[c][s] || {};
      E.setStepHold(c, s, h.count || 1, h.muted || 0);
    }),
  },
  {
    id: "ratchets",
    key: (m) => json(m.ratchets),
    send: (m, E) => each32((c, s) => {
      const r = m.ratchets[ratchetKey(c, s)];
      if (!r) E.setStepRatchet(c, s, 1, 0.5, 0);
      else E.setStepRatchet(c, s, r.count, isNum(r.timing) ? r.timing : 0.5, isNum(r.decay) ? r.decay / 100 : 0);
    }),
  },
  { id: "linkedMode", key: (m) => !!m.linkedMode, send: (m, E) => E.setLinkedMode(m.linkedMode) },
  {
    id: "pairOps",
    key: (m) => json(m.pairOps),
    send: (m, E) => { for (let p = 0; p < 3; p++) E.setPairOp(p, Math.max(0, PAIR_OPS.indexOf(m.pairOps[p]))); },
  },
  { id: "seqLength", key: (m) => m.seqLength, send: (m, E) => E.setSeqLength(m.seqLength) },
  {
    id: "slotRange",
    key: (m) => json([m.slotStart, m.slotEnd]),
    send: (m, E) => { for (let i = 0; i < 4; i++) E.setSlotRange(i, m.slotStart[i], m.slotEnd[i]); },
  },
  {
    id: "velMask",
    key: (m) => json([m.velPulses, m.velLength, m.velRotate, m.velAmount]),
    send: (m, E) => {
      const amount = velAmountFromKnob(m.velAmount);
      for (let i = 0; i < 4; i++) {
        E.setSnapVelMask(i, m.velPulses, m.velLength, m.velRotate);
        E.setSnapVelAmount(i, amount);
      }
    },
  },
  {
    id: "snapRepeats",
    key: (m) => json(m.snapRepeats),
    send: (m, E) => { for (let i = 0; i < 4; i++) E.setSnapRepeats(i, m.snapRepeats[i]); },
  },
  {
    id: "snapOffset",
    key: (m) => json(m.snapOffset),
    send: (m, E) => { for (let i = 0; i < 4; i++) E.setSnapOffset(i, m.snapOffset[i]); },
  },
  { id: "snapAutoplay", key: (m) => !!m.snapAutoplay, send: (m, E) => E.setSnapAutoplay(m.snapAutoplay) },
];

function each32(fn) {
  for (let c = 0; c < 4; c++) for (let s = 0; s < 8; s++) fn(c, s);
}
function maskText(p, l, r) {
  return p + ":" + l + ":" + r;
}

const GROUP_BY_ID = Object.fromEntries(PUSH_GROUPS.map((g) => [g.id, g]));

/**
 * Last-sent values at mount: the page defaults, so nothing goes out until a value
 * changes; autoplay starts as "nothing sent" and the preview text as empty.
 */
export function initialLastSent(m, extra = {}) {
  const last = {};
  for (const g of PUSH_GROUPS) last[g.id] = g.key(m, extra);
  last.snapAutoplay = undefined;
  last.uiBlob = "";
  return last;
}

/**
 * When the page becomes ready without having heard from the engine, nothing is
 * known about the engine's values, so only the user's own edits may go out:
 * the two values that would otherwise be sent unconditionally count as sent.
 */
export function settleLastSentWithoutEngine(last, defaults) {
  if (last.snapAutoplay === undefined) last.snapAutoplay = !!defaults.snapAutoplay;
  if (last.uiBlob === "") last.uiBlob = encodeUiBlob(defaults.snapSlots);
}

/** Send every group whose value differs from the last sent; returns how many groups went out. */
export function pushChanges(m, last, E, extra = {}) {
  let n = 0;
  for (const g of PUSH_GROUPS) {
    const k = g.key(m, extra);
    if (k === last[g.id]) continue;
    last[g.id] = k;
    g.send(m, E, extra);
    n += 1;
  }
  return n;
}

/**
 * Reads a state document into page state.
 * Returns { patch, synced, syncedBlob, ready }: `patch` holds the new page values,
 * `synced` the last-sent values that the engine already holds (for an engine
 * document the caller records them so nothing is echoed), `syncedBlob` the
 * preview text the engine holds.
 *
 * An engine document holds what the engine's setters stored and is taken as written. A saved
 * preset (`extra.preset`) is outside input: every value is read into the range of the setter
 * that will receive it, and one that cannot be read (wrong type, a name too long) keeps the
 * page's current value, cell by cell.
 */
export function applyDocument(doc, m, extra = {}) {
  if (!doc || typeof doc !== "object" || !Array.isArray(doc.slots)) {
    return { patch: {}, synced: {}, syncedBlob: undefined, ready: true };
  }
  const preset = !!extra.preset;
  // A number for range r: a preset's is read into the range (else `keep`); an engine
  // document's goes through `engine`, the conversion its own key takes.
  const num = (r, v, keep, engine) => (preset ? readIn(r, v, keep) : engine(v));
  const p = {};
  const syncedIds = [];

  const slots = doc.slots;
  const paramsRaw = m.paramsRaw.map((x) => ({ ...x }));
  const modes = m.clusterModeIdx.slice();
  const speeds = m.speeds.slice();
  const chords = m.chordSlots.slice();
  for (let i = 0; i < Math.min(4, slots.length); i++) {
    const e = slots[i] && typeof slots[i] === "object" ? slots[i] : {};
    for (const k of PARAM_KEYS) {
      paramsRaw[i][k] = num(RANGES[k], e[k], paramsRaw[i][k], (v) => (isNum(v) ? v : DEFAULT_PARAMS[k]));
    }
    const mode = MODE_NAMES.indexOf(e.mode);
    modes[i] = mode < 0 && preset ? modes[i] : Math.max(0, mode);
    speeds[i] = num(RANGES.speedIdx, e.speedIdx, speeds[i], (v) => (isNum(v) ? v : 3));
    const chord = preset ? readName(e.deg, null) !== null && readName(e.inv, null) !== null : true;
    if (chord) {
      const deg = typeof e.deg === "string" && e.deg !== "" ? e.deg : "I";
      const inv = typeof e.inv === "string" && e.inv !== "" ? e.inv : NO_CHORD;
      // The "—" degree is what an empty slot sends, so it reads back as empty.
      chords[i] = deg === NO_CHORD ? null : composeChordToken(deg, inv);
    }
  }
  p.paramsRaw = paramsRaw;
  p.clusterModeIdx = modes;
  p.speeds = speeds;
  // While the chord sequencer plays, the engine's four chords all equal the playing one; such a
  // document carries no chords of the user's, so the page keeps its own slots.
  p.chordSlots = sequencerEcho(slots, m, extra.seqOverrideChord) ? m.chordSlots : chords;
  syncedIds.push("paramsRaw", "clusterModeIdx", "speeds", "chords");

  const text = (v, keep) => (preset ? readName(v, keep) : typeof v === "string" ? v : keep);
  const scale = text(doc.scale, undefined);
  if (scale !== undefined) { p.scale = scale; syncedIds.push("scale"); }
  const key = text(doc.key, undefined);
  if (key !== undefined) { p.musicKey = key; syncedIds.push("musicKey"); }
  const asIs = (v) => (isNum(v) ? v : undefined);
  const divMult = num(RANGES.divMult, doc.divMult, undefined, asIs);
  if (divMult !== undefined) { p.divMult = divMult; syncedIds.push("divMult"); }
  if (has(doc, "locked")) { p.locked = isSet(doc.locked); syncedIds.push("locked"); }
  const midiOut = num(RANGES.midiOutMode, doc.midiOutMode, undefined, asIs);
  if (midiOut !== undefined) { p.midiOutMode = midiOutFromDoc(midiOut); syncedIds.push("midiOutMode"); }

  // A 4 x 8 table: each cell converted, or in a preset kept as it is when it cannot be read.
  const table = (arr, cur, engine, read) => from32idx((c, s) => {
    const v = arr[c * 8 + s];
    return preset ? read(v, cur[c][s]) : engine(v);
  });
  const flag = (v, keep) => (typeof v === "number" && Number.isFinite(v) ? inRange(RANGES.flag, v !== 0 ? 1 : 0) : keep);
  if (Array.isArray(doc.manualOverrides)) { p.manualOverrides = table(doc.manualOverrides, m.manualOverrides, int, flag); syncedIds.push("manualOverrides"); }
  if (Array.isArray(doc.restSteps)) { p.restSteps = table(doc.restSteps, m.restSteps, int, flag); syncedIds.push("restSteps"); }
  const fixed = (v) => {
    const n = Number(v);
    return Number.isFinite(n) && n >= 0 ? n : null;
  };
  // The setter's rule: a negative value is none, one above 1 is 1.
  const readFixed = (v, keep) => (typeof v === "number" && v < 0 ? null : readIn(RANGES.fixed, v, keep));
  if (Array.isArray(doc.detPitch)) { p.detRaws = table(doc.detPitch, m.detRaws, fixed, readFixed); syncedIds.push("detRaws"); }
  if (Array.isArray(doc.detGate)) { p.detGates = table(doc.detGate, m.detGates, fixed, readFixed); syncedIds.push("detGates"); }

  const synced = {};
  const maskKeys = ["maskPulses", "maskLength", "maskRotate"];
  if (maskKeys.some((k) => isNum(doc[k]))) {
    if (preset) {
      const [mp, ml, mr] = maskKeys.map((k) => readIn({ min: -Infinity, max: Infinity }, doc[k], m[k]));
      const kept = playedMask(mp, ml, mr);
      Object.assign(p, { maskPulses: kept.pulses, maskLength: kept.length, maskRotate: kept.rotate });
    } else {
      for (const k of maskKeys) if (isNum(doc[k])) p[k] = doc[k];
    }
    synced.stepMask = maskText(isNum(doc.maskPulses) ? doc.maskPulses : 0,
      isNum(doc.maskLength) ? doc.maskLength : 8, isNum(doc.maskRotate) ? doc.maskRotate : 2);
  }
  const seqOffset = num(RANGES.seqOffset, doc.seqOffset, undefined, asIs);
  if (seqOffset !== undefined) { p.seqOffset = seqOffset; syncedIds.push("seqOffset"); }
  const noteLen = num(RANGES.globalNoteLen, doc.globalNoteLen, undefined, asIs);
  if (noteLen !== undefined) { p.globalNoteLen = noteLen; syncedIds.push("globalNoteLen"); }
  const sqzHi = num(RANGES.pitchSqz, doc.pitchSqzHi, undefined, asIs);
  if (sqzHi !== undefined) { p.sqzHigh = Math.round(sqzHi * 100); syncedIds.push("sqzHigh"); }
  const sqzLo = num(RANGES.pitchSqz, doc.pitchSqzLo, undefined, asIs);
  if (sqzLo !== undefined) { p.sqzLow = Math.round(sqzLo * 100); syncedIds.push("sqzLow"); }

  if (Array.isArray(doc.holdCount) && Array.isArray(doc.holdMuted)) {
    p.stepHolds = from32idx((c, s) => {
      const i = c * 8 + s;
      const cur = m.stepHolds[c][s] || { count: 1, muted: 0 };
      if (preset) return { count: readIn(RANGES.stepCount, doc.holdCount[i], cur.count), muted: flag(doc.holdMuted[i], cur.muted) };
      return { count: inRange(RANGES.stepCount, int(doc.holdCount[i]) || 1), muted: isSet(doc.holdMuted[i]) ? 1 : 0 };
    });
    syncedIds.push("stepHolds");
  }
  if (Array.isArray(doc.ratchetCount) && Array.isArray(doc.ratchetShape) && Array.isArray(doc.ratchetDecay)) {
    const r = {};
    each32((c, s) => {
      const i = c * 8 + s;
      const key = ratchetKey(c, s);
      const count = doc.ratchetCount[i];
      if (preset && !isNum(count)) {
        if (m.ratchets[key]) r[key] = m.ratchets[key];
        return;
      }
      const n = int(count) || 1;
      if (n <= 1) return;
      const shape = doc.ratchetShape[i];
      const decay = doc.ratchetDecay[i];
      r[key] = {
        count: inRange(RANGES.stepCount, n),
        timing: inRange(RANGES.unit, isNum(shape) ? shape : 0.5),
        decay: clamp(Math.round(isNum(decay) ? inRange(RANGES.unit, decay) * 100 : 0), 0, 100),
      };
    });
    p.ratchets = r;
    syncedIds.push("ratchets");
  }
  if (has(doc, "linkedMode")) { p.linkedMode = isSet(doc.linkedMode); syncedIds.push("linkedMode"); }
  if (Array.isArray(doc.pairOps)) {
    p.pairOps = [0, 1, 2].map((i) => (preset && !isNum(doc.pairOps[i]) ? m.pairOps[i] : PAIR_OPS[inRange(RANGES.pairOp, int(doc.pairOps[i]))]));
    syncedIds.push("pairOps");
  }
  if (isNum(doc.seqLength)) { p.seqLength = inRange(RANGES.seqLength, int(doc.seqLength)); syncedIds.push("seqLength"); }
  if (Array.isArray(doc.slotStart) && Array.isArray(doc.slotEnd)) {
    const ix = (v, keep, missing) => (preset ? readIn(RANGES.stepIndex, v, keep) : v == null ? missing : inRange(RANGES.stepIndex, int(v)));
    p.slotStart = [0, 1, 2, 3].map((i) => ix(doc.slotStart[i], m.slotStart[i], 0));
    p.slotEnd = [0, 1, 2, 3].map((i) => ix(doc.slotEnd[i], m.slotEnd[i], 7));
    syncedIds.push("slotRange");
  }

  const blobSlots = isSet(doc.uiBlob) ? parseUiBlob(doc.uiBlob) : null;
  if (Array.isArray(doc.snapHas)) {
    p.snapSlots = [0, 1, 2, 3].map((i) => {
      if (!isSet(doc.snapHas[i])) return null;
      if (m.snapSlots[i]) return m.snapSlots[i];
      if (blobSlots && isSet(blobSlots[i])) return blobSlots[i];
      return blankPreview();
    });
  }
  if (Array.isArray(doc.snapActive)) {
    const a = doc.snapActive.slice(0, 4).findIndex(isSet);
    if (a >= 0) p.snapActive = a;
  }
  if (Array.isArray(doc.snapVelPulses) && doc.snapVelPulses.length > 0) {
    const first = (k) => (Array.isArray(doc[k]) ? doc[k][0] : undefined);
    // A preset's value that cannot be read keeps the page's; the engine's take the document's rules.
    const vel = (k, keep, engine) => (preset && !isNum(first(k)) ? keep : engine(first(k)));
    p.velPulses = vel("snapVelPulses", m.velPulses, (v) => inRange(RANGES.snapVelPulses, int(v)));
    p.velLength = vel("snapVelLength", m.velLength, (v) => inRange(RANGES.snapVelLength, int(v) || 8));
    p.velRotate = vel("snapVelRotate", m.velRotate, (v) => inRange(RANGES.snapVelRotate, int(v)));
    p.velAmount = vel("snapVelAmount", m.velAmount, velKnobFromAmount);
    syncedIds.push("velMask");
  }
  const perSnapshot = (arr, cur, engine) => [0, 1, 2, 3].map((i) => (preset && !isNum(arr[i]) ? cur[i] : engine(arr[i])));
  if (Array.isArray(doc.snapRepeats)) {
    p.snapRepeats = perSnapshot(doc.snapRepeats, m.snapRepeats, (v) => inRange(RANGES.snapRepeats, int(v) || 4));
    syncedIds.push("snapRepeats");
  }
  if (Array.isArray(doc.snapOffset)) {
    p.snapOffset = perSnapshot(doc.snapOffset, m.snapOffset, (v) => inRange(RANGES.snapOffset, int(v)));
    syncedIds.push("snapOffset");
  }
  if (has(doc, "snapAutoplay")) { p.snapAutoplay = isSet(doc.snapAutoplay); syncedIds.push("snapAutoplay"); }

  const next = { ...m, ...p };
  for (const id of syncedIds) synced[id] = GROUP_BY_ID[id].key(next, extra);

  // What the engine holds as previews: its own text, normalised; previews the page
  // keeps beyond that still differ and go out.
  const held = [0, 1, 2, 3].map((i) => (blobSlots && Array.isArray(blobSlots[i]) ? blobSlots[i] : null));
  return { patch: p, synced, syncedBlob: encodeUiBlob(held), ready: true };
}

// A document sent just before the sequencer moved on carries the chord it left, so any of the
// slots' own chords counts as well as the playing one.
function sequencerEcho(slots, m, playing) {
  if (!playing || slots.length < 4) return false;
  const sent = (e) => (e && typeof e === "object" && typeof e.deg === "string"
    ? e.deg + "|" + (typeof e.inv === "string" && e.inv !== "" ? e.inv : NO_CHORD) : null);
  const first = sent(slots[0]);
  if (first === null || !slots.slice(1, 4).every((e) => sent(e) === first)) return false;
  return [playing, ...m.chordSlots].some((t) => {
    if (t == null || t === "") return false;
    const p = parseChordToken(t, m.musicKey);
    return p.deg + "|" + p.inv === first;
  });
}

// Documents that a preset load dispatches: applied without touching the last-sent values.
const presetDocuments = new WeakSet();
export function markPresetDocument(doc) {
  if (doc && typeof doc === "object") presetDocuments.add(doc);
  return doc;
}
export const isPresetDocument = (doc) => !!doc && typeof doc === "object" && presetDocuments.has(doc);
