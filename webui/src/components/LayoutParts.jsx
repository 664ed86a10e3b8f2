// Graphics and buttons of the main canvas: rail buttons, the eraser drawing, the die, the
// logo pill with its card, the gutter buttons and the LOCK flash.
import { DTheme } from "../logic/tables.js";

export const PITCH_COLOUR = "#ffafcc";
export const RHYTHM_COLOUR = "#b5ead7";
export const PRODUCT_VERSION = "1.0.2";

// The rail buttons' dimming and easing live in a stylesheet, not inline, so that the snapshot
// sequencer's engaged rule (opacity and grayscale on [data-seq-dim]) wins over them: the
// disabled look has no specificity, and the buttons that dim keep the 240 ms dimming ease.
export const STACK_BUTTON_CSS = `
:where([data-stack-button]) { transition: background 180ms, color 180ms, border-color 180ms, opacity 180ms, filter 180ms; }
[data-stack-button][data-seq-dim] { transition: background 180ms, color 180ms, border-color 180ms, opacity 240ms, filter 240ms; }
:where([data-stack-button][aria-disabled="true"]) { opacity: 0.45; filter: saturate(0.2); }
`;

export function StackButton({ a, b, active, onClick, accent = DTheme.accent, style, disabled, ...rest }) {
  const look = disabled
    ? { background: "transparent", color: "#555", borderColor: "#3a3a3a", cursor: "not-allowed" }
    : active
      ? { background: accent, color: "#000", borderColor: accent, cursor: "pointer" }
      : { background: "transparent", color: DTheme.ink, borderColor: DTheme.panelEdge, cursor: "pointer" };
  return (
    <button
      type="button"
      {...rest}
      data-stack-button=""
      aria-disabled={disabled ? "true" : undefined}
      data-active={active ? "1" : "0"}
      onClick={(e) => { if (!disabled && onClick) onClick(e); }}
      style={{
        width: 80, height: 66, flex: "none", padding: 0, borderRadius: 6, borderStyle: "solid", borderWidth: 1,
        display: "flex", flexDirection: "column", alignItems: "center", justifyContent: "center", gap: 2,
        fontFamily: "inherit", fontSize: 13, fontWeight: 700, letterSpacing: "0.1em", lineHeight: 1.1,
        ...look, ...style,
      }}
    >
      {a ? <span>{a}</span> : null}
      <span>{b}</span>
    </button>
  );
}

// The eraser slides over a pencil line while pressed, rubbing it out; it eases back on release.
export function EraserButtonSVG({ pressed, color = PITCH_COLOUR }) {
  const { useState, useEffect, useRef } = React;
  const [p, setP] = useState(pressed ? 1 : 0);
  const pRef = useRef(p);
  useEffect(() => {
    let raf = 0;
    const target = pressed ? 1 : 0;
    const step = () => {
      const cur = pRef.current;
      const d = target - cur;
      const next = Math.abs(d) < 0.001 ? target : cur + d * 0.22;
      pRef.current = next;
      setP(next);
      if (next !== target) raf = requestAnimationFrame(step);
    };
    raf = requestAnimationFrame(step);
    return () => cancelAnimationFrame(raf);
  }, [pressed]);
  const cx = 234 + 76 * p;
  const cy = 198;
  const clipLeft = Math.max(246, Math.min(298, cx));
  const clipId = useRef("erase-clip-" + Math.random().toString(36).slice(2)).current;
  return (
    <svg width="100%" height="100%" viewBox="172 76 196 196" style={{ display: "block", pointerEvents: "none" }}>
      <defs>
        <clipPath id={clipId}><rect x={clipLeft} y={200} width={Math.max(0, 298 - clipLeft)} height={40} /></clipPath>
      </defs>
      <ellipse cx={cx + 6} cy={221} rx={26 * p + 2} ry={5} fill={color} opacity={0.12 * p} />
      <line x1={246} y1={220} x2={298} y2={220} stroke={color} strokeWidth={5} strokeLinecap="round" clipPath={`url(#${clipId})`} />
      <g transform={`translate(${cx} ${cy}) rotate(-34)`}>
        <rect x={-65} y={-29} width={130} height={58} rx={9} fill="rgba(255,175,204,0.62)" stroke={color} strokeWidth={3} />
        <rect x={-20} y={-29} width={16} height={58} fill={color} opacity={0.85} />
      </g>
    </svg>
  );
}

const PIPS = {
  1: [[50, 50]], 2: [[20, 20], [80, 80]], 3: [[20, 20], [50, 50], [80, 80]],
  4: [[20, 20], [80, 20], [20, 80], [80, 80]], 5: [[20, 20], [80, 20], [50, 50], [20, 80], [80, 80]],
  6: [[20, 20], [80, 20], [20, 50], [80, 50], [20, 80], [80, 80]],
};
const FACES = [[1, "translateZ(H)"], [6, "rotateY(180deg) translateZ(H)"], [3, "rotateY(90deg) translateZ(H)"],
  [4, "rotateY(-90deg) translateZ(H)"], [5, "rotateX(90deg) translateZ(H)"], [2, "rotateX(-90deg) translateZ(H)"]];

export function Dice3D({ rollTrigger, size = 44, color = PITCH_COLOUR }) {
  const { useState, useEffect, useRef } = React;
  const [angles, setAngles] = useState({ x: -20, y: 30 });
  const first = useRef(true);
  useEffect(() => {
    if (first.current) { first.current = false; return; }
    setAngles((a) => ({
      x: a.x + 720 + Math.floor(Math.random() * 360),
      y: a.y + 720 + Math.floor(Math.random() * 360),
    }));
  }, [rollTrigger]);
  const pip = 0.15 * size;
  return (
    <div style={{ width: size, height: size, perspective: 6 * size, pointerEvents: "none" }}>
      <div style={{
        position: "relative", width: size, height: size, transformStyle: "preserve-3d",
        transform: `rotateX(${angles.x}deg) rotateY(${angles.y}deg)`,
        transition: "transform 1400ms cubic-bezier(0.22, 1.32, 0.36, 1)",
      }}>
        {FACES.map(([n, tf]) => (
          <div key={n} style={{
            position: "absolute", inset: 0, background: "rgba(10,8,18,0.55)", border: `1.4px solid ${color}`,
            borderRadius: size * 0.12, transform: tf.replace("H", size / 2 + "px"), backfaceVisibility: "hidden",
          }}>
            {PIPS[n].map(([x, y], i) => (
              <span key={i} style={{
                position: "absolute", left: `calc(${x}% - ${pip / 2}px)`, top: `calc(${y}% - ${pip / 2}px)`,
                width: pip, height: pip, borderRadius: "50%", background: color,
              }} />
            ))}
          </div>
        ))}
      </div>
    </div>
  );
}

function PillowLayers({ children, style }) {
  return (
    <>
      <span className="glow" />
      <span className="body" style={style}>{children}</span>
      <span className="refl" />
      <span className="sheen" />
      <span className="rim" />
      <span className="pearl" />
    </>
  );
}

// The logo video is read into a blob: address before it is shown. WebKitGTK plays media only
// from http(s) and blob: addresses, never from the page's own custom scheme, where the plain
// path fails as a format error; every other browser plays either form.
const LOGO_VIDEO = "pillow-loop.mp4";
function useLogoVideoSource() {
  const { useState, useEffect } = React;
  const [src, setSrc] = useState(null);
  useEffect(() => {
    let address = null;
    let live = true;
    const useBlob = typeof fetch === "function" && typeof URL !== "undefined" && URL.createObjectURL;
    if (!useBlob) { setSrc(LOGO_VIDEO); return undefined; }
    fetch(LOGO_VIDEO)
      .then((r) => (r.ok ? r.blob() : Promise.reject(new Error("no video"))))
      .then((blob) => {
        if (!live) return;
        address = URL.createObjectURL(blob);
        setSrc(address);
      })
      .catch(() => { if (live) setSrc(LOGO_VIDEO); });
    return () => {
      live = false;
      if (address) URL.revokeObjectURL(address);
    };
  }, []);
  return src;
}

// The drift moves the whole pill, video and all, by a pixel or two over seconds. Where the view
// paints in software every new position repaints the pill and everything under it, so it
// moves in quarter-second steps (each well under half a pixel) instead of on every frame.
const WANDER = "corvane-wander 14s steps(14, jump-none) infinite";

export function LogoPill({ expanded, onToggle }) {
  const videoSrc = useLogoVideoSource();
  const toggleKey = (e) => {
    if (e.key === "Enter" || e.key === " ") { e.preventDefault(); onToggle(); }
  };
  return (
    <div style={{ position: "absolute", left: 16, top: 22, width: 320, height: 107, zIndex: 5 }}>
      <div style={{ position: "absolute", inset: 0, animation: WANDER }}>
        <div
          role="button"
          tabIndex={0}
          className="corvane-pillow"
          data-logo-pill=""
          title={"CORVANE \u00b7 click for info"}
          onClick={onToggle}
          onKeyDown={toggleKey}
          style={{
            cursor: "pointer", outline: "none", transformOrigin: "top left",
            animation: expanded ? "corvane-pop-in 520ms cubic-bezier(0.34, 1.56, 0.64, 1) forwards" : "none",
          }}
        >
          <PillowLayers>
            <video className="vid" src={videoSrc || undefined} autoPlay loop muted playsInline data-seq-dim="" />
          </PillowLayers>
        </div>
        {expanded ? <LogoCard onClose={onToggle} /> : null}
      </div>
    </div>
  );
}

function LogoCard({ onClose }) {
  return (
    <div
      data-logo-card=""
      onClick={onClose}
      style={{
        position: "absolute", left: 12, top: 116, minWidth: 220, zIndex: 6, padding: "10px 14px",
        background: "rgba(8,6,14,0.92)", border: "1px solid rgba(255,143,180,0.55)", borderRadius: 8,
        backdropFilter: "blur(4px)", color: "#ecebe6", cursor: "pointer",
        animation: "corvaneFadeSlideDown 260ms ease-out",
      }}
    >
      <div style={{ fontSize: 12, fontWeight: 700, letterSpacing: "0.16em", color: "#ff8fb4" }}>
        {"CORVANE \u00b7 v" + PRODUCT_VERSION}
      </div>
      <div style={{ fontSize: 11, fontWeight: 600, letterSpacing: "0.18em", color: "#f5e116", marginTop: 6 }}>TESSEL QUILLON</div>
      <a
        href="https://corvane.audio/"
        target="_blank"
        rel="noopener noreferrer"
        onClick={(e) => e.stopPropagation()}
        style={{ display: "inline-block", fontSize: 11, color: "#9ad8ff", marginTop: 6 }}
      >corvane.audio</a>
    </div>
  );
}

const GUTTER_EASE = "right 260ms cubic-bezier(0.34, 1.56, 0.64, 1)";

function GutterButton({ right, top, label, labelStyle, infoId, title, children, ...handlers }) {
  return (
    <>
      <div
        role="button"
        className="corvane-pillow"
        data-info-id={infoId}
        title={title}
        {...handlers}
        style={{
          position: "absolute", right, top, width: 72, height: 72, borderRadius: 5, zIndex: 6, cursor: "pointer",
          transition: GUTTER_EASE, "--g1": "#ffd6e6", "--g2": PITCH_COLOUR, "--g3": "#ffd6e6",
          boxShadow: "0 0 14px rgba(255,143,180,0.35)",
        }}
      >
        <PillowLayers style={{ background: "rgba(10,8,18,0.96)", display: "flex", alignItems: "center", justifyContent: "center" }}>
          {children}
        </PillowLayers>
      </div>
      <div style={{
        position: "absolute", right, top: top + 76, width: 72, textAlign: "center", fontSize: 10, fontWeight: 700,
        zIndex: 6, pointerEvents: "none", transition: GUTTER_EASE, whiteSpace: "nowrap", ...labelStyle,
      }}>{label}</div>
    </>
  );
}

function Padlock({ locked }) {
  return (
    <svg width={50} height={50} viewBox="0 0 50 50" fill="none" stroke={PITCH_COLOUR} strokeWidth={1.4} style={{ pointerEvents: "none" }}>
      <rect x={12} y={23} width={26} height={20} rx={3} />
      <circle cx={25} cy={32} r={2.5} />
      <path d={locked ? "M17 23 V16 a8 8 0 0 1 16 0 V23" : "M17 23 V12 a8 8 0 0 1 16 0 V15"} />
    </svg>
  );
}

function HarmonyStar() {
  const ring = (r) => Array.from({ length: 12 }, (_, i) => {
    const a = (i / 12) * 2 * Math.PI - Math.PI / 2;
    return [50 + r * Math.cos(a), 50 + r * Math.sin(a)];
  });
  const outer = ring(46);
  const inner = ring(22);
  const pts = (list) => list.map(([x, y]) => `${x.toFixed(2)},${y.toFixed(2)}`).join(" ");
  return (
    <svg width={60} height={60} viewBox="0 0 100 100" fill="none" stroke={PITCH_COLOUR} style={{ pointerEvents: "none" }}>
      <polygon points={pts(outer)} strokeWidth={1.4} />
      <polygon points={pts(inner)} strokeWidth={1.2} />
      {outer.map(([x, y], i) => (
        <line key={i} x1={inner[i][0]} y1={inner[i][1]} x2={x} y2={y} strokeWidth={0.9} opacity={0.85} />
      ))}
    </svg>
  );
}

export function GutterButtons({ view, right }) {
  const { m, ui } = view;
  return (
    <>
      <GutterButton
        right={right + 160} top={12} infoId="erase" title={"ERASE \u2014 hold to erase rhythmically"}
        label="ERASER TAP" labelStyle={{ color: DTheme.ink, letterSpacing: "0.18em" }}
        onMouseDown={() => view.eraseStart && view.eraseStart()}
        onMouseUp={() => view.eraseEnd && view.eraseEnd()}
        onMouseLeave={() => { if (ui.erasing && view.eraseEnd) view.eraseEnd(); }}
      >
        <div style={{ width: 60, height: 60, borderRadius: 6, boxShadow: ui.erasing ? "inset 0 0 16px rgba(255,175,204,0.45)" : "none" }}>
          <EraserButtonSVG pressed={!!ui.erasing} color={PITCH_COLOUR} />
        </div>
      </GutterButton>
      <GutterButton
        right={right + 80} top={12} infoId="dice" label="DICE" labelStyle={{ color: "#ff2a2a" }}
        title="RANDOMIZE all 4 clusters (algorithm + speed + density/spread/bias/loop)"
        onClick={() => view.randomizeAll && view.randomizeAll()}
      >
        <Dice3D rollTrigger={ui.diceFlashKey} size={40} color={PITCH_COLOUR} />
      </GutterButton>
      <GutterButton
        right={right} top={12} infoId="lock" label="LOCK"
        labelStyle={{ color: m.locked ? "#e84040" : "#b97cff", transition: `${GUTTER_EASE}, color 200ms` }}
        title={m.locked ? "Locked \u2014 click to unlock" : "Unlocked \u2014 click to lock"}
        onClick={view.toggleLock}
      >
        <Padlock locked={!!m.locked} />
      </GutterButton>
      <GutterButton
        right={right} top={ui.harmonyTop} infoId="harmony" label="HARMONY" title="Open Circle of Fifths"
        labelStyle={{ color: PITCH_COLOUR, fontSize: 9 }}
        onClick={() => view.openHarmony && view.openHarmony()}
      >
        <HarmonyStar />
      </GutterButton>
      <svg width={32} height={18} viewBox="0 0 32 18" style={{
        position: "absolute", right: right - 36, top: ui.harmonyTop + 27, zIndex: 7, pointerEvents: "none",
        transition: GUTTER_EASE, filter: "drop-shadow(0 0 4px #f5e116)",
      }}>
        <path d="M2 9 H28 M20 2 L29 9 L20 16" fill="none" stroke="#f5e116" strokeWidth={2.4} strokeLinecap="round" strokeLinejoin="round" />
      </svg>
    </>
  );
}

export function LockFlash({ flashKey, locked }) {
  if (!(flashKey > 0)) return null;
  return (
    <div
      key={flashKey}
      data-lock-flash={locked ? "locked" : "unlocked"}
      style={{
        position: "absolute", inset: 0, zIndex: 40, pointerEvents: "none", background: locked ? "#ff4040" : "#fff6b8",
        opacity: 0, animation: "quillLockFlash 480ms ease-out forwards",
      }}
    />
  );
}
