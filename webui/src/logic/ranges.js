// The ranges of the page's values: which cluster and step indices exist, and for each value the
// range the engine's setter keeps it in. Everything that reads a value from outside (the engine's
// playhead, a saved preset) or draws one checks it here, so a rule lives in one place.

export const CLUSTER_COUNT = 4;
export const STEP_COUNT = 8;

export const clamp = (v, a, b) => Math.max(a, Math.min(b, v));

export const isClusterIndex = (c) => Number.isInteger(c) && c >= 0 && c < CLUSTER_COUNT;
export const isStepIndex = (s) => Number.isInteger(s) && s >= 0 && s < STEP_COUNT;
/** Whether (c, s) names a cell of the 4 x 8 step tables. */
export const isCell = (c, s) => isClusterIndex(c) && isStepIndex(s);
