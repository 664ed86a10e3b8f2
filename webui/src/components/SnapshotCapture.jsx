// The main view's way into the snapshot sequencer: the camera in the gutter column and the
// SNAPSHOT SEQUENCER button of the global rail.
import { snapRunState } from "../logic/snapshotModel.js";
import { endlessPulse } from "./animations.js";

const SHUTTER_MS = 280;

function shutterEase(t) {
  const raw = t < 0.42 ? t / 0.42 : 1 - (t - 0.42) / 0.58;
  return raw < 0.5 ? 2 * raw * raw : 1 - ((2 - 2 * raw) ** 2) / 2;
}

export function CameraShutterButton({ armed, onArm, infoId, width = 120, height = 108 }) {
  const { useState, useRef, useEffect } = React;
  const [angle, setAngle] = useState(-62);
  const [clicked, setClicked] = useState(false);
  const raf = useRef(0);
  useEffect(() => () => cancelAnimationFrame(raf.current), []);
  const click = () => {
    if (onArm) onArm();
    if (raf.current) return; // a click during the animation re-arms without restarting it
    const t0 = performance.now();
    setClicked(true);
    const frame = (now) => {
      const t = Math.min(1, (now - t0) / SHUTTER_MS);
      setAngle(-62 + 80 * shutterEase(t));
      if (t < 1) { raf.current = requestAnimationFrame(frame); return; }
      raf.current = 0;
      setAngle(-62);
      setClicked(false);
    };
    raf.current = requestAnimationFrame(frame);
  };
  const cls = "snap-cam-wrap" + (clicked ? " snap-cam-clicked" : "") + (armed ? " snap-cam-armed" : "");
  const stroke = "#ffb3d9";
  const fill = "#14110d";
  return (
    <div
      role="button"
      className={cls}
      data-info-id={infoId}
      title={armed
        ? "Snapshot armed \u2014 click an EMPTY slot in the snapshot sequencer to store it"
        : "SNAPSHOT \u2014 click then pick an empty slot to store the locked pattern into"}
      onClick={click}
      style={{ width, height, cursor: "pointer", color: stroke, transform: clicked ? "scale(1.18)" : "none", transition: "transform 120ms" }}
    >
      <svg className="snap-cam-svg" width={width} height={height} viewBox="0 0 520 460" preserveAspectRatio="xMidYMid meet">
        <g className="snap-cam-flash" style={{ transformOrigin: "131px 138px" }}>
          {[210, 160, 110, 66, 22].map((r, i) => <circle key={r} cx={131} cy={138} r={r} fill="#ffe14a" opacity={0.12 + i * 0.14} />)}
          {Array.from({ length: 7 }, (_, i) => (
            <line key={i} x1={131} y1={138} x2={131 + 230 * Math.cos((i / 7) * 2 * Math.PI)} y2={138 + 230 * Math.sin((i / 7) * 2 * Math.PI)}
              stroke="#ffe14a" strokeWidth={6} />
          ))}
        </g>
        <rect x={40} y={130} width={440} height={280} rx={36} fill={fill} stroke={stroke} strokeWidth={10} />
        <path d="M180 130 L205 82 L315 82 L340 130" fill={fill} stroke={stroke} strokeWidth={10} strokeLinejoin="round" />
        <rect className="snap-cam-hotshoe" x={230} y={62} width={60} height={20} rx={4} stroke={stroke} strokeWidth={6} />
        <circle className="snap-cam-dot" cx={90} cy={170} r={10} />
        <circle className="snap-cam-dot" cx={120} cy={170} r={7} />
        <rect x={378} y={156} width={62} height={36} rx={6} fill="none" stroke={stroke} strokeWidth={6} />
        <circle cx={260} cy={266} r={86} fill={fill} stroke={stroke} strokeWidth={10} />
        <circle cx={260} cy={266} r={66} fill="none" stroke={stroke} strokeWidth={6} />
        <circle cx={260} cy={266} r={48} fill="none" stroke={stroke} strokeWidth={4} />
        <g>
          {Array.from({ length: 6 }, (_, i) => (
            <path key={i} className="snap-blade" d="M0 -8 L44 -2 L40 14 Z" fill={stroke}
              transform={`translate(260 266) rotate(${60 * i}) translate(44 0) rotate(${angle})`} />
          ))}
        </g>
        {clicked ? null : <circle className="snap-cam-lens-hl" cx={236} cy={240} r={12} />}
      </svg>
    </div>
  );
}

const Glyph = ({ idle, colour }) => (idle
  ? <svg width={13} height={13} viewBox="0 0 13 13"><rect x={2} y={1} width={3} height={11} fill={colour} /><rect x={8} y={1} width={3} height={11} fill={colour} /></svg>
  : <svg width={13} height={13} viewBox="0 0 13 13"><path d="M2 1 L12 6.5 L2 12 Z" fill={colour} /></svg>);

const CameraGlyph = ({ colour }) => (
  <svg width={22} height={22} viewBox="0 0 22 22" fill="none" stroke={colour} strokeWidth={1.5}>
    <rect x={2} y={6} width={18} height={13} rx={2} />
    <path d="M7 6 L9 3 H13 L15 6" />
    <circle cx={11} cy={12.5} r={3.5} />
  </svg>
);

export function SnapSeqButton({ view }) {
  const { m, ui } = view;
  const run = snapRunState(m.snapSlots, m.snapAutoplay, ui.snapSeqActive);
  let look;
  if (ui.pendingSnap) look = { color: "#f5e116", borderColor: "#f5e116", background: "rgba(245,225,22,0.18)", boxShadow: "0 0 12px #f5e116" };
  else if (run.snapFlash) look = { color: run.snapAccent, borderColor: run.snapAccent, background: run.snapAccent + "1a", boxShadow: `0 0 12px ${run.snapAccent}` };
  else look = { color: "#7a7361", borderColor: "#3a3327", background: "rgba(0,0,0,0.4)", boxShadow: "none" };
  const pulsing = ui.pendingSnap || run.snapFlash;
  return (
    <div style={{ display: "flex", alignItems: "center", marginTop: 8 }}>
      <div style={{ width: 118, flex: "none", fontSize: 11, fontWeight: 700, color: "#dfe7e0", lineHeight: 1.25, pointerEvents: "none" }}>
        SNAPSHOT<br />SEQUENCER
      </div>
      <button
        type="button"
        data-info-id="snap_shot"
        data-snap-seq-button=""
        data-label={run.snapLabel}
        onClick={() => (ui.snapSeqActive ? view.closeSnapSeq() : view.openSnapSeq())}
        style={{
          marginLeft: 8, marginRight: 10, flex: 1, height: 34, display: "flex", alignItems: "center", justifyContent: "center", gap: 8,
          border: "1px solid", borderRadius: 6, cursor: "pointer", fontFamily: "inherit", fontSize: 10, fontWeight: 700,
          letterSpacing: "0.18em", transition: "color 200ms, border-color 200ms, background 200ms, box-shadow 200ms",
          animation: pulsing ? endlessPulse("snapDockArmedPulse", 900) : "none", ...look,
        }}
      >
        <CameraGlyph colour={look.color} />
        <span>{run.snapLabel}</span>
        <Glyph idle={run.snapIdle} colour={look.color} />
      </button>
    </div>
  );
}

const CAM_EASE = "right 260ms cubic-bezier(0.34, 1.56, 0.64, 1)";

export function SnapshotCamera({ view, right }) {
  const { ui } = view;
  return (
    <>
      <div style={{ position: "absolute", right, top: ui.snapCamTop, width: 92, height: 82, zIndex: 60, transition: CAM_EASE }}>
        <CameraShutterButton armed={ui.pendingSnap} onArm={view.armPendingSnap} infoId="snap_shot" width={92} height={82} />
      </div>
      <div style={{
        position: "absolute", right, top: ui.snapCamTop + 76, width: 92, textAlign: "center", zIndex: 60, pointerEvents: "none",
        color: "#fff", fontSize: 10, fontWeight: 700, letterSpacing: "0.22em", textShadow: "0 0 6px #ff7ad9", transition: CAM_EASE,
      }}>SNAPSHOT</div>
    </>
  );
}
