// One clock for the page's endless animations.
//
// A CSS animation starts when its element first shows, so pillows and pulses that mount at
// different moments would step at different moments, and where the view paints in software each
// distinct moment is a repaint of its own. So each endless animation's start is moved onto one
// grid of beats: a beat is one step of the pillows' comets (a 6 s turn in 90 steps, as index.html
// runs them), and an animation goes either on the beat or on the offbeat, half a beat later.
//
// WebKit paints the region an update changed as separate rectangles only while it holds at most
// ten of them (after cutting it into horizontal bands) that leave most of their bounding box
// clean; otherwise it repaints the whole bounding box. The comets of the logo pill, the gutter
// buttons (the harmony button among them) and the workflow pill make eight such rectangles. The
// presets tab, level with the gutter buttons, would add five more bands' worth, and a pulse or
// the logo's drift a few more, so those step on the offbeat. The two halves stay apart only
// while an update takes less than half a beat; where the view cannot keep up, they meet in one
// update and it repaints the whole box again.

export const COMET_TURN_MS = 6000;
export const COMET_STEPS = 90;
export const BEAT_MS = COMET_TURN_MS / COMET_STEPS;

/**
 * The start time nearest to `startTime` (ms on the document timeline) at which an animation with
 * the given delay steps on the beat, or on the offbeat. The animation moves by less than half a
 * beat, so what it shows does not jump.
 */
export function alignedStartTime(startTime, delay, offbeat) {
  const shift = offbeat ? BEAT_MS / 2 : 0;
  const beats = Math.round((startTime + delay - shift) / BEAT_MS);
  return beats * BEAT_MS + shift - delay;
}
