// Keyframes shared across the page and the camera button's classes, mounted once per view.

// Endless pulses and glows step through five shades each way rather than easing on every
// frame: where the view paints in software, each new shade repaints the pulsing element and
// everything beneath it, so an eased endless pulse repaints at the display's rate for as long as
// it shows. Endless motions step a pixel at a time for the same reason.
const PULSE_STEPS = "steps(5, jump-none)";
const MOTION_STEPS = "steps(6, jump-none)";
export const endlessPulse = (name, ms, delay = "0ms") => `${name} ${ms}ms ${PULSE_STEPS} ${delay} infinite`;
export const endlessMotion = (name, ms) => `${name} ${ms}ms ${MOTION_STEPS} infinite`;

export const SHARED_ANIMATIONS_CSS = `
@keyframes quillLockFlash { 0% { opacity: 0.55; } 25% { opacity: 0.45; } 100% { opacity: 0; } }
@keyframes quillModeBump { 0% { transform: scale(1); } 40% { transform: scale(1.18); } 70% { transform: scale(0.96); } 100% { transform: scale(1); } }
@keyframes quillLockWave {
  0% { transform: scale(0.05); opacity: 0; } 15% { opacity: 0.32; } 60% { opacity: 0.16; }
  100% { transform: scale(1.7); opacity: 0; }
}
@keyframes quillBounceUpOut {
  0% { transform: translateY(0); opacity: 1; } 18% { transform: translateY(28px); } 40% { transform: translateY(-40px); }
  100% { transform: translateY(-720px); opacity: 0; }
}
@keyframes quillBounceDownIn {
  0% { transform: translateY(-720px); } 60% { transform: translateY(-40px); } 82% { transform: translateY(28px); }
  100% { transform: translateY(0); }
}
@keyframes quillCofFadeIn { from { transform: translateY(40px) scale(0.96); opacity: 0; } to { transform: none; opacity: 1; } }
@keyframes quillPairWave { from { opacity: 0.85; transform: scale(1); } to { opacity: 0; transform: scale(2.05); } }
@keyframes quillPairPulseRing {
  0% { opacity: 0; transform: scale(0.96); } 22% { opacity: 0.95; transform: scale(1.04); }
  100% { opacity: 0; transform: scale(1.10); }
}
@keyframes rangeHandleFlash { 0%, 49.9% { fill: #ff3838; } 50%, 100% { fill: #ff9090; } }
@keyframes rangeDragLabelIn { from { opacity: 0; transform: scale(0.85); } to { opacity: 1; transform: scale(1); } }
@keyframes snapNoteFlash { from { opacity: 1; transform: translateX(-50%) scale(1); } to { opacity: 0; transform: translateX(-50%) scale(2.6); } }
@keyframes snapSlotPendingPulse {
  0%, 100% { box-shadow: 0 0 8px #ffe800; border-color: #ffe800; }
  50% { box-shadow: 0 0 22px #ffe800; border-color: #fff860; }
}
@keyframes snapPasteFlash {
  0% { box-shadow: 0 0 0 2px #ffe14a, 0 0 16px #ffe14a; }
  100% { box-shadow: 0 0 0 0 rgba(255,225,74,0), 0 0 6px rgba(255,225,74,0.25); }
}
@keyframes snapCamArmedPulse {
  0%, 100% { filter: drop-shadow(0 0 4px #ffe14a) drop-shadow(0 0 8px rgba(255,225,74,0.6)); }
  50% { filter: drop-shadow(0 0 8px #ffe14a) drop-shadow(0 0 16px rgba(255,225,74,0.6)); }
}
@keyframes snapBladeShow { 0% { opacity: 0; } 14%, 86% { opacity: 1; } 100% { opacity: 0; } }
@keyframes snapCamFlashBurst {
  0% { opacity: 0; transform: scale(0.3); } 25% { opacity: 1; transform: scale(1.4); }
  100% { opacity: 0; transform: scale(2.6); }
}
@keyframes snapCamHotshoePulse { 0%, 100% { fill: #14110d; } 25% { fill: #fff8d8; } }
@keyframes snapDockArmedPulse { 0%, 100% { box-shadow: 0 0 10px #f5e116; } 50% { box-shadow: 0 0 22px #f5e116; } }
@keyframes infoFlash {
  0%, 100% { background: #f5e116; box-shadow: 0 0 4px rgba(245,225,22,0.4); }
  50% { background: #fff48a; box-shadow: 0 0 16px rgba(245,225,22,0.8); }
}
@keyframes corvaneFadeSlideDown { from { transform: translateY(-4px); opacity: 0; } to { transform: none; opacity: 1; } }
@keyframes tourPopupIn { from { transform: translateY(-6px) scale(0.97); opacity: 0; } to { transform: none; opacity: 1; } }
@keyframes quillAlgoButtonFlash {
  0%, 100% { box-shadow: 0 0 6px #ff3838; } 33% { box-shadow: 0 0 22px #ff3838; } 66% { box-shadow: 0 0 36px #ff3838; }
}
@keyframes quillStepButtonFlash {
  0%, 100% { box-shadow: 0 0 6px #7fff3a; } 33% { box-shadow: 0 0 22px #7fff3a; } 66% { box-shadow: 0 0 36px #7fff3a; }
}
@keyframes quillProgGlow {
  0%, 100% { box-shadow: 0 0 6px #ffe14a; } 33% { box-shadow: 0 0 24px #ffe14a; } 66% { box-shadow: 0 0 40px #ffe14a; }
}
@keyframes clusterPasteFlash {
  0% { box-shadow: 0 0 0 2px #ffe14a, 0 0 18px #ffe14a; }
  100% { box-shadow: 0 0 0 8px rgba(255,225,74,0.3), 0 0 36px rgba(255,225,74,0.3); }
}
@keyframes boolBadgePulse {
  0%, 100% { box-shadow: 0 0 8px #5fb3ff; }
  25% { box-shadow: 0 0 32px #5fb3ff, 0 0 80px rgba(95,179,255,0.5), 0 0 130px rgba(95,179,255,0.25); }
}
@keyframes boolBadgePulseMeta {
  0%, 100% { box-shadow: 0 0 14px #b97cff; }
  25% { box-shadow: 0 0 32px #b97cff, 0 0 80px rgba(185,124,255,0.5), 0 0 130px rgba(185,124,255,0.25); }
}
@keyframes boolBadgeCont {
  0%, 100% { box-shadow: 0 0 8px #5fb3ff; } 33% { box-shadow: 0 0 22px #5fb3ff; } 66% { box-shadow: 0 0 38px #5fb3ff; }
}
@keyframes boolBadgeContMeta {
  0%, 100% { box-shadow: 0 0 12px #b97cff; } 33% { box-shadow: 0 0 28px #b97cff; } 66% { box-shadow: 0 0 48px #b97cff; }
}
.snap-cam-wrap {
  position: relative; display: inline-block; transition: filter 140ms;
  filter: drop-shadow(0 0 2px rgba(255, 179, 217, 0.9)) drop-shadow(0 0 7px rgba(255, 122, 217, 0.45));
}
.snap-cam-wrap.snap-cam-clicked {
  filter: drop-shadow(0 0 3px rgb(255, 157, 46)) drop-shadow(0 0 12px rgba(255, 122, 24, 0.75));
}
/* A click arms the camera too; the orange glow shows for the click, the armed pulse after it. */
.snap-cam-wrap.snap-cam-armed:not(.snap-cam-clicked) { animation: ${endlessPulse("snapCamArmedPulse", 1100)}; }
.snap-cam-wrap.snap-cam-clicked .snap-cam-flash { animation: snapCamFlashBurst 0.14s ease-out; }
.snap-cam-wrap.snap-cam-clicked .snap-blade { animation: snapBladeShow 0.26s ease-in-out; }
.snap-cam-wrap.snap-cam-clicked .snap-cam-hotshoe { animation: snapCamHotshoePulse 0.14s ease-out; }
.snap-cam-svg { display: block; overflow: visible; }
.snap-cam-stroke { stroke: currentColor; fill: none; }
.snap-cam-stroke-only { fill: none; }
.snap-cam-dot { fill: currentColor; }
.snap-blade { opacity: 0; }
.snap-cam-flash { opacity: 0; transform-origin: center; pointer-events: none; }
.snap-cam-hotshoe { fill: #14110d; }
.snap-cam-lens-hl { fill: rgba(255,255,255,0.35); }
`;
