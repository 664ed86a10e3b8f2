// Pointer helpers shared by the page's tracks and knobs (plain functions over React hooks,
// read when rendering so the scripts load without React).
import { trackFraction, rangeValueAt } from "../logic/railControls.js";

/**
 * A track that follows a captured pointer: down sets from x and captures, moves while held
 * set again, up ends. onFraction receives 0..1 along the element's width.
 */
export function useTrackPointer(onFraction) {
  const { useRef } = React;
  const held = useRef(false);
  const cb = useRef(onFraction);
  cb.current = onFraction;
  const at = (e) => {
    cb.current(fractionAlong(e.currentTarget, e.clientX));
  };
  return {
    onPointerDown: (e) => {
      if (e.button !== 0) return;
      held.current = true;
      try { e.currentTarget.setPointerCapture(e.pointerId); } catch (err) { /* capture is a nicety */ }
      at(e);
    },
    onPointerMove: (e) => { if (held.current) at(e); },
    onPointerUp: () => { held.current = false; },
    onPointerCancel: () => { held.current = false; },
  };
}

/** Follows window mouse moves until mouse up (a drag that may leave its element). */
export function startWindowDrag(onMove, onEnd) {
  const move = (e) => onMove(e);
  const up = (e) => {
    window.removeEventListener("mousemove", move);
    window.removeEventListener("mouseup", up);
    if (onEnd) onEnd(e);
  };
  window.addEventListener("mousemove", move);
  window.addEventListener("mouseup", up);
}

/** Fraction 0..1 of a window x along an element's width. */
export function fractionAlong(el, clientX) {
  const r = el.getBoundingClientRect();
  return trackFraction(clientX, r.left, r.width);
}

/**
 * A value track min..max that follows the mouse through the window once pressed: mouse down
 * sets from x, moves anywhere set again until mouse up; onChange only for a new value.
 * Returns the props for the track element.
 */
export function useRangeTrack(value, max, min, onChange) {
  const { useRef } = React;
  const ref = useRef(null);
  const latest = useRef(null);
  latest.current = { value, max, min, onChange };
  const setAt = (x) => {
    const c = latest.current;
    if (!ref.current) return;
    const v = rangeValueAt(fractionAlong(ref.current, x), c.max, c.min);
    if (v !== c.value) { c.value = v; c.onChange(v); }
  };
  return {
    ref,
    onMouseDown: (e) => {
      if (e.button !== 0) return;
      e.preventDefault();
      setAt(e.clientX);
      startWindowDrag((ev) => setAt(ev.clientX));
    },
  };
}
