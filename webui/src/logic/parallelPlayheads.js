// Linked mode's per-cluster wall-clock walk: the slot list of each cluster and where a time
// falls in it. The hook that runs it frame by frame lives with the octagon.
import { buildClusterSubseq } from "./padRules.js";
import { baseStepMs } from "./tempo.js";
import { mod } from "./mod.js";
import { clamp } from "./ranges.js";

const IDLE = { step: -1, triplet: -1 };

/** Four rate factors: used only when all four are given, a non-positive one counting as 1. */
export function clusterRates(speeds) {
  if (!Array.isArray(speeds) || speeds.length !== 4) return [1, 1, 1, 1];
  return speeds.map((r) => (Number(r) > 0 ? Number(r) : 1));
}

/** Main steps per cluster: the sequence length, 1..8 (8 when absent). */
export const mainStepLimit = (length) => (length == null ? 8 : clamp(Math.round(Number(length)) || 0, 1, 8));

/** Hold count of a step: the record's count (or the entry itself when a number), 1..8. */
export function holdCountOf(holds, c, s) {
  const e = holds && holds[c] ? holds[c][s] : undefined;
  const n = typeof e === "number" ? e : e && typeof e === "object" ? Number(e.count) : NaN;
  return Number.isFinite(n) ? clamp(Math.trunc(n), 1, 8) : 1;
}

/**
 * One cluster's slots: { step, triplet, ms }. A held main step absorbs the entries after it
 * until it covers its hold, the list ends or one more main step would take the count past L.
 */
export function clusterSlots(cluster, o) {
  const rates = clusterRates(o.speeds);
  const L = mainStepLimit(o.length);
  const slotMs = (baseStepMs(o.bpm) / rates[cluster]) * (o.tripletsActive ? 0.8 : 1);
  const list = buildClusterSubseq(cluster, o.slotStart, o.slotEnd, !!o.tripletsActive);
  const slots = [];
  let count = 0;
  let i = 0;
  while (i < list.length && count < L) {
    const e = list[i++];
    if (e.triplet >= 0) {
      slots.push({ step: -1, triplet: e.triplet, ms: slotMs });
      continue;
    }
    const h = holdCountOf(o.holds, cluster, e.step);
    let covered = 1;
    let absorbed = 0;
    while (covered < h && i < list.length) {
      const next = list[i];
      if (next.triplet < 0) {
        if (count + covered + 1 > L) break;
        covered++;
      }
      absorbed++;
      i++;
    }
    slots.push({ step: e.step, triplet: -1, ms: (1 + absorbed) * slotMs });
    count += covered;
  }
  return slots;
}

export function allClusterSlots(o) {
  return [0, 1, 2, 3].map((c) => clusterSlots(c, o));
}

/** The slot a cluster is in t ms after the start: { step, triplet }. */
export function slotAt(slots, t) {
  if (!slots.length) return IDLE;
  const cycle = slots.reduce((a, s) => a + s.ms, 0) || 1;
  const pos = mod(t, cycle);
  let end = 0;
  for (const s of slots) {
    end += s.ms;
    if (end > pos) return { step: s.step, triplet: s.triplet };
  }
  const last = slots[slots.length - 1];
  return { step: last.step, triplet: last.triplet };
}

export const idleHeads = () => [IDLE, IDLE, IDLE, IDLE];

/** A text that changes whenever an input of the walk changes, so the timeline restarts. */
export function walkKey(o) {
  const holds = [0, 1, 2, 3].map((c) => Array.from({ length: 8 }, (_, s) => holdCountOf(o.holds, c, s)).join("")).join("|");
  return [
    o.playing ? 1 : 0, o.enabled ? 1 : 0, Number(o.bpm), clusterRates(o.speeds).join(","), o.tripletsActive ? 1 : 0,
    mainStepLimit(o.length), holds, (o.slotStart || []).join(","), (o.slotEnd || []).join(","),
  ].join(";");
}
