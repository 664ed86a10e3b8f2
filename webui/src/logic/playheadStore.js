// Where the engine's sequence is, kept outside React's state: a "playhead" arrives every step,
// and only the parts that draw or react to it subscribe, so one step does not re-render the page.

import { partnerOf } from "./pipeline.js";
import { isCell } from "./ranges.js";
import { createDrawWhenSeen, documentVisibility } from "./pageVisibility.js";

export const IDLE_PLAYHEAD = Object.freeze({ activeCluster: -1, activeStep: -1, partnerCluster: -1, partnerStep: -1 });

const FIELDS = ["activeCluster", "activeStep", "partnerCluster", "partnerStep"];

// An event's detail as the page's playhead. A place that names no cell of the tables (a cluster
// outside 0..3, a step outside 0..7, anything not an integer) reads as none (-1), so what reads
// the store never indexes a table with it; the same holds for the partner, which exists only
// beside a playing step.
export function playheadFromDetail(d) {
  const detail = d || {};
  const active = isCell(detail.cluster, detail.step);
  const partner = active && isCell(detail.partnerCluster, detail.partnerStep);
  return {
    activeCluster: active ? detail.cluster : -1,
    activeStep: active ? detail.step : -1,
    partnerCluster: partner ? detail.partnerCluster : -1,
    partnerStep: partner ? detail.partnerStep : -1,
  };
}

export function samePlayhead(a, b) {
  return FIELDS.every((k) => Object.is(a[k], b[k]));
}

// Cluster 0 step 0: where the page's cycle counter counts.
export function atCycleStart(p) {
  return p.activeCluster === 0 && p.activeStep === 0;
}

// What cluster c shows of playhead p: its lit step (or null), and in linked mode the pair flash,
// which plays while either cluster of c's pair is active and restarts (new key) on every step.
export function clusterPlayState(p, c, linked) {
  const { activeCluster, activeStep, partnerCluster, partnerStep } = p;
  let active = activeCluster === c && activeStep >= 0 ? activeStep : null;
  if (linked && active === null && partnerCluster === c && partnerStep >= 0) active = partnerStep;
  const pairPlaying = linked && activeStep >= 0 && (activeCluster === c || activeCluster === partnerOf[c]);
  return { active, pairPlaying, pairKey: pairPlaying ? activeCluster + "-" + activeStep : "" };
}

// subscribe/getSnapshot in the form React's useSyncExternalStore takes. The snapshot object only
// changes when a value does, so the engine's periodic repeat of an unchanged playhead costs nothing.
// Two kinds of listener: what the page does with the playhead (`subscribe`: counting cycles,
// carving rests) hears every change, seen or not; what only draws it (`subscribeToDraw`) hears
// changes while the page is seen, and once when it shows again after a change it did not see, so
// a hidden page takes every playhead and draws none.
export function createPlayheadStore(visibility = documentVisibility()) {
  let current = IDLE_PLAYHEAD;
  const listeners = new Set();
  const drawers = new Set();
  const draw = createDrawWhenSeen(visibility);
  const drawAll = () => drawers.forEach((l) => l());
  const store = {
    getSnapshot: () => current,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    subscribeToDraw(listener) {
      drawers.add(listener);
      return () => drawers.delete(listener);
    },
    set(next) {
      if (samePlayhead(current, next)) return;
      current = Object.freeze({ ...next });
      listeners.forEach((l) => l());
      draw("playhead", drawAll);
    },
    // Feeds the store from the page's "quillPlayhead" events until the returned function is
    // called, which also puts the playhead back to idle.
    connect(target) {
      const onPlayhead = (e) => store.set(playheadFromDetail(e.detail));
      target.addEventListener("quillPlayhead", onPlayhead);
      return () => {
        target.removeEventListener("quillPlayhead", onPlayhead);
        store.set(IDLE_PLAYHEAD);
      };
    },
  };
  return store;
}

// Each page script bundles its own copy of this module; the one store they share is kept on window.
const host = typeof window !== "undefined" ? window : {};
export const playheadStore = host.QuillPlayheadStore || (host.QuillPlayheadStore = createPlayheadStore());

// The current playhead, re-rendering the caller on every change the page can see.
export function usePlayhead(store = playheadStore) {
  return React.useSyncExternalStore(store.subscribeToDraw, store.getSnapshot);
}

// The page's own cycle counter: one count each time an unlocked page sees the playhead arrive at
// cluster 0 step 0 (or is unlocked while it stands there); a repeat of the same place does not count.
// It wraps at 100000. It counts every cycle, seen or not, and every render reads the latest count;
// the caller re-renders for a count only while the page is seen, or when it shows again.
export function useCycleCounter(locked, store = playheadStore) {
  const { useReducer, useEffect, useRef } = React;
  const count = useRef(0);
  const wasAtStart = useRef(false);
  const [, redraw] = useReducer((n) => n + 1, 0);
  useEffect(() => {
    let drawn = count.current;
    const check = () => {
      const at = !locked && atCycleStart(store.getSnapshot());
      if (at && !wasAtStart.current) count.current = (count.current + 1) % 100000;
      wasAtStart.current = at;
    };
    const catchUp = () => {
      if (drawn === count.current) return;
      drawn = count.current;
      redraw();
    };
    check();
    catchUp();
    const stopCounting = store.subscribe(check);
    const stopDrawing = store.subscribeToDraw(catchUp);
    return () => {
      stopCounting();
      stopDrawing();
    };
  }, [locked, store]);
  return count.current;
}
