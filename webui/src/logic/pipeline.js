// From the clusters' computed steps to what the pads show: displayed gates,
// pitch values, gate lengths.
import { MODE_CYCLE, applyBoolOp } from "./tables.js";

const EMPTY_STEPS = () => ({ bits: [0, 0, 0, 0, 0, 0, 0, 0], raws: null });

export const pairIdxOf = [0, 0, 1, 1];
export const partnerOf = [1, 0, 3, 2];

/** The four clusters' step records; silent everywhere when no generator is loaded. */
export function computeAlgoSteps(algo, clusterModeIdx, paramsRaw, tick) {
  return [0, 1, 2, 3].map((i) => {
    if (!algo || typeof algo.computeSteps !== "function") return EMPTY_STEPS();
    const mode = MODE_CYCLE[clusterModeIdx[i]] ? MODE_CYCLE[clusterModeIdx[i]].mode : "";
    return algo.computeSteps(mode, paramsRaw[i], i, { tick });
  });
}

/** Copy taken when LOCK turns on: gates, and values where present. */
export function copySteps(steps) {
  return steps.map((r) => ({ bits: r.bits.slice(), raws: r.raws ? r.raws.slice() : null }));
}

export function displayPatterns(displayed, m) {
  const pairBits = [0, 1].map((pair) => {
    const a = displayed[pair * 2];
    const b = displayed[pair * 2 + 1];
    if (!a || !a.bits) return null;
    return a.bits.map((bit, j) => applyBoolOp(bit, b && b.bits ? b.bits[j] || 0 : 0, m.pairOps[pair]));
  });
  return [0, 1, 2, 3].map((i) => Array.from({ length: 8 }, (_, j) => {
    let b = displayed[i] && displayed[i].bits ? displayed[i].bits[j] || 0 : 0;
    if (m.linkedMode) {
      const own = pairBits[pairIdxOf[i]];
      const other = pairBits[1 - pairIdxOf[i]];
      b = applyBoolOp(own ? own[j] : b, other ? other[j] : 0, m.pairOps[2]);
    }
    b ^= m.manualOverrides[i][j] ? 1 : 0;
    const hold = m.stepHolds[i][j];
    if (m.restSteps[i][j] || (hold && hold.muted)) return 0;
    return b;
  }));
}

export function effectiveRaws(algoSteps, detRaws) {
  return [0, 1, 2, 3].map((c) => Array.from({ length: 8 }, (_, s) => {
    if (detRaws[c][s] != null) return detRaws[c][s];
    const raws = algoSteps[c] && algoSteps[c].raws;
    return raws && raws[s] ? raws[s] : 0.5;
  }));
}

export function effectiveGates(detGates, globalNoteLen) {
  return [0, 1, 2, 3].map((c) => Array.from({ length: 8 }, (_, s) => (detGates[c][s] != null ? detGates[c][s] : globalNoteLen / 100)));
}

export const clusterActiveSteps = (seqLength, i) => Math.min(8, Math.max(0, seqLength - 8 * i));
