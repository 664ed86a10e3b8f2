// The main view's step-editing handlers: pad clicks in each edit mode, the erase gesture,
// the minimal-display drags, the range drag and the cluster panels' edits. Every handler is
// stable for the life of the view and reads the current state through a ref, so the octagons
// can skip renders; each computes its change from current values and calls each setter once.
import {
  setCell, padToggle, mergeRatchet, mergeHold, nextPairOp, nextModeIdx, speedsAfter, chordEdit,
  pitchAfterDrag, gateAfterDrag, isDrag, stepFromPointer, toDesignPoint,
} from "../logic/stepEditing.js";
import { ratchetKey } from "../logic/stateModel.js";
import { playheadStore } from "../logic/playheadStore.js";
import { isCell } from "../logic/ranges.js";

const flip = (v) => (v ? 0 : 1);

/** Design-pixel point of a pointer event against the scaled main view root. */
export function designPointOf(e) {
  const root = document.querySelector("[data-quill-scan]");
  if (!root) return { x: e.clientX, y: e.clientY };
  return toDesignPoint(e.clientX, e.clientY, root.getBoundingClientRect(), root.offsetWidth || 1280, root.offsetHeight || 640);
}

// Design pixels per client pixel, so drag distances mean the same at every window size.
export function designScale() {
  const root = document.querySelector("[data-quill-scan]");
  const w = root ? root.getBoundingClientRect().width : 0;
  return w > 0 ? (root.offsetWidth || w) / w : 1;
}

function setBodySelect(on) {
  document.body.style.userSelect = on ? "" : "none";
  document.body.style.webkitUserSelect = on ? "" : "none";
}

export function usePadEditing({ m, ms, ui, us, effectiveRaws, effectiveGates }) {
  const { useRef, useEffect, useMemo } = React;
  const cur = useRef(null);
  cur.current = { m, ui, effectiveRaws, effectiveGates };
  const lastErased = useRef("");

  const handlers = useMemo(() => {
    const now = () => cur.current;
    const toggleRest = (c, s) => {
      if (!isCell(c, s)) return;
      ms.setRestSteps((t) => setCell(t, c, s, flip(t[c][s])));
    };
    const togglePadNow = (c, s) => {
      const { m: mm } = now();
      const change = padToggle(mm.restSteps, mm.manualOverrides, c, s);
      if (change.restSteps) ms.setRestSteps(change.restSteps);
      else ms.setManualOverrides(change.manualOverrides);
    };
    const updateRatchet = (key, patch) => ms.setRatchets((r) => ({ ...r, [key]: mergeRatchet(r[key], patch) }));
    const updateHold = (c, s, patch) => ms.setStepHolds((t) => setCell(t, c, s, mergeHold(t[c][s], patch)));

    return {
      padClick(c, s, e) {
        const { ui: u } = now();
        if (u.editHoldsActive) {
          us.setHoldPos(designPointOf(e));
          us.setHoldEdit({ cluster: c, step: s });
        } else if (u.ratchetMode) {
          updateRatchet(ratchetKey(c, s), {});
          us.setRatchetPos(designPointOf(e));
          us.setRatchetEdit({ cluster: c, step: s });
        } else {
          togglePadNow(c, s);
        }
      },
      updateHold,
      updateRatchet,
      closeHoldEdit: () => us.setHoldEdit(null),
      closeRatchetEdit: () => us.setRatchetEdit(null),
      toggleHoldSteps() {
        const on = !now().ui.editHoldsActive;
        us.setEditHoldsActive(on);
        us.setHoldEdit(null);
        if (on) {
          us.setRatchetMode(false);
          us.setRatchetEdit(null);
        }
      },
      toggleRatchetMode() {
        const on = !now().ui.ratchetMode;
        us.setLeftBtn("EDIT");
        us.setRatchetMode(on);
        us.setRatchetEdit(null);
        if (on) {
          us.setEditHoldsActive(false);
          us.setHoldEdit(null);
        }
      },
      toggleTriplets: () => us.setTripletsActive((v) => !v),
      toggleTripletDot: (c, d) => us.setTripletBits((t) => t.map((row, i) => (i === c ? row.map((v, j) => (j === d ? flip(v) : v)) : row))),
      toggleBooleans() {
        const on = !now().m.linkedMode;
        ms.setLinkedMode(on);
        if (on) us.setBoolFlashKey((k) => k + 1);
      },
      cyclePairOp: (p) => ms.setPairOps((ops) => ops.map((o, i) => (i === p ? nextPairOp(o) : o))),
      toggleDeterministic: () => us.setHideDetails((v) => !v),
      cycleClusterMode(c) {
        const next = nextModeIdx(now().m.clusterModeIdx[c]);
        ms.setClusterModeIdx((t) => t.map((v, i) => (i === c ? next : v)));
        us.setLastChosenModeIdx(next);
      },
      setClusterSpeed(c, idx) {
        const linked = !!now().m.linkedMode;
        ms.setSpeeds((sp) => speedsAfter(sp, c, idx, linked));
      },
      updateClusterChord(c, patch) {
        const { m: mm } = now();
        const r = chordEdit(mm.chordSlots, mm.musicKey, c, patch);
        if (r.chordSlots !== mm.chordSlots) ms.setChordSlots(r.chordSlots);
        if (r.musicKey !== mm.musicKey) ms.setMusicKey(r.musicKey);
      },
      // ERASER TAP: a press toggles the rest under the playhead; holding carves every step it crosses.
      eraseStart() {
        const { activeCluster: c, activeStep: s } = playheadStore.getSnapshot();
        toggleRest(c, s);
        lastErased.current = c + "-" + s;
        us.setErasing(true);
      },
      eraseEnd: () => us.setErasing(false),
      // Minimal display: drag a note circle for pitch, a pad for gate; a click toggles the pad.
      detPadPointerDown(c, s, e, axis) {
        e.stopPropagation();
        const { m: mm, effectiveRaws: raws, effectiveGates: gates } = now();
        const x0 = e.clientX;
        const y0 = e.clientY;
        const startPitch = raws[c][s];
        const startGate = gates[c][s];
        const scale = mm.scale;
        const k = designScale();
        let dragged = false;
        setBodySelect(false);
        const move = (ev) => {
          const dx = (ev.clientX - x0) * k;
          const dy = (ev.clientY - y0) * k;
          if (!dragged && !isDrag(dx, dy)) return;
          dragged = true;
          if (axis === "pitch") {
            const v = pitchAfterDrag(startPitch, dy, scale);
            ms.setDetRaws((t) => (t[c][s] === v ? t : setCell(t, c, s, v)));
          } else {
            const v = gateAfterDrag(startGate, dx);
            ms.setDetGates((t) => (t[c][s] === v ? t : setCell(t, c, s, v)));
          }
        };
        const up = () => {
          window.removeEventListener("pointermove", move);
          window.removeEventListener("pointerup", up);
          window.removeEventListener("pointercancel", up);
          setBodySelect(true);
          if (!dragged) togglePadNow(c, s);
        };
        window.addEventListener("pointermove", move);
        window.addEventListener("pointerup", up);
        window.addEventListener("pointercancel", up);
      },
      rangeMouseDown(c, which, e) {
        if (e && e.stopPropagation) e.stopPropagation();
        us.setRangeDrag({ cluster: c, which });
      },
    };
  }, [ms, us]);

  // Erasing: every new step the playhead reaches is marked as a rest, once per visit.
  // It listens to the playhead only while erasing, so the step itself never re-renders the page.
  useEffect(() => {
    if (!ui.erasing) return undefined;
    const carve = () => {
      const { activeCluster: c, activeStep: s } = playheadStore.getSnapshot();
      if (!isCell(c, s)) return;
      const key = c + "-" + s;
      if (key === lastErased.current) return;
      lastErased.current = key;
      ms.setRestSteps((t) => (t[c][s] ? t : setCell(t, c, s, 1)));
    };
    carve();
    return playheadStore.subscribe(carve);
  }, [ui.erasing, ms]);

  // Range drag: the pointer's angle around the cluster's octagon picks the step.
  const drag = ui.rangeDrag;
  useEffect(() => {
    if (!drag) return undefined;
    setBodySelect(false);
    const field = drag.which === "start" ? "setSlotStart" : "setSlotEnd";
    const move = (ev) => {
      const col = document.querySelector(`[data-octagon-cluster="${drag.cluster}"] [data-octagon-box]`)
        || document.querySelector(`[data-octagon-cluster="${drag.cluster}"]`);
      if (!col) return;
      const r = col.getBoundingClientRect();
      const step = stepFromPointer(ev.clientX - (r.left + r.width / 2), ev.clientY - (r.top + r.height / 2));
      ms[field]((t) => (t[drag.cluster] === step ? t : t.map((v, i) => (i === drag.cluster ? step : v))));
    };
    const up = () => us.setRangeDrag(null);
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    return () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      setBodySelect(true);
    };
  }, [drag, ms, us]);

  return handlers;
}
