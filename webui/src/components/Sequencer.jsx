// Step pads of one cluster, drawn as an octagon with step 0 on the top edge and the steps
// running clockwise, and the linked mode's per-cluster wall-clock playheads.
import { octagonPadPositions, octagonPath, TAU } from "../logic/octagon.js";
import { rangeWindow, inRange, pitchColour, buildClusterSubseq } from "../logic/padRules.js";
import { allClusterSlots, slotAt, idleHeads, walkKey } from "../logic/parallelPlayheads.js";

const PLAYHEAD_DEFAULT = "#ff2bd6";
const RANGE_GREEN = "#b5f5a8";
const RED = "#ff3838";
const NOTE_LABEL = /^([A-G]#?-?\d+)([+-]\d+\u00a2)$/;
const noPointer = { pointerEvents: "none" };

// Geometry depends on the radius only; cached so the memoised pads get the same objects each render.
const geometryCache = new Map();
function geometry(radius) {
  let g = geometryCache.get(radius);
  if (!g) {
    g = { ...octagonPadPositions(radius), path: octagonPath(radius) };
    geometryCache.set(radius, g);
  }
  return g;
}

// React is read at render time only, so memoised parts are made on first use.
const memoCache = new Map();
function memo(component) {
  let m = memoCache.get(component);
  if (!m) {
    m = React.memo(component);
    memoCache.set(component, m);
  }
  return m;
}

function Defs({ index }) {
  return (
    <defs>
      <filter id={"padDrop3D-" + index} x="-30%" y="-60%" width="160%" height="240%">
        <feGaussianBlur in="SourceAlpha" stdDeviation="1.3" />
        <feOffset dx="1.4" dy="2.2" result="off" />
        <feComponentTransfer><feFuncA type="linear" slope="0.55" /></feComponentTransfer>
        <feMerge><feMergeNode /><feMergeNode in="SourceGraphic" /></feMerge>
      </filter>
      <linearGradient id={"padTopGloss-" + index} x1="0" y1="0" x2="0" y2="1">
        <stop offset="0%" stopColor="#fff" stopOpacity="0.55" />
        <stop offset="32%" stopColor="#fff" stopOpacity="0.16" />
        <stop offset="58%" stopColor="#fff" stopOpacity="0" />
        <stop offset="100%" stopColor="#000" stopOpacity="0.38" />
      </linearGradient>
      <linearGradient id={"padLeftArch-" + index} x1="0" y1="0" x2="1" y2="0">
        <stop offset="0%" stopColor="#fff" stopOpacity="0.45" />
        <stop offset="22%" stopColor="#fff" stopOpacity="0.18" />
        <stop offset="45%" stopColor="#fff" stopOpacity="0" />
      </linearGradient>
      <filter id={"glow-" + index} x="-100%" y="-100%" width="300%" height="300%">
        <feGaussianBlur in="SourceGraphic" stdDeviation="3" result="a" />
        <feGaussianBlur in="SourceGraphic" stdDeviation="6" result="b" />
        <feMerge><feMergeNode in="b" /><feMergeNode in="a" /><feMergeNode in="SourceGraphic" /></feMerge>
      </filter>
      <filter id={"softGlow-" + index} x="-100%" y="-100%" width="300%" height="300%">
        <feGaussianBlur in="SourceGraphic" stdDeviation="1.6" result="a" />
        <feMerge><feMergeNode in="a" /><feMergeNode in="SourceGraphic" /></feMerge>
      </filter>
      <filter id={"shadowBlur-" + index} x="-20%" y="-20%" width="140%" height="140%">
        <feGaussianBlur stdDeviation="2" />
      </filter>
    </defs>
  );
}

// The halo's rings: one close to the outline, three waves further out, all "#5fb3ff".
const HALO_BLUE = "#5fb3ff";
const HALO_RINGS = [
  { gap: 8, width: 5, animation: "quillPairPulseRing 520ms ease-out 1 both" },
  ...[0, 150, 300].map((delay, k) => ({ gap: 28, width: [5, 4.4, 3.8][k], animation: `quillPairWave 1200ms ease-out ${delay}ms 1 both` })),
];

// The pair halo is a layer of page elements under the octagon's drawing, not SVG: each ring is
// a round border with its glow (a box shadow), drawn once into a layer of its own, and the
// animations move only that layer's opacity and scale, so the compositor plays them without
// painting the pads again on every frame. It stays mounted (hidden while its pair is silent);
// each new key restarts its rings' animations in place, which looks like a fresh mount. The
// animations are looked up once, after the first frame, when styles are up to date. It is
// centred in the octagon's positioned box, which has the octagon's size.
function PairHalo({ r, size, flash }) {
  const { useRef, useEffect, useLayoutEffect } = React;
  const ref = useRef(null);
  const anims = useRef(null);
  const first = useRef(true);
  useEffect(() => {
    let timer = 0;
    const raf = requestAnimationFrame(() => {
      timer = setTimeout(() => {
        const g = ref.current;
        anims.current = g && g.getAnimations ? g.getAnimations({ subtree: true }) : [];
      }, 0);
    });
    return () => { cancelAnimationFrame(raf); clearTimeout(timer); };
  }, []);
  useLayoutEffect(() => {
    if (first.current) { first.current = false; return; }
    for (const a of anims.current || []) {
      a.currentTime = 0;
      a.play();
    }
  }, [flash.key]);
  return (
    <div ref={ref} data-pair-halo="" data-pair-flash={flash.active ? flash.key : undefined}
      style={{ position: "absolute", left: size / 2, top: size / 2, width: 0, height: 0, pointerEvents: "none", visibility: flash.active ? "visible" : "hidden" }}>
      {HALO_RINGS.map((ring, k) => {
        const d = 2 * (r + ring.gap) + ring.width;
        return (
          <div key={k} style={{
            position: "absolute", left: -d / 2, top: -d / 2, width: d, height: d, boxSizing: "border-box", borderRadius: "50%",
            border: `${ring.width}px solid ${HALO_BLUE}`,
            boxShadow: `0 0 14px 2px ${HALO_BLUE}b3, inset 0 0 14px 2px ${HALO_BLUE}b3`,
            animation: ring.animation, willChange: "transform, opacity",
          }} />
        );
      })}
    </div>
  );
}

function ActiveFigure({ index, mids, steps, color }) {
  const pts = mids.filter((_, i) => steps && steps[i]);
  if (pts.length < 2) return null;
  const shadow = { transform: "translate(2.5px, 3.5px)", pointerEvents: "none" };
  if (pts.length === 2) {
    const [a, b] = pts;
    return (
      <g style={noPointer} data-figure="line">
        <line x1={a.x} y1={a.y} x2={b.x} y2={b.y} stroke="#000" strokeWidth={1.5} filter={`url(#shadowBlur-${index})`} style={shadow} />
        <line x1={a.x} y1={a.y} x2={b.x} y2={b.y} stroke={color} strokeWidth={1.5} strokeOpacity={0.65} />
      </g>
    );
  }
  const points = pts.map((p) => p.x + "," + p.y).join(" ");
  return (
    <g style={noPointer} data-figure="polygon">
      <polygon points={points} fill="#000" filter={`url(#shadowBlur-${index})`} style={shadow} />
      <polygon points={points} fill={color} fillOpacity={0.28} stroke={color} strokeOpacity={0.7} />
    </g>
  );
}

function Pad(props) {
  const {
    i, p, s, index, on, muted, ratchet, editing, disabled, active, outOfRange, raw, hasRaws, accent, playheadColor,
    hold, minimal, deterministic, gate, showGate, onToggle, onDetPadPointerDown,
  } = props;
  const L = 0.3 * s;
  const T = 0.072 * s;
  const ratcheted = ratchet > 1;
  const onColour = hasRaws ? pitchColour(raw) : accent;
  const fill = disabled ? "#1a1a1a" : muted ? "#000" : ratcheted ? "transparent" : on ? onColour : "transparent";
  const stroke = disabled ? "#555" : editing || ratcheted ? "#3aff8a" : muted ? "#6a6a6a" : "currentColor";
  const strokeWidth = editing ? 2.2 : ratcheted ? 1.6 : active ? 2 : 1;
  const bodyOpacity = disabled ? 0.6 : muted ? 1 : on ? 1 : active ? 0.9 : 0.55;
  const lit = on && !ratcheted && !muted && !disabled;
  let opacity = disabled ? 0.2 : 1;
  if (outOfRange && !minimal) opacity *= 0.25;
  const ring = (d, extra) => ({ x: -L / 2 - d, y: -T / 2 - d, width: L + 2 * d, height: T + 2 * d, rx: T / 2 + d, ...extra });
  const bodyEvents = disabled ? "none" : "all";
  const click = deterministic ? undefined : (e) => onToggle && onToggle(i, e);
  const down = deterministic ? (e) => onDetPadPointerDown && onDetPadPointerDown(i, e, "gate") : undefined;
  const cursor = deterministic ? "ew-resize" : "pointer";
  const holdCount = hold && hold.count > 1 ? hold.count : 0;
  const holdMuted = !!(hold && hold.muted);
  const g = gate == null ? 0.5 : gate;
  const trackLen = L - 6;
  const gateLen = trackLen * Math.min(1, Math.max(0.02, g));
  const gy = T / 2 + 4;
  return (
    <g transform={`translate(${p.x} ${p.y}) rotate(${p.angle})`} data-pad={i} data-disabled={disabled ? 1 : 0}
      data-in-range={outOfRange ? 0 : 1} style={{ opacity, transition: "opacity 180ms ease" }}>
      {deterministic && !disabled && (
        <rect {...ring(4)} fill="transparent" style={{ pointerEvents: "all", cursor }} onPointerDown={down} data-hit-margin={i} />
      )}
      <rect data-step={i} data-on={on ? 1 : 0} {...ring(0)} fill={fill} stroke={stroke} strokeWidth={strokeWidth}
        opacity={bodyOpacity} filter={lit ? `url(#padDrop3D-${index})` : undefined}
        style={{ pointerEvents: bodyEvents, cursor }} onClick={click} onPointerDown={down} />
      {lit && (
        <g style={noPointer}>
          <rect {...ring(0)} fill={`url(#padTopGloss-${index})`} />
          <rect {...ring(0)} fill={`url(#padLeftArch-${index})`} />
        </g>
      )}
      {editing && !disabled && <rect {...ring(3)} fill="none" stroke="#3aff8a" strokeWidth={1} opacity={0.55} style={noPointer} />}
      {ratcheted && !minimal && <Slivers n={ratchet} L={L} T={T} muted={muted} on={on} colour={onColour} />}
      {deterministic && showGate && on && (
        <g style={noPointer} filter={`url(#softGlow-${index})`} data-gate-bar={i}>
          <line x1={-trackLen / 2} y1={gy} x2={trackLen / 2} y2={gy} stroke="#000" strokeOpacity={0.55} strokeWidth={2.2} />
          <line x1={-trackLen / 2} y1={gy} x2={-trackLen / 2 + gateLen} y2={gy} stroke="#ffd340" strokeWidth={2} />
          <polygon points={`${-trackLen / 2 + gateLen + 3},${gy} ${-trackLen / 2 + gateLen - 1},${gy - 2.5} ${-trackLen / 2 + gateLen - 1},${gy + 2.5}`} fill="#ffd340" />
        </g>
      )}
      {muted && <rect {...ring(0)} fill="none" stroke="#ff2a2a" strokeWidth={1.4} filter={`url(#softGlow-${index})`} style={noPointer} />}
      {/* Kept mounted and only shown while active: the playhead moves every step. */}
      <rect data-playhead={active ? i : undefined} {...ring(2)} fill={playheadColor} fillOpacity={0.35} stroke={playheadColor}
        strokeWidth={1.8} filter={`url(#glow-${index})`} display={active ? "inline" : "none"} style={noPointer} />
      {holdCount > 0 && !minimal && (
        <g style={noPointer} data-hold={holdCount}>
          <rect {...ring(3)} fill="none" stroke="#ff2e4d" strokeWidth={1.6} opacity={holdMuted ? 0.45 : 0.9}
            filter={holdMuted ? undefined : `url(#softGlow-${index})`} />
          <text x={L / 2 + 8} y={0} transform={`rotate(${-p.angle} ${L / 2 + 8} 0)`} fill="#ff6e84" fontSize={7} fontWeight={700}
            textAnchor="middle" dominantBaseline="central" opacity={holdMuted ? 0.6 : 0.95}>{"H" + holdCount}</text>
        </g>
      )}
    </g>
  );
}

function Slivers({ n, L, T, muted, on, colour }) {
  const inner = L - 4;
  const w = (inner - (n - 1)) / n;
  const h = T - 4;
  const look = muted ? { fill: "#1a1a1a", opacity: 0.45, stroke: "#4a2a2a", strokeOpacity: 0.6 }
    : on ? { fill: colour, opacity: 1 } : { fill: "#1a1a22", opacity: 0.5 };
  return (
    <g style={noPointer} data-slivers={n}>
      {Array.from({ length: n }, (_, k) => (
        <rect key={k} x={-inner / 2 + k * (w + 1)} y={-h / 2} width={w} height={h} rx={Math.min(w, h) / 2} {...look} />
      ))}
    </g>
  );
}

function NoteCircle({ i, pad, s, label, color, index, big, onEnter, onLeave, onDown }) {
  const cx = pad.x - 0.13 * s * pad.nx;
  const cy = pad.y - 0.13 * s * pad.ny;
  const R = 0.055 * s;
  const m = NOTE_LABEL.exec(label || "");
  const stacked = 0.03 * s;
  return (
    <g transform={`translate(${cx} ${cy})`} data-note-circle={i}>
      <g style={{ transform: `scale(${big ? 2.35 : 1})`, transformOrigin: "0px 0px", transition: "transform 340ms cubic-bezier(0.34, 1.56, 0.64, 1)", pointerEvents: "none" }}>
        <circle r={R} fill="#000" stroke={color} strokeOpacity={0.7} filter={`url(#softGlow-${index})`} />
        {m ? (
          <text fill="#fff" fontWeight={700} textAnchor="middle" fontSize={stacked}>
            <tspan x={0} y={-stacked * 0.15}>{m[1]}</tspan>
            <tspan x={0} y={stacked * 0.95} fill="#bfe7ff" fontSize={stacked * 0.82}>{m[2]}</tspan>
          </text>
        ) : (
          <text fill="#fff" fontWeight={700} textAnchor="middle" dominantBaseline="central" fontSize={0.04 * s}>{label || ""}</text>
        )}
      </g>
      <circle r={R + 8} fill="transparent" data-note-hit={i} style={{ pointerEvents: "all", cursor: "ns-resize" }}
        onPointerEnter={onEnter} onPointerLeave={onLeave} onPointerDown={onDown} />
    </g>
  );
}

function TripletDot({ d, s, r, verts, on, masked, playing, color, playheadColor, onToggle }) {
  const v = verts[d === 0 ? 3 : 6];
  const len = Math.hypot(v.x, v.y) || 1;
  const x = (v.x / len) * 0.62 * s;
  const y = (v.y / len) * 0.62 * s;
  const dotR = Math.max(3, 0.026 * s);
  const maskedLook = masked && !playing;
  const stemColour = maskedLook ? "#6a6a6a" : color;
  const fill = playing ? playheadColor : maskedLook ? "#000" : on ? color : "transparent";
  const rim = playing ? playheadColor : maskedLook ? "#6a6a6a" : color;
  return (
    <g data-triplet={d} data-on={on ? 1 : 0} data-playing={playing ? 1 : 0} opacity={masked && !on ? 0.45 : 1}>
      <line x1={(v.x / len) * r} y1={(v.y / len) * r} x2={x} y2={y} stroke={stemColour} strokeWidth={1.2}
        strokeOpacity={on ? 0.7 : 0.32} style={noPointer} />
      {maskedLook && <circle cx={x} cy={y} r={dotR + 1.5} fill="none" stroke="#ff2a2a" data-triplet-ring="masked"
        style={{ pointerEvents: "none", filter: "drop-shadow(0 0 2px #ff2a2a) drop-shadow(0 0 4px rgba(255, 42, 42, 0.6))" }} />}
      {playing && <circle cx={x} cy={y} r={dotR + 5} fill="none" stroke={playheadColor} strokeOpacity={0.6} data-triplet-ring="playing"
        style={{ pointerEvents: "none", filter: `drop-shadow(0 0 3px ${playheadColor}) drop-shadow(0 0 6px ${playheadColor})` }} />}
      <circle cx={x} cy={y} r={dotR} fill={fill} stroke={rim} strokeOpacity={playing || on ? 1 : 0.45} strokeWidth={playing ? 2 : 1} style={noPointer} />
      <circle cx={x} cy={y} r={dotR + 4} fill="transparent" style={{ pointerEvents: "all", cursor: "pointer" }}
        onClick={(e) => { e.stopPropagation(); if (onToggle) onToggle(d); }} />
    </g>
  );
}

function RangeHandle({ which, mid, s, showLabel, onDown, onEnter, onLeave }) {
  const u = 0.024 * s * 0.85;
  const dir = which === "start" ? 1 : -1;
  const tri = `${2.2 * u * dir},0 ${-0.6 * u * dir},${-u} ${-0.6 * u * dir},${u}`;
  const lx = mid.x + mid.nx * 3.6 * u;
  const ly = mid.y + mid.ny * 3.6 * u;
  return (
    <g data-range-handle={which}>
      <g transform={`translate(${mid.x} ${mid.y}) rotate(${mid.angle})`}>
        <polygon points={tri} fill={RED} stroke="#1a0000" strokeWidth={0.6} style={{ filter: `drop-shadow(0 0 2px ${RED})`, pointerEvents: "none" }} />
        <circle r={3 * u} fill="transparent" style={{ pointerEvents: "all", cursor: "grab" }}
          onPointerDown={(e) => { e.preventDefault(); if (onDown) onDown(which, e); }}
          onPointerEnter={onEnter} onPointerLeave={onLeave} />
      </g>
      {showLabel && (
        <text x={lx} y={ly} textAnchor="middle" dominantBaseline="central" fill={RED} fontWeight={700} fontSize={0.058 * s}
          letterSpacing="0.12em" data-range-label={which}
          style={{ pointerEvents: "none", transformBox: "fill-box", transformOrigin: "center", animation: "rangeDragLabelIn 180ms ease-out both", filter: `drop-shadow(0 0 3px ${RED})` }}>
          {which === "start" ? "START" : "END"}
        </text>
      )}
    </g>
  );
}

export function OctagonSequencer(props) {
  const { useState } = React;
  const {
    size: s, index, steps, stepRaws, active = null, accent = "#e89318", shapeColor, playheadColor = PLAYHEAD_DEFAULT,
    mutedSteps, ratchetSteps, ratchetEditing = null, holdInfos, disabledSteps, disabledFromStep = 8, slotStart, slotEnd,
    rangeDragging = null, onRangeMouseDown, tripletsActive, tripletBits, activeTriplet = -1, onTripletToggle, pairFlash,
    hideDetails, deterministic, stepLabels, stepGates, onToggle, onDetPadPointerDown, meta,
  } = props;
  const [hoveredDetStep, setHoveredDetStep] = useState(-1);
  const [draggingDetStep, setDraggingDetStep] = useState(-1);
  const [hoveredRangeHandle, setHoveredRangeHandle] = useState(null);

  const r = 0.42 * s;
  const margin = Math.round(0.18 * s);
  const box = s + 2 * margin;
  const padGeo = geometry(0.5 * s);
  const outline = geometry(r);
  const PadM = memo(Pad);
  const DefsM = memo(Defs);
  const colour = shapeColor || accent;
  const win = rangeWindow(slotStart, slotEnd);
  const partial = win.length < 8;
  const playing = active !== null && active !== undefined;
  const isDisabled = (i) => (disabledSteps ? !!disabledSteps[i] : i >= disabledFromStep);
  const minimal = !!hideDetails;

  const pressNote = (i, e) => {
    setDraggingDetStep(i);
    const clear = () => {
      setDraggingDetStep((cur) => (cur === i ? -1 : cur));
      window.removeEventListener("pointerup", clear);
      window.removeEventListener("pointercancel", clear);
    };
    window.addEventListener("pointerup", clear);
    window.addEventListener("pointercancel", clear);
    if (onDetPadPointerDown) onDetPadPointerDown(i, e, "pitch");
  };

  return (
    <>
    {pairFlash && <PairHalo r={r} size={s} flash={pairFlash} />}
    <svg width={box} height={box} viewBox={`${-box / 2} ${-box / 2} ${box} ${box}`} data-cluster={index}
      style={{ position: "relative", overflow: "visible", margin: -margin, pointerEvents: "none", display: "block", fontFamily: "'JetBrains Mono', monospace" }}>
      <DefsM index={index} />
      {playing && <polygon points={outline.path} fill={accent} fillOpacity={0.14} style={noPointer} />}
      <polygon points={outline.path} fill="none" stroke="currentColor" strokeWidth={playing ? 1.5 : 1}
        strokeOpacity={playing ? 0.45 : 0.18} style={noPointer} />
      {partial && (
        <g filter={`url(#softGlow-${index})`} style={noPointer} data-range-edges={win.length}>
          {outline.verts.map((v, i) => {
            if (!inRange(i, win)) return null;
            const w = outline.verts[(i + 1) % 8];
            return <line key={i} x1={v.x} y1={v.y} x2={w.x} y2={w.y} stroke={RANGE_GREEN} strokeWidth={2} strokeLinecap="round" />;
          })}
        </g>
      )}
      <ActiveFigure index={index} mids={outline.pads} steps={steps} color={colour} />
      {padGeo.pads.map((p, i) => (
        <PadM key={i} i={i} p={p} s={s} index={index} on={!!(steps && steps[i])} muted={!!(mutedSteps && mutedSteps[i])}
          ratchet={ratchetSteps ? ratchetSteps[i] || 0 : 0} editing={ratchetEditing === i} disabled={isDisabled(i)}
          active={playing && active === i} outOfRange={!inRange(i, win)} raw={stepRaws ? stepRaws[i] : 0} hasRaws={!!stepRaws}
          accent={accent} playheadColor={playheadColor} hold={holdInfos ? holdInfos[i] : null} minimal={minimal}
          deterministic={!!deterministic} gate={stepGates ? stepGates[i] : null} showGate={!!stepGates}
          onToggle={onToggle} onDetPadPointerDown={onDetPadPointerDown} />
      ))}
      {deterministic && stepLabels && padGeo.pads.map((p, i) => (steps && steps[i] && !isDisabled(i) ? (
        <NoteCircle key={i} i={i} pad={p} s={s} label={stepLabels[i]} color={colour} index={index}
          big={hoveredDetStep === i || draggingDetStep === i}
          onEnter={() => setHoveredDetStep(i)} onLeave={() => setHoveredDetStep((cur) => (cur === i ? -1 : cur))}
          onDown={(e) => pressNote(i, e)} />
      ) : null))}
      {!minimal && (
        <g style={noPointer} textAnchor="middle" fill="currentColor">
          <text y={-0.07 * s} fontSize={0.045 * s} opacity={0.6}>{"SEQ." + String(index + 1).padStart(2, "0")}</text>
          {meta && meta.note ? <text y={0.03 * s} fontSize={0.11 * s} fontWeight={700} fontFamily="'Space Grotesk', sans-serif">{meta.note}</text> : null}
          {meta && meta.name ? <text y={0.09 * s} fontSize={0.04 * s}>{meta.name}</text> : null}
        </g>
      )}
      {tripletsActive && !minimal && [0, 1].map((d) => (
        <TripletDot key={d} d={d} s={s} r={r} verts={outline.verts} on={!!(tripletBits && tripletBits[d])}
          masked={!!(mutedSteps && mutedSteps[d === 0 ? 2 : 5])} playing={activeTriplet === d} color={colour}
          playheadColor={playheadColor} onToggle={onTripletToggle} />
      ))}
      {!minimal && ["start", "end"].map((which) => (
        <RangeHandle key={which} which={which} mid={outline.pads[which === "start" ? win.start : win.end]} s={s}
          showLabel={rangeDragging ? rangeDragging === which : hoveredRangeHandle === which}
          onDown={onRangeMouseDown} onEnter={() => setHoveredRangeHandle(which)}
          onLeave={() => setHoveredRangeHandle((cur) => (cur === which ? null : cur))} />
      ))}
    </svg>
    </>
  );
}

/**
 * Linked mode's playheads: one wall-clock walk per cluster, restarted from zero whenever an
 * input changes. State changes only when some cluster's step or triplet does.
 */
export function useParallelPlayheads(o) {
  const { useState, useEffect, useRef } = React;
  const [heads, setHeads] = useState(idleHeads);
  const optsRef = useRef(o);
  optsRef.current = o;
  const key = walkKey(o || {});
  useEffect(() => {
    const opts = optsRef.current || {};
    if (!opts.playing || !opts.enabled) {
      setHeads((cur) => (cur.every((h) => h.step === -1 && h.triplet === -1) ? cur : idleHeads()));
      return undefined;
    }
    const slots = allClusterSlots(opts);
    let t0 = null;
    let raf = 0;
    let last = null;
    const frame = (now) => {
      if (t0 === null) t0 = now;
      const next = slots.map((list) => slotAt(list, now - t0));
      if (!last || next.some((h, c) => h.step !== last[c].step || h.triplet !== last[c].triplet)) {
        last = next;
        setHeads(next);
      }
      raf = requestAnimationFrame(frame);
    };
    raf = requestAnimationFrame(frame);
    return () => cancelAnimationFrame(raf);
  }, [key]);
  return heads;
}

Object.assign(window, {
  OctagonSequencer, useParallelPlayheads, octagonPadPositions, octagonPath, buildClusterSubseq, TAU,
});
