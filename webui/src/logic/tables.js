// Musical and control tables shared by the page components.

export const SCALES_CENTS = {
  "CHROMATIC": [0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100],
  "MAJOR": [0, 200, 400, 500, 700, 900, 1100],
  "NAT MINOR": [0, 200, 300, 500, 700, 800, 1000],
  "HARMONIC MIN": [0, 200, 300, 500, 700, 800, 1100],
  "MELODIC MIN": [0, 200, 300, 500, 700, 900, 1100],
  "DORIAN": [0, 200, 300, 500, 700, 900, 1000],
  "PHRYGIAN": [0, 100, 300, 500, 700, 800, 1000],
  "LYDIAN": [0, 200, 400, 600, 700, 900, 1100],
  "MIXOLYDIAN": [0, 200, 400, 500, 700, 900, 1000],
  "LOCRIAN": [0, 100, 300, 500, 600, 800, 1000],
  "WHOLE TONE": [0, 200, 400, 600, 800, 1000],
  "DIMINISHED": [0, 200, 300, 500, 600, 800, 900, 1100],
  "MAJ PENT": [0, 200, 400, 700, 900],
  "MIN PENT": [0, 300, 500, 700, 1000],
  "BLUES": [0, 300, 500, 600, 700, 1000],
  "HUNGARIAN MIN": [0, 200, 300, 600, 700, 800, 1100],
  "DBL HARMONIC": [0, 100, 400, 500, 700, 800, 1100],
  "ENIGMATIC": [0, 100, 400, 600, 800, 1000, 1100],
  "PHRY DOM": [0, 100, 400, 500, 700, 800, 1000],
  "ALTERED": [0, 100, 300, 400, 600, 800, 1000],
  "TRITONE": [0, 100, 400, 600, 700, 1000],
  "AUGMENTED": [0, 300, 400, 700, 800, 1100],
  "PROMETHEUS": [0, 200, 400, 600, 900, 1000],
  "IWATO": [0, 100, 500, 600, 1000],
  "HIRAJOSHI": [0, 200, 300, 700, 800],
  "MESSIAEN 3": [0, 200, 300, 400, 600, 700, 800, 1000, 1100],
  "MESSIAEN 4": [0, 100, 200, 500, 600, 700, 800, 1100],
  "PERSIAN": [0, 100, 400, 500, 600, 800, 1100],
  "NEAPOL MIN": [0, 100, 300, 500, 700, 800, 1100],
  "LYDIAN b7": [0, 200, 400, 600, 700, 900, 1000],
  "ULTRALOCRIAN": [0, 100, 300, 400, 600, 800, 900],
  "NTRL PHRY": [0, 90, 350, 498, 700, 820, 1000],
  "DARK MIN 17": [0, 212, 424, 494, 706, 918, 988],
  "DYSTOPIAN MIN": [0, 50, 300, 350, 550, 700, 850, 1000],
  "NTRL 3RD INDST": [0, 180, 350, 520, 700, 870, 1040],
  "DISTORT PHRY": [0, 80, 300, 480, 700, 780, 1020],
  "TRITONE DISS": [0, 140, 310, 600, 760, 930, 1110],
  "BOHLEN-PIERCE": [0, 146, 438, 585, 877],
  "NTRL LOCRIAN": [0, 120, 350, 470, 690, 810, 1040],
  "INDST CLUSTER": [0, 70, 200, 340, 520, 700, 830, 980],
  "DARK NTRL PENT": [0, 180, 350, 700, 870],
  "CARLOS ALPHA": [0, 78, 156, 234, 312, 390, 468, 546],
  "WOLF PYTHAG": [0, 114, 204, 294, 384, 498, 612, 702, 816, 906, 996, 1110],
  "11-LIM OTONAL": [0, 150, 347, 551, 702, 840, 969],
  "PELOG 7": [0, 120, 270, 540, 670, 790, 1040],
  "SUBHARMONIC 7": [0, 231, 267, 386, 583, 702, 933],
  "22-EDO SUPERPYTH": [0, 164, 382, 491, 709, 873, 982],
};

// Brightest to darkest, the order of the scale slider.
export const SCALE_BRIGHTNESS = [
  "LYDIAN", "MAJOR", "MIXOLYDIAN", "MELODIC MIN", "DORIAN", "NAT MINOR", "HARMONIC MIN", "PHRYGIAN",
  "LOCRIAN", "CHROMATIC", "WHOLE TONE", "DIMINISHED", "AUGMENTED", "MAJ PENT", "MIN PENT", "BLUES",
  "HUNGARIAN MIN", "DBL HARMONIC", "ENIGMATIC", "PHRY DOM", "ALTERED", "TRITONE", "PROMETHEUS", "IWATO",
  "HIRAJOSHI", "MESSIAEN 3", "MESSIAEN 4", "PERSIAN", "NEAPOL MIN", "LYDIAN b7", "ULTRALOCRIAN",
  "NTRL PHRY", "DARK MIN 17", "DYSTOPIAN MIN", "NTRL 3RD INDST", "DISTORT PHRY", "TRITONE DISS",
  "BOHLEN-PIERCE", "NTRL LOCRIAN", "INDST CLUSTER", "DARK NTRL PENT", "CARLOS ALPHA", "WOLF PYTHAG",
  "11-LIM OTONAL", "PELOG 7", "SUBHARMONIC 7", "22-EDO SUPERPYTH",
];

const CHROMA = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11];
const NTRL_MINOR_PCS = [0, 1, 3, 5, 7, 8, 10];
const DOM7_PCS = [0, 2, 4, 5, 7, 9, 10];

// Nearest twelve-tone set of each scale, for the harmony wheel; null where a tuning has none.
export const SCALE_PCS = {
  "LYDIAN": [0, 2, 4, 6, 7, 9, 11],
  "MAJOR": [0, 2, 4, 5, 7, 9, 11],
  "MIXOLYDIAN": [0, 2, 4, 5, 7, 9, 10],
  "MELODIC MIN": [0, 2, 3, 5, 7, 9, 11],
  "DORIAN": [0, 2, 3, 5, 7, 9, 10],
  "NAT MINOR": [0, 2, 3, 5, 7, 8, 10],
  "HARMONIC MIN": [0, 2, 3, 5, 7, 8, 11],
  "PHRYGIAN": [0, 1, 3, 5, 7, 8, 10],
  "LOCRIAN": [0, 1, 3, 5, 6, 8, 10],
  "CHROMATIC": CHROMA,
  "WHOLE TONE": [0, 2, 4, 6, 8, 10],
  "DIMINISHED": [0, 2, 3, 5, 6, 8, 9, 11],
  "AUGMENTED": [0, 3, 4, 7, 8, 11],
  "MAJ PENT": [0, 2, 4, 7, 9],
  "MIN PENT": [0, 3, 5, 7, 10],
  "BLUES": [0, 3, 5, 6, 7, 10],
  "HUNGARIAN MIN": [0, 2, 3, 6, 7, 8, 11],
  "DBL HARMONIC": [0, 1, 4, 5, 7, 8, 11],
  "ENIGMATIC": [0, 1, 4, 6, 8, 10, 11],
  "PHRY DOM": [0, 1, 4, 5, 7, 8, 10],
  "ALTERED": [0, 1, 3, 4, 6, 8, 10],
  "TRITONE": [0, 1, 4, 6, 7, 10],
  "PROMETHEUS": [0, 2, 4, 6, 9, 10],
  "IWATO": [0, 1, 5, 6, 10],
  "HIRAJOSHI": [0, 2, 3, 7, 8],
  "MESSIAEN 3": [0, 2, 3, 4, 6, 7, 8, 10, 11],
  "MESSIAEN 4": [0, 1, 2, 5, 6, 7, 8, 11],
  "PERSIAN": [0, 1, 4, 5, 6, 8, 11],
  "NEAPOL MIN": [0, 1, 3, 5, 7, 8, 11],
  "LYDIAN b7": [0, 2, 4, 6, 7, 9, 10],
  "ULTRALOCRIAN": [0, 1, 3, 4, 6, 8, 9],
  "NTRL PHRY": NTRL_MINOR_PCS,
  "DARK MIN 17": DOM7_PCS,
  "DYSTOPIAN MIN": NTRL_MINOR_PCS,
  "NTRL 3RD INDST": DOM7_PCS,
  "DISTORT PHRY": NTRL_MINOR_PCS,
  "TRITONE DISS": [0, 1, 3, 6, 8, 9, 11],
  "BOHLEN-PIERCE": null,
  "NTRL LOCRIAN": NTRL_MINOR_PCS,
  "INDST CLUSTER": [0, 1, 2, 3, 5, 7, 8, 10],
  "DARK NTRL PENT": [0, 2, 4, 7, 9],
  "CARLOS ALPHA": null,
  "WOLF PYTHAG": CHROMA,
  "11-LIM OTONAL": [0, 2, 4, 6, 7, 8, 10],
  "PELOG 7": NTRL_MINOR_PCS,
  "SUBHARMONIC 7": [0, 2, 3, 4, 6, 7, 9],
  "22-EDO SUPERPYTH": DOM7_PCS,
};

export const NOTES_CHROMATIC = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"];
export const ROOT_LIST = NOTES_CHROMATIC;
export const NOTE_TO_SEMI = Object.fromEntries(NOTES_CHROMATIC.map((n, i) => [n, i]));

export const NO_CHORD = "\u2014"; // em dash: no octave shift, or an empty chord slot

export const DEG_LIST = ["I", "ii", "iii", "IV", "V", "vi", "vii\u00b0", "i", "II", "III", "iv", "v", "VI", "VII"];
export const DEG_TO_IDX = {
  "I": 0, "i": 0, "II": 1, "ii": 1, "III": 2, "iii": 2, "IV": 3, "iv": 3,
  "V": 4, "v": 4, "VI": 5, "vi": 5, "VII": 6, "vii\u00b0": 6,
};
export const INV_LIST = [NO_CHORD, "+1", "+2", "+3", "-1", "-2", "-3"];
export const INV_TO_OCT = { [NO_CHORD]: 0, "+1": 1, "+2": 2, "+3": 3, "-1": -1, "-2": -2, "-3": -3 };
export const INV_NUMBER_TO_LABEL = { "-3": "-3", "-2": "-2", "-1": "-1", "0": NO_CHORD, "1": "+1", "2": "+2", "3": "+3" };

// Token suffix <-> octave-shift label.
const SUFFIX_TO_INV = { "3": "+1", "5": "+2", "7": "+3", "-3": "-1", "-5": "-2", "-7": "-3" };
const INV_TO_SUFFIX = { "+1": "/3", "+2": "/5", "+3": "/7", "-1": "/-3", "-2": "/-5", "-3": "/-7" };
const DEG_SEMITONES = {
  "I": 0, "i": 0, "ii": 2, "II": 2, "iii": 4, "III": 4, "IV": 5, "iv": 5,
  "V": 7, "v": 7, "vi": 9, "VI": 9, "vii\u00b0": 11, "VII": 11,
};

// Own keys only, so a token such as "constructor" finds nothing.
export function lookup(table, key) {
  return Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;
}

export function parseChordToken(token, key = "C") {
  if (token == null || token === "") return { deg: NO_CHORD, inv: NO_CHORD, root: NO_CHORD };
  const t = String(token);
  const slash = t.indexOf("/");
  const base = slash < 0 ? t : t.slice(0, slash);
  const suffix = slash < 0 ? null : t.slice(slash + 1);
  const inv = (suffix !== null && lookup(SUFFIX_TO_INV, suffix)) || NO_CHORD;
  let semis = lookup(DEG_SEMITONES, base);
  if (semis === undefined) semis = lookup(DEG_SEMITONES, base.replace(/[\u00b07]/g, "") || base);
  if (semis === undefined) semis = 0;
  const k = ROOT_LIST.indexOf(key);
  const root = k >= 0 ? ROOT_LIST[(k + semis) % 12] : "C";
  return { deg: base, inv, root };
}

export function composeChordToken(deg, inv) {
  const suffix = lookup(INV_TO_SUFFIX, inv) || "";
  return String(deg) + suffix;
}

export const MODE_NAMES = ["EUCLID", "TURING", "NIBBLER", "GRIDS"];

export const PATT_NAMES = [
  "SPARSE", "KICK", "BACKBT", "TRES", "CLAV32", "CLAV23", "4-FLR", "OFFBT",
  "SYNCO", "FUNK", "BOSSA", "SAMBA", "PUNK", "BREAK", "ROLL", "DENSE",
];

// Page rounding: halves go toward positive infinity.
const rnd = (v) => Math.floor(v + 0.5);
export const fmt8 = (v) => rnd(v * 8) + "/8";
export const fmtPct = (v) => rnd(v * 100) + "%";
export const fmtPctSigned = (v) => (v >= 0 ? "+" : "") + rnd(v * 100) + "%";
export const fmtN = (max) => (v) => String(rnd(v * max));

const row = (label, key, bipolar, notches, fmt) => ({ label, key, bipolar, notches, fmt });

export const MODE_CYCLE = [
  {
    mode: "EUCLID", color: "#f7b8d4", rows: [
      row("DENSITY", "density", false, 8, fmt8),
      row("PULSES", "spread", false, 8, fmt8),
      row("ROTATE", "bias", true, 14, (v) => rnd((v + 1) / 2 * 7) + "/7"),
      row("PITCH", "loop", false, 4, fmtPct),
    ],
  },
  {
    mode: "TURING", color: "#e3c860", rows: [
      row("DENSITY", "density", false, 8, fmt8),
      row("SPREAD", "spread", false, 4, fmtPct),
      row("BIAS", "bias", true, 8, fmtPctSigned),
      row("LOOP", "loop", false, 3, fmtN(3)),
    ],
  },
  {
    mode: "NIBBLER", color: "#a8c4dc", rows: [
      row("WORD", "density", false, 15, fmtN(15)),
      row("SHIFT", "spread", false, 3, fmtN(3)),
      row("PHASE", "bias", true, 16, (v) => String(rnd((v + 1) / 2 * 8))),
      row("THIN", "loop", false, 3, fmtN(3)),
    ],
  },
  {
    mode: "GRIDS", color: "#a8f5c5", rows: [
      row("DENSITY", "density", false, 8, fmt8),
      row("ROTATE", "spread", false, 7, fmtN(7)),
      row("ACCENT", "bias", true, 8, fmtPctSigned),
      row("PATT", "loop", false, 16, (v) => PATT_NAMES[Math.min(15, Math.floor(v * 16))]),
    ],
  },
];

const RATE_LABELS = ["\u00f74", "\u00f73", "\u00f72", "1\u00d7", "2\u00d7", "3\u00d7", "4\u00d7"];
const RATE_VALUES = [0.25, 0.3333, 0.5, 1.0, 2.0, 3.0, 4.0];
export const SPEED_LABELS = RATE_LABELS;
export const DIVMULT_LIST = RATE_LABELS;
export const SPEED_VALUES = RATE_VALUES;
export const DIVMULT_VALUES = RATE_VALUES;

export const SEQ_OFFSET_MIN = -16;
export const SEQ_OFFSET_MAX = 16;

export const GRID_LIST = ["32nd", "16th", "8th", "4th", "16T", "8T", "16D", "8D"];

export const MIDI_OUT_OPTIONS = ["AUTO", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, "OFF"];

const prog = (label, chords) => ({ label, slots: chords.map(([deg, inv]) => ({ deg, inv })) });
export const CHORD_PROGRESSIONS = [
  prog("i-VI-III-VII", [["I", 0], ["VI", 0], ["III", 0], ["VII", 0]]),
  prog("i-VII-VI-VII", [["I", 0], ["VII", 0], ["VI", 0], ["VII", 0]]),
  prog("i-iv-VI-VII", [["I", 0], ["IV", 0], ["VI", 0], ["VII", 0]]),
  prog("i-v-iv-VII", [["I", 0], ["V", 0], ["IV", 0], ["VII", 0]]),
  prog("i-VI-VII-i", [["I", 0], ["VI", 0], ["VII", 0], ["I", 1]]),
  prog("i-III-VII-VI", [["I", 0], ["III", 0], ["VII", 0], ["VI", 0]]),
  prog("VI-VII-i-VII", [["VI", 0], ["VII", 0], ["I", 1], ["VII", 0]]),
  prog("I-V-vi-IV", [["I", 0], ["V", 0], ["VI", 0], ["IV", 0]]),
  prog("vi-IV-I-V", [["VI", 0], ["IV", 0], ["I", 1], ["V", 0]]),
  prog("I-vi-IV-V", [["I", 0], ["VI", 0], ["IV", 0], ["V", 0]]),
  prog("i-bII-v-i", [["I", 0], ["II", 0], ["V", 0], ["I", 1]]),
  prog("i-bIII-bII", [["I", 0], ["III", 0], ["II", 0], ["I", 1]]),
  prog("tritone-i", [["I", 0], ["IV", 0], ["I", 1], ["IV", -1]]),
  prog("i-bV-descent", [["I", 0], ["V", 0], ["IV", 0], ["III", 0]]),
  prog("cluster-walk", [["I", 0], ["II", 0], ["III", 0], ["IV", 0]]),
  prog("OTONAL +", [["I", 0], ["III", 0], ["V", 0], ["VII", 0]]),
  prog("UTONAL -", [["VII", 0], ["V", 0], ["III", 0], ["I", 0]]),
  prog("DRONE OCT", [["I", -1], ["I", 0], ["I", 1], ["I", 2]]),
  prog("PEDAL I-V", [["I", 0], ["V", 0], ["I", 1], ["V", 0]]),
  prog("QUINTAL", [["I", 0], ["V", 0], ["II", 1], ["VI", 1]]),
  prog("QUARTAL", [["I", 0], ["IV", 0], ["VII", 0], ["III", 1]]),
  prog("NEUTRAL", [["I", 0], ["II", 0], ["IV", 0], ["V", 0]]),
  prog("WIDE OPEN", [["I", -1], ["V", 0], ["III", 1], ["VII", 1]]),
];
export const PROG_LIST = CHORD_PROGRESSIONS.map((p) => p.label);

// The four chord tokens of a progression, or null when the label is unknown.
export function progressionTokens(label) {
  const p = CHORD_PROGRESSIONS.find((e) => e.label === label);
  if (!p) return null;
  return p.slots.map((s) => composeChordToken(s.deg, INV_NUMBER_TO_LABEL[String(s.inv)] || NO_CHORD));
}

export const PAIR_OPS = ["XOR", "AND", "OR", "SUB"];

export function applyBoolOp(a, b, op) {
  const x = a ? 1 : 0;
  const y = b ? 1 : 0;
  switch (op) {
    case "AND": return x & y;
    case "OR": return x | y;
    case "SUB": return x & (1 - y);
    default: return x ^ y;
  }
}

// Palette shared by all page components.
export const DTheme = {
  bg: "#16140f", panel: "#1d1a14", panelEdge: "#3a3327", ink: "#cfc6b0", inkDim: "#7a7361",
  accent: "#e89318", accentDim: "#a86a08", rail: "#2a261d",
  euclid: "#f7b8d4", nibbler: "#a8c4dc", turing: "#e3c860",
};
