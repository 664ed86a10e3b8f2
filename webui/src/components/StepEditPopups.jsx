// The HOLD STEPS and RATCHET popups opened by a pad click in their edit mode, and the hint
// panel of the minimal display.
import { popupPlacement, HOLD_POPUP, RATCHET_POPUP, RATCHET_DEFAULTS, ratchetHits, timingLabel } from "../logic/stepEditing.js";
import { ratchetKey } from "../logic/stateModel.js";
import { endlessPulse, endlessMotion } from "./animations.js";

const MONO = "'JetBrains Mono', monospace";
const GROTESK = "'Space Grotesk', sans-serif";
const PINK = "#ff73b3";
const GREEN = "#3aff8a";
const INK_DIM = "#7a7361";

function CloseButton({ onClick }) {
  return (
    <button type="button" data-popup-close="" onClick={onClick} title="Close"
      style={{ position: "absolute", top: 12, right: 12, width: 26, height: 26, borderRadius: 13, border: "none", background: "#c33d3d",
        color: "#fff", cursor: "pointer", padding: 0, display: "flex", alignItems: "center", justifyContent: "center" }}>
      <svg width={10} height={10} viewBox="0 0 10 10"><path d="M1 1 L9 9 M9 1 L1 9" stroke="#fff" strokeWidth={2} strokeLinecap="round" /></svg>
    </button>
  );
}

function PopupFrame({ kind, pos, size, bg, rim, title, edit, onClose, children, gap = 8 }) {
  const at = popupPlacement(pos.x, pos.y, size.w, size.h);
  return (
    <div data-popup={kind} data-cluster={edit.cluster} data-step={edit.step}
      style={{ position: "absolute", left: at.x, top: at.y, width: size.w, height: size.h, zIndex: 60, background: bg,
        border: `2px solid ${rim}`, borderRadius: 10, boxShadow: `0 0 18px ${rim}66, 0 8px 24px rgba(0,0,0,0.6)`,
        fontFamily: MONO, color: "#e8e3d8", padding: "12px 16px", boxSizing: "border-box", display: "flex", flexDirection: "column", gap }}>
      <div>
        <div style={{ fontFamily: GROTESK, fontSize: 18, fontWeight: 700, color: rim, letterSpacing: "0.06em" }}>{title}</div>
        <div style={{ fontSize: 10, color: INK_DIM, letterSpacing: "0.12em" }}>{"S" + (edit.cluster + 1) + " STEP " + (edit.step + 1)}</div>
      </div>
      <CloseButton onClick={onClose} />
      {children}
    </div>
  );
}

function HoldPopup({ view }) {
  const { m, ui } = view;
  const { cluster: c, step: s } = ui.holdEdit;
  const rec = (m.stepHolds[c] && m.stepHolds[c][s]) || { count: 1, muted: 0 };
  const count = Math.max(1, Math.min(8, rec.count || 1));
  const muted = !!rec.muted;
  const set = (patch) => view.updateHold && view.updateHold(c, s, patch);
  return (
    <PopupFrame kind="hold" pos={ui.holdPos} size={HOLD_POPUP} bg="#160a12" rim={PINK} title="HOLD STEPS" edit={ui.holdEdit}
      onClose={() => view.closeHoldEdit && view.closeHoldEdit()}>
      <div style={{ display: "flex", alignItems: "center", gap: 10, marginTop: 6 }}>
        <span style={{ width: 56, fontSize: 12, fontWeight: 700, color: PINK }}>COUNT</span>
        <div style={{ position: "relative", flex: 1, height: 22 }}>
          <div style={{ position: "absolute", left: 0, right: 0, top: 10, height: 2, background: "#3a1a2a" }} />
          {Array.from({ length: 8 }, (_, k) => (
            <div key={k} style={{ position: "absolute", left: `${(k / 7) * 100}%`, top: 5, width: 1, height: 12, background: PINK, opacity: k < count ? 0.95 : 0.25 }} />
          ))}
          <div style={{ position: "absolute", left: `calc(${((count - 1) / 7) * 100}% - 3px)`, top: 2, width: 6, height: 18, borderRadius: 2, background: PINK, boxShadow: `0 0 6px ${PINK}` }} />
          <input type="range" min={1} max={8} step={1} value={count} data-hold-count=""
            onChange={(e) => set({ count: Math.trunc(Number(e.target.value)) })}
            style={{ position: "absolute", left: -6, right: -6, width: "calc(100% + 12px)", top: 0, height: 22, margin: 0, opacity: 0, cursor: "pointer" }} />
        </div>
        <span style={{ width: 28, textAlign: "right", fontFamily: GROTESK, fontSize: 14, fontWeight: 700, color: PINK }}>{count + "x"}</span>
      </div>
      <div style={{ display: "flex", height: 28, borderRadius: 14, border: `1px solid ${PINK}`, overflow: "hidden", marginTop: 8 }}>
        {[["ACTIVE", 0], ["MUTED", 1]].map(([label, v]) => {
          const on = muted === !!v;
          const fill = v ? "#888" : PINK;
          return (
            <button key={label} type="button" data-hold-switch={label} onClick={() => set({ muted: v })}
              style={{ flex: 1, border: "none", fontFamily: MONO, fontSize: 12, fontWeight: 700, letterSpacing: "0.12em", cursor: "pointer",
                background: on ? fill : "transparent", color: on ? "#160a12" : "#e8e3d8" }}>{label}</button>
          );
        })}
      </div>
    </PopupFrame>
  );
}

export function RatchetSlider({ label, value, min = 0, max = 100, step = 1, color, suffix = "", displayValue, onChange }) {
  const { useRef, useEffect, useState } = React;
  const track = useRef(null);
  const [drag, setDrag] = useState(false);
  const fn = useRef(onChange);
  fn.current = onChange;
  const fromX = (clientX) => {
    const r = track.current.getBoundingClientRect();
    const t = Math.max(0, Math.min(1, (clientX - r.left) / (r.width || 1)));
    const v = Math.round((min + t * (max - min)) / step) * step;
    return Math.round(v * 100) / 100;
  };
  useEffect(() => {
    if (!drag) return undefined;
    const move = (e) => fn.current(fromX(e.clientX));
    const up = () => setDrag(false);
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", up);
    return () => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", up);
    };
  }, [drag]); // eslint-disable-line react-hooks/exhaustive-deps
  const t = max > min ? (value - min) / (max - min) : 0;
  const shown = displayValue !== undefined ? displayValue : (step < 1 ? Number(value).toFixed(2) : String(value)) + suffix;
  return (
    <div style={{ display: "flex", alignItems: "center", gap: 8 }} data-ratchet-row={label}>
      <span style={{ width: 64, fontFamily: GROTESK, fontSize: 13, fontWeight: 700, color }}>{label}</span>
      <div ref={track} data-ratchet-track={label}
        onMouseDown={(e) => { e.preventDefault(); e.stopPropagation(); setDrag(true); fn.current(fromX(e.clientX)); }}
        style={{ position: "relative", flex: 1, height: 18, cursor: "pointer" }}>
        <div style={{ position: "absolute", left: 0, right: 0, top: 7, height: 3, background: "#1a1a22", border: "1px solid #2a2a35", borderRadius: 2 }} />
        <div style={{ position: "absolute", left: 0, width: `${t * 100}%`, top: 8, height: 3, background: color, borderRadius: 2 }} />
        <div style={{ position: "absolute", left: `calc(${t * 100}% - 7px)`, top: 2, width: 14, height: 14, borderRadius: 7, background: color, boxShadow: `0 0 6px ${color}` }} />
      </div>
      <span data-ratchet-value={label} style={{ width: 56, textAlign: "right", fontFamily: GROTESK, fontSize: 14, fontWeight: 700, color }}>{shown}</span>
    </div>
  );
}

function RatchetPreview({ count, timing, decay }) {
  const hits = ratchetHits(count, timing, decay);
  return (
    <div style={{ display: "flex", alignItems: "center", gap: 8 }}>
      <span style={{ width: 64, fontFamily: GROTESK, fontSize: 13, fontWeight: 700, color: GREEN }}>PREVIEW</span>
      <div style={{ flex: 1, height: 38, background: "rgba(0,0,0,0.45)", border: "1px solid #1f2a24", borderRadius: 4 }}>
        <svg width="100%" height="100%" viewBox="0 0 320 22" preserveAspectRatio="none" data-ratchet-preview="">
          {hits.map((h, k) => {
            const height = 18 * h.vel;
            return <rect key={k} data-hit={k} data-pos={h.pos.toFixed(4)} x={6 + h.pos * 308 - 1} y={22 - height} width={2} height={height} fill={GREEN} />;
          })}
        </svg>
      </div>
    </div>
  );
}

function RatchetPopup({ view }) {
  const { m, ui } = view;
  const { cluster: c, step: s } = ui.ratchetEdit;
  const key = ratchetKey(c, s);
  const rec = { ...RATCHET_DEFAULTS, ...(m.ratchets[key] || {}) };
  const set = (patch) => view.updateRatchet && view.updateRatchet(key, patch);
  return (
    <PopupFrame kind="ratchet" pos={ui.ratchetPos} size={RATCHET_POPUP} bg="#0c0e14" rim={GREEN} title="RATCHET" edit={ui.ratchetEdit} gap={14}
      onClose={() => view.closeRatchetEdit && view.closeRatchetEdit()}>
      <RatchetSlider label="COUNT" value={rec.count} min={1} max={8} step={1} color={GREEN} suffix="x" onChange={(v) => set({ count: v })} />
      <RatchetSlider label="TIMING" value={rec.timing} min={0} max={1} step={0.01} color="#5bd9d9" displayValue={timingLabel(rec.timing)}
        onChange={(v) => set({ timing: v })} />
      <RatchetSlider label="DECAY" value={rec.decay} min={0} max={100} step={1} color="#c8e64e" suffix="%" onChange={(v) => set({ decay: v })} />
      <RatchetPreview count={rec.count} timing={rec.timing} decay={rec.decay} />
    </PopupFrame>
  );
}

export function StepEditPopups({ view }) {
  const { ui } = view;
  return (
    <>
      {ui.ratchetEdit && <RatchetPopup view={view} />}
      {ui.holdEdit && <HoldPopup view={view} />}
    </>
  );
}

const HINT_CSS = `
@keyframes padHintBob { 0%, 100% { transform: translateY(-6px); } 50% { transform: translateY(6px); } }
@keyframes padHintSlide { 0%, 100% { transform: translateX(-6px); } 50% { transform: translateX(6px); } }
@keyframes padHintPulse { 0%, 100% { opacity: 0.5; } 50% { opacity: 1; } }
`;

export function MinimalHintPanel({ view }) {
  const { ui } = view;
  if (!ui.hideDetails || ui.cofOpen) return null;
  const accent = (ui.tw && ui.tw.accent) || "#b97cff";
  const pulse = endlessPulse("padHintPulse", 1400);
  const label = (title, sub) => (
    <div>
      <div style={{ fontSize: 15, fontWeight: 700, color: accent }}>{title}</div>
      <div style={{ fontSize: 11, color: "#cfc6b0" }}>{sub}</div>
    </div>
  );
  return (
    <div data-hint-panel="" style={{ position: "absolute", left: 18, top: 18, zIndex: 65, pointerEvents: "none", fontFamily: MONO,
      background: "rgba(8,6,14,0.78)", border: `1px solid ${accent}88`, borderRadius: 10, padding: "10px 14px",
      display: "flex", flexDirection: "column", gap: 10 }}>
      <style>{HINT_CSS}</style>
      <div style={{ display: "flex", alignItems: "center", gap: 12 }}>
        <svg width={60} height={60} viewBox="0 0 60 60">
          <g style={{ animation: endlessMotion("padHintBob", 1400) }}>
            <circle cx={26} cy={30} r={14} fill="#000" stroke={accent} strokeWidth={1.5} />
            <text x={26} y={30} fill="#fff" fontSize={10} fontWeight={700} textAnchor="middle" dominantBaseline="central">C4</text>
          </g>
          <g style={{ animation: pulse }} fill="#fff">
            <path d="M50 14 L55 22 L45 22 Z" />
            <path d="M50 46 L55 38 L45 38 Z" />
          </g>
        </svg>
        {label("PITCH", "drag \u2195 in circle")}
      </div>
      <div style={{ display: "flex", alignItems: "center", gap: 12 }}>
        <svg width={100} height={40} viewBox="0 0 100 40">
          <g style={{ animation: pulse }} fill="#ffd340">
            <path d="M4 20 L11 15 L11 25 Z" />
            <path d="M96 20 L89 15 L89 25 Z" />
          </g>
          <g style={{ animation: endlessMotion("padHintSlide", 1400) }}>
            <rect x={22} y={8} width={56} height={14} rx={7} fill="#ff9a1f" />
            <line x1={25} y1={28} x2={60} y2={28} stroke="#ffd340" strokeWidth={2} />
            <path d="M64 28 L59 25 L59 31 Z" fill="#ffd340" />
          </g>
        </svg>
        {label("GATE", "drag \u2194 on pad")}
      </div>
    </div>
  );
}
