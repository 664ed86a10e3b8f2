// Tempo arithmetic of the page's own timers (the linked-mode playheads, the chord sequencer).

// Below this, and for a tempo that is not a finite number, the page's timers run at this
// tempo, so none runs with an infinite, zero or NaN period.
export const TEMPO_FLOOR_BPM = 20;

export function safeBpm(bpm) {
  const b = Number(bpm);
  return Number.isFinite(b) && b > TEMPO_FLOOR_BPM ? b : TEMPO_FLOOR_BPM;
}

/** Length of one base step (a sixteenth) in milliseconds. */
export const baseStepMs = (bpm) => 60000 / safeBpm(bpm) / 4;
