// Tempo arithmetic of the page's own timers.

// Below this (and for a tempo that is not a finite number) the page times as if at this
// tempo, as the engine's clock does, so no timer runs with an infinite or NaN period.
export const TEMPO_FLOOR_BPM = 1;

export function safeBpm(bpm) {
  const b = Number(bpm);
  return Number.isFinite(b) && b > TEMPO_FLOOR_BPM ? b : TEMPO_FLOOR_BPM;
}

/** Length of one base step (a sixteenth) in milliseconds. */
export const baseStepMs = (bpm) => 60000 / safeBpm(bpm) / 4;
