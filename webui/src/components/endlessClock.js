// Puts every endless animation of the page on the beat or the offbeat as it starts (see
// logic/endlessClock.js for why). The pillows' comets go on the beat, except those of a pillow
// marked data-offbeat; everything else endless goes on the offbeat. An animation that is not
// running when it starts (a test holding the page still) is left alone.
import { alignedStartTime } from "../logic/endlessClock.js";

function onBeat(animation) {
  if (animation.animationName !== "pb-spin") return false;
  const target = animation.effect && animation.effect.target;
  return !(target && target.closest && target.closest("[data-offbeat]"));
}

function align(animation) {
  const effect = animation.effect;
  if (!effect || animation.playState !== "running") return;
  const timing = effect.getTiming();
  if (timing.iterations !== Infinity) return;
  // An animation that has not drawn its first frame yet has no start time: align it once it has.
  if (animation.startTime == null) {
    animation.ready.then(() => { if (animation.startTime != null) align(animation); }, () => {});
    return;
  }
  animation.startTime = alignedStartTime(animation.startTime, timing.delay || 0, !onBeat(animation));
}

export function installEndlessClock(doc) {
  doc.addEventListener("animationstart", (e) => {
    const target = e.target;
    if (!target || typeof target.getAnimations !== "function") return;
    for (const a of target.getAnimations({ subtree: !!e.pseudoElement }))
      if (a.animationName === e.animationName) align(a);
  });
}
