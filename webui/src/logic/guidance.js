// Texts and placement rules of the page's guidance: hover cards, the guided tour, the workflow
// tour and the algorithm info card.
import { clamp } from "./ranges.js";

export const QUICKSTART_KEY = "corvane.quickstart.dismissed";
export const TOUR_KEY = "corvane.tour.dismissed";
export const HOVER_DWELL_MS = 180;
export const QUICKSTART_DELAY_MS = 320;

const PITCH = "#ffafcc";
const RHYTHM = "#b5ead7";
const BODY = "#cfc6b0";
const ORANGE = "#f5b316";
const GREEN = "#3aff8a";
const TEAL = "#5fb3ff";

const PITCH_IDS = ["sqz_notes", "scale", "key", "prog", "harmony"];
const RHYTHM_IDS = ["step_mask", "add_ratch", "hold_steps", "add_triplet", "link_pair", "div_mult", "seq_offset", "grid",
  "seq_len", "note_length", "algo_mods", "step_mods", "erase"];

export function categoryFor(id) {
  if (PITCH_IDS.includes(id)) return "pitch";
  if (RHYTHM_IDS.includes(id)) return "rhythm";
  return null;
}
export function colorForCategory(cat) {
  return cat === "pitch" ? PITCH : cat === "rhythm" ? RHYTHM : null;
}

const escapeRe = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** One line as fragments [{ text, color, strong }], the highlighted words in their colours. */
export function fragments(line, highlights = {}) {
  const keys = Object.keys(highlights).sort((a, b) => b.length - a.length);
  if (!keys.length) return [{ text: line, color: BODY, strong: false }];
  const re = new RegExp(`(?<![A-Za-z])(${keys.map(escapeRe).join("|")})(?![A-Za-z])`, "g");
  const out = [];
  let at = 0;
  for (const m of line.matchAll(re)) {
    if (m.index > at) out.push({ text: line.slice(at, m.index), color: BODY, strong: false });
    out.push({ text: m[0], color: highlights[m[0]], strong: true });
    at = m.index + m[0].length;
  }
  if (at < line.length) out.push({ text: line.slice(at), color: BODY, strong: false });
  return out;
}

const entry = (title, color, lines, highlights) => ({ title, color, lines: lines.map((l) => fragments(l, highlights)) });

export const INFO_TEXTS = {
  sqz_notes: entry("PITCH SQUEEZE", PITCH, [
    "Collapses notes toward the global tonic.",
    "SQUASH HI pulls upper notes down; SQUASH LO pulls lower notes up.",
    "At 100/100 every step lands on the same tonic.",
  ], { "SQUASH HI": ORANGE, "SQUASH LO": ORANGE }),
  step_mask: entry("STEP MASK", RHYTHM, [
    "Euclidean mute mask over the 8-step grid.",
    "PULSES / LENGTH / ROTATE \u2014 Bjorklund distribution.",
    "Masked steps silence both pads and their ratchet/triplet sub-hits.",
  ], { PULSES: ORANGE, LENGTH: ORANGE, ROTATE: ORANGE }),
  add_ratch: entry("ADD RATCHET", RHYTHM, [
    "Click a step to slice it into N retriggers (1..8).",
    "TIMING bunches them accel/decel; DECAY rolls velocity down per hit.",
  ], { "N retriggers": GREEN, TIMING: ORANGE, DECAY: ORANGE }),
  hold_steps: entry("HOLD STEPS", RHYTHM, [
    "Per-step time-stretch: one step holds for several step-times.",
    "COUNT = 2..8 \u2014 the playhead dwells N step-times.",
    "ACTIVE / MUTED \u2014 silence the held cell while keeping the stretch visible.",
  ], { COUNT: ORANGE, ACTIVE: GREEN, MUTED: TEAL }),
  add_triplet: entry("ADD TRIPLETS", RHYTHM, [
    "Mixed-mode grid: 8 main steps + 2 triplet dots per cluster.",
    "Click a dot to enable its sub-pulse.",
  ]),
  link_pair: entry("BOOLEANS", RHYTHM, [
    "Combine paired clusters via a boolean op.",
    "PAIR A = N\u2194E. PAIR B = S\u2194W. META combines the two pairs.",
    "Ops: XOR / AND / OR / SUB.",
  ], { "PAIR A": TEAL, "PAIR B": TEAL, META: "#b97cff", XOR: GREEN, AND: GREEN, OR: GREEN, SUB: GREEN }),
  snap_shot: entry("SNAPSHOT", ORANGE, [
    "Capture the locked buffer into 4 slots.",
    "PLAY the panel to auto-cycle through stored patterns.",
    "Each slot has REPEATS, OFFSET, and a VEL MASK.",
  ], { PLAY: GREEN }),
  dice: entry("RANDOMIZE", GREEN, [
    "Re-rolls all 4 clusters: algorithm + speed + density/spread/bias/loop.",
    "Lock the buffer first to keep a result you like.",
  ]),
  popup_info: entry("POPUP INFO", "#f5e116", [
    "Toggle hover tooltips on every labelled control.",
    "You\u2019re reading one right now.",
  ]),
  erase: entry("ERASE", RHYTHM, [
    "Tap or hold while playing to mute the current step.",
    "Sweep-erase: keep holding and the playhead carves rests as it moves.",
  ]),
  lock: entry("LOCK BUFFER", TEAL, [
    "Freezes the algorithm output so re-randomizes leave the pattern alone.",
    "Re-locking captures a fresh snapshot of whatever is on screen.",
  ]),
  hide_details: entry("DETERMINISTIC EDITING", ORANGE, [
    "Strips every algo decoration so the grid reads as a clean step sequencer.",
    "Drag \u2195 on a note circle = PITCH. Drag \u2194 on a pad = GATE.",
  ], { "\u2195": GREEN, PITCH: ORANGE, "\u2194": GREEN, GATE: ORANGE }),
  seq_len: entry("SEQ LENGTH", RHYTHM, [
    "Number of MAIN STEPS the playhead walks before wrapping (1..32).",
    "Steps past the cutoff render dim and play nothing.",
  ]),
  mode_tag: entry("ALGO MODE", GREEN, [
    "Click to cycle the cluster\u2019s algorithm:",
    "EUCLID / TURING / NIBBLER / GRIDS.",
  ], { EUCLID: GREEN, TURING: GREEN, NIBBLER: GREEN, GRIDS: GREEN }),
  harmony: entry("HARMONY PAGE", PITCH, [
    "Opens the Circle-of-Fifths wheel.",
    "Click a wedge to audition a chord on top of the running sequencer.",
  ]),
  div_mult: entry("DIV / MULT", RHYTHM, [
    "Global tempo divider / multiplier.",
    "\u00f74..4\u00d7 \u2014 scales every cluster\u2019s clock.",
  ]),
  seq_offset: entry("SEQ OFFSET", RHYTHM, [
    "Rotate the global chain by N steps.",
    "Useful for phasing patterns against the host clock.",
  ]),
  grid: entry("GRID", RHYTHM, [
    "Step resolution in beats.",
    "4th / 8th / 16th / 32nd, plus triplet (T) and dotted (D).",
  ]),
  scale: entry("SCALE", PITCH, [
    "Brightness slider \u2014 sun = bright, moon = dark.",
    "Includes microtonal scales (cents-accurate).",
  ]),
  key: entry("KEY", PITCH, [
    "Root note for the active scale (12 chromatic).",
    "All chord progressions transpose from this anchor.",
  ]),
  prog: entry("PROG", PITCH, [
    "4-slot chord progression cascading into the clusters.",
    "Microtonal presets land on consonant intervals of exotic scales.",
  ]),
  midi_ch: entry("MIDI OUT", GREEN, [
    "Choose where the engine sends notes.",
    "AUTO = channel 1 (default sequencer route). CH 1..16 = explicit channel for multi-timbral racks.",
    "OFF = no MIDI leaves the plug-in; the pattern keeps running silently.",
  ], { AUTO: GREEN, "CH 1..16": GREEN, OFF: "#ff7e7e" }),
  note_length: entry("NOTE LENGTH", RHYTHM, [
    "Global gate length (0..100%).",
    "Sets how long each note holds inside its step \u2014 short = staccato, long = legato.",
    "Per-step gates in DETERMINISTIC mode override this.",
  ]),
  algo_mods: entry("CLUSTER MODS", RHYTHM, [
    "Whole-cluster modifiers stacked above the section header.",
    "SQWZ NOTES = pitch squeeze \u00b7 STEP MASK = Euclidean mute mask \u00b7 BOOLEANS = pair-combine clusters \u00b7 ADD TRIPLETS = 8+2 hybrid grid.",
  ], { "SQWZ NOTES": PITCH, "STEP MASK": RHYTHM, BOOLEANS: RHYTHM, "ADD TRIPLETS": RHYTHM }),
  step_mods: entry("STEP MODS", RHYTHM, [
    "Per-step modifiers \u2014 open a tool, then click a step on the octagon.",
    "HOLD STEPS = stretch one step over 1..8 ticks \u00b7 ADD RATCH = slice a step into N retriggers.",
  ], { "HOLD STEPS": RHYTHM, "ADD RATCH": RHYTHM }),
};

/** Entry of an id, own keys only; null when there is none. */
export const infoFor = (id) => (Object.prototype.hasOwnProperty.call(INFO_TEXTS, id) ? INFO_TEXTS[id] : null);

/** Title and frame colour of an entry: its category's, else its own. */
export const infoColor = (id) => colorForCategory(categoryFor(id)) || (infoFor(id) ? infoFor(id).color : BODY);

const step = (anchor, title, body) => ({ anchor, title, body });

export const TOUR_STEPS = [
  step("popup_info", "WELCOME \u00b7 QUICK TOUR", "A short tour of CORVANE Quillon. Click NEXT to step through the workflow, or CLOSE to skip."),
  step("mode_tag", "1 \u00b7 CHOOSE AN ALGORITHM", "Each cluster octagon runs one of 4 algorithms. Click the mode tag to cycle EUCLID \u2192 TURING \u2192 NIBBLER \u2192 GRIDS."),
  step("scale", "2 \u00b7 PICK A SCALE", "Drag the brightness slider \u2014 sun (bright) \u2192 moon (dark). 47 scales total; the last 16 are true microtonal."),
  step("key", "3 \u00b7 SET THE KEY", "Root note all clusters resolve against. Chromatic A..G#."),
  step("prog", "4 \u00b7 CHORD PROGRESSION", "Each cluster sings one chord. The PROG preset assigns all 4 at once \u2014 try i-VI-III-VII for moody minor."),
  step("sqz_notes", "5 \u00b7 PITCH SQUEEZE", "Bipolar squeeze \u2014 HIGH pulls top notes down toward root, LOW pulls bottom notes up. Snaps to scale degrees."),
  step("step_mask", "6 \u00b7 STEP MASK", "Euclidean mute mask AND-overlaid on the algo output. Use it to thin out busy patterns at the bar level."),
  step("add_ratch", "7 \u00b7 RATCHETS", "Click a step in EDIT RATCH mode to add quick retriggers inside that step (count + timing + decay)."),
  step("hold_steps", "8 \u00b7 HOLD STEPS", "Stretch a step so the playhead stays on it for several ticks. Muted holds keep the dwell silent."),
  step("link_pair", "9 \u00b7 BOOLEANS", "Couple clusters across the diamond with boolean ops (XOR/AND/OR/SUB) \u2014 pair A + B + META op."),
  step("snap_shot", "10 \u00b7 SNAPSHOTS", "Capture the full state into 4 slots. Autoplay cycles between them; per-slot REPEATS sets the dwell."),
  step("lock", "11 \u00b7 LOCK", "Freezes the algo output so the rhythm stops mutating between bars. Unlock to morph it live."),
  step("popup_info", "12 \u00b7 YOU\u2019RE READY", "Click the ? button anytime for hover info on any control. Shift-click it to replay this tour."),
];

export const QUICKSTART_STEPS = [
  step("lock", "1 \u00b7 LOCK", "Freezes the algorithm output so re-rolls and live tweaks don\u2019t disturb the current pattern. Start here so the sound stays put while you explore \u2014 re-locking captures a fresh snapshot of whatever is on screen."),
  step("dice", "2 \u00b7 RANDOMIZE", "Rolls all 4 clusters at once: new algorithm + speed + density/spread/bias/loop. With LOCK off, the engine also keeps mutating between bars on its own \u2014 lock first to keep a result you like."),
  step("mode_tag", "3 \u00b7 ALGORITHM (per cluster)", "Click the tag above each cluster to cycle EUCLID \u2192 TURING \u2192 NIBBLER \u2192 GRIDS. Each algo has its own pitch + rhythm character; pick a different one per cluster for layered textures."),
  step("prog", "4 \u00b7 HARMONY (chord progression)", "4-slot chord progression \u2014 each cluster sings one chord. PROG presets assign all 4 at once (try i\u2013VI\u2013III\u2013VII for moody minor). On microtonal scales the progressions pick consonant degrees automatically."),
  step("algo_mods", "5 \u00b7 CLUSTER MODS", "Whole-cluster modifiers in the red rail: PITCH SQUEEZE collapses notes toward the tonic, STEP MASK Euclidean-mutes the grid, BOOLEANS pair-combine clusters (XOR/AND/OR/SUB), ADD TRIPLETS gives you 8+2 hybrid steps."),
  step("step_mods", "6 \u00b7 STEP MODS", "Per-step modifiers in the green rail. HOLD STEPS stretches time: the playhead dwells N ticks on one step. ADD RATCH = slice a step into N retriggers with timing curve + velocity decay."),
  step("div_mult", "7 \u00b7 GLOBAL CONTROLS", "DIV/MULT scales every cluster\u2019s clock; SEQ OFFSET phases the chain; GRID picks the step resolution; SCALE + KEY anchor the harmony; MIDI OUT routes notes to your synths; NOTE LENGTH sets the global gate."),
  step("harmony", "8 \u00b7 HARMONY PAGE", "The Circle-of-Fifths wheel. Click a wedge to audition a chord over the running sequencer \u2014 perfect for fishing out a chord change before committing it to PROG."),
];

const RIGHT_RAIL_HOVER = ["div_mult", "seq_offset", "grid", "scale", "key", "prog", "midi_ch"];
const RIGHT_RAIL_TOUR = [...RIGHT_RAIL_HOVER, "snap_shot"];
const GUTTER_WIDTH = { lock: 72, harmony: 72, snap_shot: 92 };
const FLIP_WIDTH = { dice: 72, erase: 72 };
export const RAIL_LEFT = 1001;

/** Hover card position (360 wide, counted 240 high) for an anchor point in design pixels. */
export function hoverCardPlacement(id, x, y) {
  const W = 360;
  let left;
  if (RIGHT_RAIL_HOVER.includes(id)) left = Math.max(20, Math.min(x - 14 - W, RAIL_LEFT - 14 - W));
  else if (Object.prototype.hasOwnProperty.call(GUTTER_WIDTH, id)) left = Math.max(20, x - GUTTER_WIDTH[id] - 14 - W);
  else {
    left = x + 14;
    if (left + W > 1260) {
      const w = Object.prototype.hasOwnProperty.call(FLIP_WIDTH, id) ? FLIP_WIDTH[id] : 0;
      left = Math.max(20, x - w - 14 - W);
    }
  }
  const top = Math.min(620 - 240, Math.max(20, y - 30));
  return { left, top };
}

/** Tour card position (420 wide, counted 220 high) beside an anchor box, or the fixed spot. */
export function tourCardPlacement(id, box) {
  const W = 420;
  if (!box) return { left: 460, top: 220 };
  let left = box.right + 18;
  if (RIGHT_RAIL_TOUR.includes(id)) left = Math.max(16, Math.min(box.left - W - 18, RAIL_LEFT - 16 - W));
  else if (left + W > 1264) left = Math.max(16, box.left - W - 18);
  const top = clamp(box.top - 12, 16, 624 - 220);
  return { left, top };
}

/** Label of a workflow highlight: "algo_mods" gives "ALGO MODS". */
export const workflowLabel = (id) => String(id).toUpperCase().replace(/_/g, " ");
export const workflowLabelSize = (box) => clamp(Math.floor(0.45 * Math.min(box.width, box.height)), 9, 14);

/** Reads the workflow dismissal; an exception counts as "do not start". */
export function quickstartShouldStart(getStorage) {
  try {
    const s = getStorage();
    if (!s) return true;
    return s.getItem(QUICKSTART_KEY) !== "1";
  } catch (e) {
    return false;
  }
}

export function storeDismissal(getStorage, key) {
  try {
    const s = getStorage();
    if (s) s.setItem(key, "1");
  } catch (e) { /* the tour still closes */ }
}

const row = (name, text) => ({ name, text });
const SPEED = row("SPEED", "cluster playback rate against the global clock.");
export const ALGO_INFO = {
  EUCLID: {
    subtitle: "Euclidean rhythm \u2014 evenly distributed pulses across a fixed cycle.",
    rows: [row("DENSITY", "how many of the 8 steps fire per cycle (1..8)."),
      row("PULSES", "Euclidean spread \u2014 spaces the active steps as evenly as possible."),
      row("ROTATE", "shifts the pattern N steps clockwise around the ring."),
      row("PITCH", "pitch range across active steps (low = tight, high = wide)."), SPEED],
  },
  TURING: {
    subtitle: "Turing-machine bit buffer \u2014 random walk that loops and mutates.",
    rows: [row("DENSITY", "probability each step fires (low = sparse, high = dense)."),
      row("SPREAD", "width of the pitch random walk around the current note."),
      row("BIAS", "skews the walk up (+) or down (-)."),
      row("LOOP", "length of the repeating bit pattern \u2014 lower = more repetition."), SPEED],
  },
  NIBBLER: {
    subtitle: "4-bit shift-register \u2014 a tiny CPU word drives the steps.",
    rows: [row("WORD", "pick which 4-bit word (0..15) defines the on/off pattern."),
      row("SHIFT", "rotates the word every cycle (0 = static, higher = morphs)."),
      row("PHASE", "where the read head starts inside the word."),
      row("THIN", "drops every Nth step \u2014 sparser, more skeletal output."), SPEED],
  },
  GRIDS: {
    subtitle: "Drum-machine pattern bank \u2014 16 named grooves you can shape.",
    rows: [row("DENSITY", "trims hits off the chosen pattern \u2014 lower = sparser."),
      row("ROTATE", "shifts the pattern N steps clockwise."),
      row("ACCENT", "weights on-beats (+) vs back-beats (-)."),
      row("PATT", "picks one of 16 named drum patterns."), SPEED],
  },
};
export const algoRowCategory = (name) => (["PITCH", "SPREAD", "BIAS"].includes(name) ? "pitch" : "rhythm");
