// Copy and paste of one cluster's pattern settings. The copy is taken whole at copy time, so
// later edits of the source do not reach it; rate and global values are not part of it.
import { ratchetKey } from "./stateModel.js";

const row8 = (rows, c) => rows[c].slice();

/** The clipboard record of cluster c from the mirror m and the page state ui. */
export function copyClusterRecord(m, ui, c) {
  const ratchets = {};
  for (let s = 0; s < 8; s++) {
    const r = m.ratchets[ratchetKey(c, s)];
    if (r) ratchets[s] = { count: r.count, timing: r.timing, decay: r.decay };
  }
  return {
    modeIdx: m.clusterModeIdx[c],
    params: { ...m.paramsRaw[c] },
    chord: m.chordSlots[c] == null ? null : m.chordSlots[c],
    inv: (ui.slotInversions && ui.slotInversions[c]) || 0,
    detRaws: row8(m.detRaws, c),
    detGates: row8(m.detGates, c),
    restSteps: row8(m.restSteps, c),
    manualOv: row8(m.manualOverrides, c),
    slotStart: Math.trunc(m.slotStart[c]) || 0,
    slotEnd: Math.trunc(m.slotEnd[c]) || 0,
    triplet: (ui.tripletBits && ui.tripletBits[c] ? ui.tripletBits[c] : [0, 0]).slice(),
    stepHolds: m.stepHolds[c].map((h) => ({ count: h.count, muted: h.muted })),
    ratchets,
  };
}

const put = (rows, i, row) => rows.map((r, c) => (c === i ? row.slice() : r));

/**
 * What pasting clip into cluster i changes: { mirror, page } patches for the two state groups.
 * A clipboard without a chord leaves the target's chord and inversion alone.
 */
export function pasteClusterPatch(m, ui, clip, i) {
  const mirror = {
    clusterModeIdx: m.clusterModeIdx.map((v, c) => (c === i ? clip.modeIdx : v)),
    paramsRaw: m.paramsRaw.map((p, c) => (c === i ? { ...clip.params } : p)),
    detRaws: put(m.detRaws, i, clip.detRaws),
    detGates: put(m.detGates, i, clip.detGates),
    restSteps: put(m.restSteps, i, clip.restSteps),
    manualOverrides: put(m.manualOverrides, i, clip.manualOv),
    slotStart: m.slotStart.map((v, c) => (c === i ? clip.slotStart : v)),
    slotEnd: m.slotEnd.map((v, c) => (c === i ? clip.slotEnd : v)),
    stepHolds: m.stepHolds.map((row, c) => (c === i ? clip.stepHolds.map((h) => ({ ...h })) : row)),
  };
  const ratchets = {};
  for (const [k, v] of Object.entries(m.ratchets)) if (!k.startsWith(i + "-")) ratchets[k] = v;
  for (const [s, v] of Object.entries(clip.ratchets)) ratchets[ratchetKey(i, Number(s))] = { ...v };
  mirror.ratchets = ratchets;
  const page = {
    tripletBits: (ui.tripletBits || [[0, 0], [0, 0], [0, 0], [0, 0]]).map((b, c) => (c === i ? clip.triplet.slice() : b)),
  };
  if (clip.chord !== null) {
    mirror.chordSlots = m.chordSlots.map((t, c) => (c === i ? clip.chord : t));
    page.slotInversions = ui.slotInversions.map((v, c) => (c === i ? clip.inv : v));
  }
  return { mirror, page };
}
