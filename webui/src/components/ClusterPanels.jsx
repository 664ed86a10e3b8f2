// Controls of one cluster column: the mode tag, the parameter readout with its sliders and
// the chord row.
import { SPEED_LABELS, DEG_LIST, INV_LIST, ROOT_LIST } from "../logic/tables.js";
import { cycleSteps, cycleEntry } from "../logic/stepEditing.js";
import { designScale } from "./padEditing.js";
import { RANGES, shownIn, shownInRange } from "../logic/ranges.js";
import { endlessPulse } from "./animations.js";

const clamp01 = (v) => Math.max(0, Math.min(1, v));
const MONO = "'JetBrains Mono', monospace";
const INK_DIM = "#7a7361";

// Pointer position across an element, 0..1.
const across = (el, clientX) => {
  const r = el.getBoundingClientRect();
  return clamp01((clientX - r.left) / (r.width || 1));
};

// Pointer-captured drag over a track: calls onT(t) on press and on every move while held.
function useTrackDrag(onT) {
  const { useRef } = React;
  const held = useRef(false);
  const fn = useRef(onT);
  fn.current = onT;
  return {
    onPointerDown: (e) => {
      e.preventDefault();
      e.stopPropagation();
      held.current = true;
      if (e.currentTarget.setPointerCapture) { try { e.currentTarget.setPointerCapture(e.pointerId); } catch (err) { /* synthetic pointer */ } }
      fn.current(across(e.currentTarget, e.clientX));
    },
    onPointerMove: (e) => { if (held.current) fn.current(across(e.currentTarget, e.clientX)); },
    onPointerUp: () => { held.current = false; },
    onPointerCancel: () => { held.current = false; },
  };
}

export function ModeTag({ label, color, onClick }) {
  const { useState } = React;
  const [bump, setBump] = useState(0);
  return (
    <button key={bump} type="button" data-mode-tag={label}
      onClick={() => { setBump((b) => b + 1); if (onClick) onClick(); }}
      style={{
        fontFamily: MONO, fontSize: 14, fontWeight: 800, letterSpacing: "0.2em", color: "#16140f", background: color,
        border: `1px solid ${color}`, borderRadius: 999, padding: "3px 12px 3px 15px", cursor: "pointer",
        boxShadow: `0 0 10px ${color}88`, animation: bump ? "quillModeBump 280ms ease-out" : undefined, lineHeight: "18px",
      }}>
      {label}
    </button>
  );
}

export function HSlider({ value: stored, onChange, width = 110 }) {
  const accent = "#e89318";
  const value = shownInRange(RANGES.speedIdx, stored);
  const drag = useTrackDrag((t) => {
    const idx = Math.round(t * 6);
    if (idx !== value && onChange) onChange(idx);
  });
  return (
    <div {...drag} data-speed-slider={value}
      style={{ position: "relative", width, height: 14, border: `1px solid ${accent}`, borderRadius: 3, background: "rgba(0,0,0,0.4)", cursor: "pointer", touchAction: "none", flex: "none" }}>
      {Array.from({ length: 7 }, (_, i) => (
        <div key={i} style={{ position: "absolute", left: `${(i / 6) * 100}%`, top: 3, bottom: 3, width: 1, background: accent, opacity: i === value ? 0.95 : 0.32, pointerEvents: "none" }} />
      ))}
      <div style={{ position: "absolute", left: `calc(${(value / 6) * 100}% - 3px)`, top: -2, bottom: -2, width: 6, borderRadius: 2, background: `linear-gradient(#ffd28a, ${accent}, #7d4906)`, border: "1px solid #000", pointerEvents: "none" }} />
    </div>
  );
}

export function HSliderF({ value, onChange, color, width = 56, bipolar = false, notches = 0, name }) {
  const drag = useTrackDrag((t) => { if (onChange) onChange(bipolar ? 2 * t - 1 : t); });
  const pos = bipolar ? (shownIn(value, -1, 1) + 1) / 2 : shownIn(value, 0, 1);
  const n = notches ? Math.min(notches, Math.max(2, Math.floor(width / 4))) : 0;
  const ticks = [];
  for (let k = 1; k < n; k++) {
    const centre = bipolar && k * 2 === n;
    ticks.push(<div key={k} style={{ position: "absolute", left: `${(k / n) * 100}%`, top: centre ? 0 : 2, bottom: centre ? 0 : 2, width: 1, background: color, opacity: centre ? 0.55 : 0.32, pointerEvents: "none" }} />);
  }
  return (
    <div {...drag} data-param={name}
      style={{ position: "relative", width, height: 10, border: `1px solid ${color}`, borderRadius: 2, background: "rgba(0,0,0,0.45)", cursor: "pointer", touchAction: "none", flex: "none" }}>
      {ticks}
      <div style={{ position: "absolute", left: `calc(${clamp01(pos) * 100}% - 2px)`, top: -2, bottom: -2, width: 4, borderRadius: 1, background: `linear-gradient(#fff, ${color}, #000)`, pointerEvents: "none" }} />
    </div>
  );
}

export function ReadoutPanel({ params, raw, onParamChange, speed, onSpeedChange, color, accent, onHoverChange }) {
  const { useState } = React;
  const [hover, setHover] = useState(false);
  const hoverTo = (v) => { setHover(v); if (onHoverChange) onHoverChange(v); };
  return (
    <div data-readout=""
      onMouseEnter={() => hoverTo(true)} onMouseLeave={() => hoverTo(false)}
      style={{
        position: "absolute", left: "50%", top: "50%", minWidth: 116, padding: "5px 6px", fontFamily: MONO, fontSize: 8.5,
        transform: `translate(-50%, -50%) scale(${hover ? 1.85 : 1})`, transition: "transform 180ms cubic-bezier(0.34, 1.56, 0.64, 1)",
        zIndex: hover ? 30 : 3, background: hover ? "rgba(14,12,9,0.62)" : "rgba(14,12,9,0.82)",
        backdropFilter: `blur(${hover ? 3 : 1}px)`, border: `1px solid ${color}`, borderRadius: 4,
        boxShadow: `5px 6px 0 rgba(0,0,0,0.55)${hover ? `, 0 0 14px ${color}88` : ""}`, pointerEvents: "auto",
        display: "flex", flexDirection: "column", gap: 3,
      }}>
      {params.map((p) => {
        const v = typeof raw[p.key] === "number" ? shownIn(raw[p.key], p.bipolar ? -1 : 0, 1) : 0;
        return (
          <div key={p.key} style={{ display: "flex", alignItems: "center", gap: 4 }}>
            <span style={{ width: 44, color, fontWeight: 700, letterSpacing: "0.04em", overflow: "hidden", whiteSpace: "nowrap" }}>{p.label}</span>
            <HSliderF name={p.key} value={v} color={color} width={56} bipolar={p.bipolar} notches={p.notches}
              onChange={(nv) => onParamChange(p.key, nv)} />
            <span style={{ flex: 1, minWidth: 30, textAlign: "right", color: accent, fontVariantNumeric: "tabular-nums" }}>{p.fmt(v)}</span>
          </div>
        );
      })}
      <div style={{ display: "flex", alignItems: "center", gap: 4 }}>
        <span style={{ width: 44, color: "#fff", fontWeight: 700 }}>SPEED</span>
        <HSlider value={speed} onChange={onSpeedChange} width={56} />
        <span style={{ flex: 1, minWidth: 30, textAlign: "right", color: accent }}>{SPEED_LABELS[shownInRange(RANGES.speedIdx, speed)]}</span>
      </div>
    </div>
  );
}

function ChordCell({ label, list, value, color, pulse, onChange }) {
  const { useRef, useEffect } = React;
  const ref = useRef(null);
  const latest = useRef(null);
  latest.current = { value, onChange };
  // Native listener: React's wheel listener is passive and could not keep the page from scrolling.
  useEffect(() => {
    const el = ref.current;
    const onWheel = (e) => {
      e.preventDefault();
      if (e.deltaY === 0) return; // horizontal scrolling or the tail of a trackpad gesture
      const { value: v, onChange: fn } = latest.current;
      fn(cycleEntry(list, v, e.deltaY > 0 ? -1 : 1));
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  }, [list]);
  const onPointerDown = (e) => {
    e.preventDefault();
    const y0 = e.clientY;
    const k = designScale();
    let lastS = 0;
    let sent = latest.current.value;
    const move = (ev) => {
      const s = Math.trunc(((y0 - ev.clientY) * k) / 12);
      if (s === lastS) return;
      sent = cycleSteps(list, sent, s - lastS);
      lastS = s;
      latest.current.onChange(sent);
    };
    const up = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };
  const rim = pulse ? "#ffe14a" : color;
  return (
    <div style={{ display: "flex", flexDirection: "column", alignItems: "center", gap: 1 }}>
      <span style={{ fontSize: 9, lineHeight: "10px", color: INK_DIM, letterSpacing: "0.1em" }}>{label}</span>
      <div ref={ref} data-chord-cell={label.toLowerCase()} title={"Drag \u2195 or scroll to change " + label}
        onPointerDown={onPointerDown}
        style={{
          minWidth: 36, maxWidth: 64, padding: "1px 5px", lineHeight: "14px", textAlign: "center", fontSize: 12, fontWeight: 700, color: "#e8e3d8",
          overflow: "hidden", textOverflow: "ellipsis", whiteSpace: "nowrap", boxSizing: "border-box",
          border: `1px solid ${rim}`, borderRadius: 3, background: "rgba(0,0,0,0.45)", cursor: "ns-resize", touchAction: "none",
          boxShadow: pulse ? "0 0 10px #ffe14a" : "none", transition: "border-color 140ms, box-shadow 140ms",
          animation: pulse ? endlessPulse("quillProgGlow", 700) : undefined, userSelect: "none",
        }}>
        {value}
      </div>
    </div>
  );
}

export function DegInvRoot({ deg, inv, root, color, onChange, pulse }) {
  return (
    <div data-chord-row="" style={{ display: "flex", gap: 6, fontFamily: MONO, pointerEvents: "auto" }}>
      <ChordCell label="DEG" list={DEG_LIST} value={deg} color={color} pulse={pulse} onChange={(v) => onChange({ deg: v })} />
      <ChordCell label="INV" list={INV_LIST} value={inv} color={color} pulse={pulse} onChange={(v) => onChange({ inv: v })} />
      <ChordCell label="ROOT" list={ROOT_LIST} value={root} color={color} pulse={pulse} onChange={(v) => onChange({ root: v })} />
    </div>
  );
}

/** The diamond's fixed drawing under the clusters. */
export function DiamondDecoration() {
  const edge = "#3a3327";
  return (
    <svg width={600} height={600} viewBox="0 0 600 600" data-diamond-decoration=""
      style={{ position: "absolute", left: 0, top: 0, opacity: 0.85, pointerEvents: "none" }}>
      <circle cx={300} cy={300} r={270} fill="none" stroke={edge} strokeDasharray="2 4" />
      <circle cx={300} cy={300} r={210} fill="none" stroke={edge} />
      <line x1={300} y1={30} x2={300} y2={570} stroke={edge} strokeDasharray="2 6" />
      <line x1={30} y1={300} x2={570} y2={300} stroke={edge} strokeDasharray="2 6" />
      <line x1={200} y1={300} x2={400} y2={300} stroke="#e89318" strokeOpacity={0.55} strokeWidth={1.2} />
    </svg>
  );
}

const LOCK_RINGS = [
  { N: 6, a: 0.04, phi: 0, delay: 0, dur: 1700 },
  { N: 5, a: 0.05, phi: Math.PI / 3, delay: 260, dur: 1800 },
  { N: 7, a: 0.035, phi: Math.PI / 2, delay: 520, dur: 1900 },
];

export function wavyRingPath({ N, a, phi }) {
  const pts = [];
  for (let j = 0; j <= 96; j++) {
    const t = (2 * Math.PI * j) / 96;
    const rad = 60 * (1 + a * Math.sin(N * t + phi));
    pts.push(`${(rad * Math.cos(t)).toFixed(2)},${(rad * Math.sin(t)).toFixed(2)}`);
  }
  return "M" + pts.join(" L") + " Z";
}

/** Wavy rings replayed at every LOCK toggle, red when locking, amber when unlocking. */
export function LockRings({ flashKey, locked, lockColor }) {
  if (!(flashKey > 0)) return null;
  const colour = locked ? lockColor || "#e84040" : "#e89318";
  return (
    <svg key={flashKey} width={460} height={460} viewBox="-200 -200 400 400" data-lock-rings={locked ? "locked" : "unlocked"}
      style={{ position: "absolute", left: 70, top: 70, filter: "blur(1.5px)", pointerEvents: "none", overflow: "visible" }}>
      {LOCK_RINGS.map((ring, k) => (
        <path key={k} d={wavyRingPath(ring)} fill="none" stroke={colour} strokeWidth={1.2}
          style={{
            mixBlendMode: "screen", opacity: 0, transformBox: "fill-box", transformOrigin: "center",
            animation: `quillLockWave ${ring.dur}ms cubic-bezier(0.22, 0.7, 0.3, 1) ${ring.delay}ms forwards`,
          }} />
      ))}
    </svg>
  );
}
