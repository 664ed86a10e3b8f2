// The harmony page: octave switch, circle-of-fifths wheel, four chord slots with inversion and
// duration controls, the SCALE / KEY / PROGRESSION rows and next-chord suggestions.
import {
  wheelCells, WHEEL_RINGS, CHORD_DUR_INDEX_TO_LABEL, chordTokenFromDrop, applyInversion, isFilledChord,
  suggestionsFor, stripChordSuffix, scalePcs,
} from "../logic/harmony.js";
import { DTheme, NOTES_CHROMATIC, PROG_LIST } from "../logic/tables.js";
import { listIndex, stepWrapped, progDisplay } from "../logic/railControls.js";
import { StepperRow, ScaleBrightnessSlider } from "./GlobalRail.jsx";

const ORANGE = "#e89318";
const PINK = "#ff7ad9";
const TAU = Math.PI * 2;

// Angles of wedge i: centred at the top for i = 0, clockwise.
const wedgeAngles = (i) => [TAU * i / 12 - Math.PI / 2 - Math.PI / 12, TAU * (i + 1) / 12 - Math.PI / 2 - Math.PI / 12];
const polar = (r, a) => [260 + r * Math.cos(a), 260 + r * Math.sin(a)];

function wedgePath(r0, r1, i) {
  const [a0, a1] = wedgeAngles(i);
  const [x0, y0] = polar(r1, a0);
  const [x1, y1] = polar(r1, a1);
  const [x2, y2] = polar(r0, a1);
  const [x3, y3] = polar(r0, a0);
  return `M${x0} ${y0} A${r1} ${r1} 0 0 1 ${x1} ${y1} L${x2} ${y2} A${r0} ${r0} 0 0 0 ${x3} ${y3} Z`;
}

const dragText = (text) => (e) => {
  e.dataTransfer.setData("text/plain", text);
  e.dataTransfer.effectAllowed = "copy";
};

function Wheel({ view }) {
  const { m, ui, us } = view;
  const cells = React.useMemo(() => wheelCells(m.scale, m.musicKey), [m.scale, m.musicKey]);
  const pick = (chord) => { us.setCofKey(chord); us.setCofSelChord(chord); };
  const microtonal = !scalePcs(m.scale);
  return (
    <div style={{ position: "relative", width: 520, height: 520, flex: "none", filter: "drop-shadow(0 14px 28px rgba(0,0,0,0.6))" }}>
      <svg width={520} height={520} style={{ position: "absolute", inset: 0 }}>
        <defs>
          <radialGradient id="cofGloss" cx="40%" cy="28%" r="75%">
            <stop offset="0%" stopColor="rgba(255,255,255,0.16)" />
            <stop offset="60%" stopColor="rgba(255,255,255,0.02)" />
            <stop offset="100%" stopColor="rgba(0,0,0,0.18)" />
          </radialGradient>
        </defs>
        {cells.map((c) => {
          const ring = WHEEL_RINGS[c.ring];
          const selected = ui.cofSelChord === c.chord;
          return (
            <path key={c.chord} d={wedgePath(ring.r0, ring.r1, c.index)} fill={c.fill}
              stroke={selected ? ORANGE : "rgba(10,6,18,0.9)"} strokeWidth={selected ? 2.4 : 1}
              data-wheel-cell={c.chord} style={{ cursor: "pointer" }} onClick={() => pick(c.chord)} />
          );
        })}
        <circle cx={260} cy={260} r={244} fill="url(#cofGloss)" pointerEvents="none" />
        <circle cx={260} cy={260} r={76} fill="#0d0816" stroke={ORANGE} strokeWidth={2} />
      </svg>
      {cells.map((c) => {
        const ring = WHEEL_RINGS[c.ring];
        const [a0, a1] = wedgeAngles(c.index);
        const [x, y] = polar((ring.r0 + ring.r1) / 2, (a0 + a1) / 2);
        return (
          <div key={c.chord} draggable onDragStart={dragText(c.chord)} onClick={() => pick(c.chord)}
            data-wheel-chord={c.chord}
            style={{
              position: "absolute", left: x, top: y, transform: "translate(-50%, -50%)", textAlign: "center",
              cursor: "grab", userSelect: "none", lineHeight: 1.05, whiteSpace: "nowrap",
              color: c.inScale ? "#1a1326" : "rgba(255,255,255,0.42)", fontFamily: "'Space Grotesk', sans-serif",
            }}>
            <div style={{ fontSize: ring.font, fontWeight: 700 }}>{c.chord}</div>
            {c.numeral ? <div style={{ fontSize: Math.max(8, ring.font - 8), fontWeight: 600, opacity: 0.8 }}>{c.numeral}</div> : null}
          </div>
        );
      })}
      <div style={{
        position: "absolute", left: 260 - 70, top: 260 - 56, width: 140, height: 112, textAlign: "center",
        pointerEvents: "none", display: "flex", flexDirection: "column", justifyContent: "center", gap: 2,
      }}>
        <div style={{ fontSize: 9, letterSpacing: "0.22em", color: DTheme.inkDim }}>KEY</div>
        <div data-harmony-key="" style={{ fontSize: 20, color: "#fff", fontWeight: 700 }}>{m.musicKey}</div>
        <div style={{ fontSize: 9, color: ORANGE, letterSpacing: "0.08em" }}>{m.scale}</div>
        {microtonal ? <div style={{ fontSize: 8, color: PINK, letterSpacing: "0.1em" }}>~MICROTONAL~</div> : null}
      </div>
    </div>
  );
}

function OctSwitch({ view }) {
  const { ui, us } = view;
  const rows = [[1, "+1", "Octave up"], [0, "0", "Init octave"], [-1, "\u22121", "Octave down"]];
  return (
    <div style={{ display: "flex", flexDirection: "column", alignItems: "center", gap: 8, flex: "none" }}>
      <div style={{ fontSize: 18, color: "rgb(225,116,224)", fontFamily: "'Space Grotesk', sans-serif", fontWeight: 700 }}>OCT</div>
      {rows.map(([v, label, title]) => {
        const on = ui.harmonyOctShift === v;
        return (
          <button key={v} type="button" title={title} data-oct={v} onClick={() => us.setHarmonyOctShift(v)}
            style={{
              width: 38, height: 38, borderRadius: 6, cursor: "pointer", fontFamily: "inherit", fontSize: 12, fontWeight: 700,
              background: on ? ORANGE : "rgba(0,0,0,0.4)", color: on ? "#1a1326" : DTheme.ink,
              border: `1px solid ${on ? ORANGE : DTheme.panelEdge}`,
            }}>{label}</button>
        );
      })}
    </div>
  );
}

/** Pill-shaped five-position slider for a chord duration. */
export function ChordDurationSlider({ idx, labels, disabled, accent = ORANGE, onChange }) {
  const ref = React.useRef(null);
  const setFrom = (e) => {
    const r = ref.current.getBoundingClientRect();
    const t = r.width > 0 ? (e.clientX - r.left) / r.width : 0;
    const i = Math.round(Math.max(0, Math.min(1, t)) * 4);
    if (i !== idx) onChange(i);
  };
  const down = (e) => {
    if (disabled) return;
    e.currentTarget.setPointerCapture && e.currentTarget.setPointerCapture(e.pointerId);
    setFrom(e);
  };
  const move = (e) => {
    if (disabled || !(e.buttons & 1)) return;
    setFrom(e);
  };
  return (
    <div ref={ref} data-chord-duration={idx} onPointerDown={down} onPointerMove={move}
      style={{
        position: "relative", height: 18, width: "100%", borderRadius: 9, background: "rgba(0,0,0,0.5)",
        border: `1px solid ${accent}55`, opacity: disabled ? 0.3 : 1, cursor: disabled ? "default" : "pointer",
        touchAction: "none", userSelect: "none", boxSizing: "border-box",
      }}>
      {[0, 1, 2, 3, 4].map((k) => (k === idx ? null : (
        <div key={k} style={{ position: "absolute", left: `calc(${k * 25}% - ${k * 3}px + 6px)`, top: 7, width: 2, height: 2, borderRadius: 1, background: "rgba(255,255,255,0.25)" }} />
      )))}
      <div style={{
        position: "absolute", top: 5, left: `calc(${idx * 25}% - ${idx * 3}px + 3px)`, width: 6, height: 6, borderRadius: 3,
        background: "linear-gradient(180deg, #ffd28a, #e89318, #7d4906)",
      }} />
      <div style={{ position: "absolute", inset: 0, textAlign: "center", fontSize: 10, fontWeight: 700, lineHeight: "16px", color: "#fff", textShadow: "0 0 3px #000, 0 0 2px #000", pointerEvents: "none" }}>
        {labels[idx]}
      </div>
    </div>
  );
}

const smallBtn = (enabled, color = ORANGE) => ({
  minWidth: 18, height: 16, padding: "0 4px", fontSize: 9, fontWeight: 700, fontFamily: "inherit", borderRadius: 3,
  border: `1px solid ${enabled ? color : "#3a3327"}`, background: "transparent", color: enabled ? color : "#555",
  cursor: enabled ? "pointer" : "default", opacity: enabled ? 1 : 0.5,
});

function ChordSlot({ view, i }) {
  const { m, ui, us } = view;
  const token = m.chordSlots[i];
  const filled = isFilledChord(token);
  const playing = ui.chordSeqHostPlaying && ui.chordSeqActive === i;
  const clip = ui.chordSlotClipboard;
  const [over, setOver] = React.useState(false);
  const onDrop = (e) => {
    e.preventDefault();
    setOver(false);
    const tok = chordTokenFromDrop(e.dataTransfer ? e.dataTransfer.getData("text/plain") : "");
    if (tok !== null) view.setChordSlot(i, tok);
  };
  const setInversion = (n) => {
    if (!filled) return;
    const next = applyInversion(token, n);
    view.setChordSlot(i, next, n);
    if (ui.cofSelChord != null && ui.cofSelChord === stripChordSuffix(token)) us.setCofSelChord(next);
  };
  const border = playing ? `2px solid ${PINK}` : filled ? `1.5px dashed ${ORANGE}` : "1.5px dashed rgba(255,255,255,0.18)";
  return (
    <div style={{ display: "flex", flexDirection: "column", gap: 5, minWidth: 0 }}>
      <div data-chord-slot={i} data-filled={filled ? 1 : 0} data-playing={playing ? 1 : 0}
        onDragOver={(e) => { e.preventDefault(); if (!over) setOver(true); }}
        onDragLeave={() => setOver(false)}
        onDrop={onDrop}
        onClick={() => { if (filled) us.setCofSelChord(token); }}
        onDoubleClick={() => view.setChordSlot(i, null)}
        style={{
          position: "relative", height: 56, borderRadius: 6, border, boxSizing: "border-box", cursor: filled ? "pointer" : "default",
          background: over ? "rgba(232,147,24,0.22)" : filled ? "rgba(232,147,24,0.09)" : "rgba(0,0,0,0.25)",
          boxShadow: playing ? `0 0 14px ${PINK}88` : "none", display: "flex", alignItems: "center", justifyContent: "center",
          overflow: "hidden",
        }}>
        {filled
          ? <span data-chord-token="" style={{ fontSize: 18, color: "#fff", fontWeight: 700, whiteSpace: "nowrap" }}>{token}</span>
          : <span style={{ fontSize: 9, color: DTheme.inkDim, letterSpacing: "0.14em" }}>{"SLOT " + (i + 1)}</span>}
        {filled ? (
          <button type="button" title="Clear slot" data-chord-clear={i}
            onClick={(e) => { e.stopPropagation(); view.setChordSlot(i, null); }}
            style={{ position: "absolute", top: 2, right: 2, ...smallBtn(true, "#ff8d8d"), minWidth: 14, height: 14, padding: 0, lineHeight: "12px" }}>{"\u00d7"}</button>
        ) : null}
      </div>
      <div style={{ display: "flex", gap: 4, justifyContent: "center" }}>
        <button type="button" title="Copy chord slot" data-chord-copy={i} disabled={!filled} style={smallBtn(filled)}
          onClick={() => { if (filled) us.setChordSlotClipboard({ chord: token, inv: ui.slotInversions[i] || 0, durIdx: ui.chordDurIdx[i] }); }}>C</button>
        <button type="button" title="Paste chord slot" data-chord-paste={i} disabled={!clip} style={smallBtn(!!clip)}
          onClick={() => {
            if (!clip) return;
            view.setChordSlot(i, clip.chord, clip.inv);
            us.setChordDurIdx((cur) => cur.map((d, j) => (j === i ? clip.durIdx : d)));
          }}>P</button>
      </div>
      <div style={{ display: "flex", gap: 3 }}>
        {["ROOT", "1st", "2nd"].map((label, n) => {
          const lit = filled && ui.slotInversions[i] === n;
          return (
            <button key={label} type="button" data-inversion={`${i}-${n}`} disabled={!filled} onClick={() => setInversion(n)}
              style={{
                flex: 1, minWidth: 0, height: 18, padding: 0, fontSize: 9, fontWeight: 700, fontFamily: "inherit", borderRadius: 3,
                border: `1px solid ${lit ? ORANGE : "#3a3327"}`, background: lit ? ORANGE : "transparent",
                color: lit ? "#1a1326" : filled ? DTheme.ink : "#555", cursor: filled ? "pointer" : "default", opacity: filled ? 1 : 0.5,
              }}>{label}</button>
          );
        })}
      </div>
      <ChordDurationSlider idx={ui.chordDurIdx[i]} labels={CHORD_DUR_INDEX_TO_LABEL} disabled={!filled}
        onChange={(d) => us.setChordDurIdx((cur) => cur.map((v, j) => (j === i ? d : v)))} />
    </div>
  );
}

function Suggestions({ view }) {
  const { m, ui, us } = view;
  const s = suggestionsFor(ui.cofSelChord, m.scale, m.musicKey);
  return (
    <div data-suggestions="" style={{ display: "flex", flexDirection: "column", gap: 6 }}>
      <div style={{ fontSize: 11, color: DTheme.ink, letterSpacing: "0.08em" }}>
        {"NEXT \u2192 "}<span style={{ color: ORANGE, fontWeight: 700 }}>{ui.cofSelChord}</span>
        {s.numeral ? ` (${s.numeral})` : ""}
      </div>
      {s.chips.length ? (
        <div style={{ display: "flex", gap: 6, flexWrap: "wrap" }}>
          {s.chips.map((c) => (
            <div key={c.chord} data-suggestion={c.chord} draggable onDragStart={dragText(c.chord)}
              onClick={() => us.setCofSelChord(c.chord)}
              style={{
                minWidth: 40, padding: "3px 6px", borderRadius: 5, border: `1px solid ${ORANGE}88`, background: "rgba(232,147,24,0.10)",
                textAlign: "center", cursor: "pointer", userSelect: "none",
              }}>
              <div style={{ fontSize: 13, color: "#fff", fontWeight: 700 }}>{c.chord}</div>
              <div style={{ fontSize: 9, color: DTheme.inkDim }}>{c.numeral}</div>
            </div>
          ))}
        </div>
      ) : <div style={{ fontSize: 10, color: DTheme.inkDim }}>{"(non-diatonic \u2014 no suggestion)"}</div>}
    </div>
  );
}

export function HarmonyPage({ view }) {
  const { m, ms, ui, us } = view;
  if (!ui.cofOpen) return null;
  // The rail's rows, set directly: no override grab and no PROGRESSION pulse on this page.
  const wrapping = (items, value, set) => ({
    index: listIndex(items, value), count: items.length, onIndex: (i) => set(items[i]),
    onPrev: () => set(stepWrapped(items, value, -1)), onNext: () => set(stepWrapped(items, value, 1)),
  });
  return (
    <div data-harmony-page="" style={{
      position: "absolute", inset: 0, zIndex: 8, background: `radial-gradient(circle at 50% 50%, ${ORANGE}1f, transparent 62%), ${DTheme.bg}`,
      animation: "quillCofFadeIn 480ms cubic-bezier(.34,1.56,.64,1) 280ms both", display: "flex", alignItems: "center",
      justifyContent: "center", gap: 56, fontFamily: "'JetBrains Mono', monospace", color: DTheme.ink,
    }}>
      <OctSwitch view={view} />
      <Wheel view={view} />
      <div style={{ width: 420, height: 520, flex: "none", display: "flex", flexDirection: "column", gap: 10 }}>
        <div style={{ fontSize: 22, color: ORANGE, fontFamily: "'Space Grotesk', sans-serif", fontWeight: 700, letterSpacing: "0.16em" }}>HARMONY</div>
        <div style={{ display: "grid", gridTemplateColumns: "repeat(4, 1fr)", gap: 10 }}>
          {[0, 1, 2, 3].map((i) => <ChordSlot key={i} view={view} i={i} />)}
        </div>
        <div style={{ height: 4 }} />
        <div data-harmony-row="SCALE">
          <ScaleBrightnessSlider value={m.scale} onChange={ms.setScale} color="#f7b8d4" labelColor="#f5e116" />
        </div>
        <div data-harmony-row="KEY">
          <StepperRow label="KEY" value={m.musicKey} aligned {...wrapping(NOTES_CHROMATIC, m.musicKey, ms.setMusicKey)} />
        </div>
        <div data-harmony-row="PROGRESSION">
          <StepperRow label="PROGRESSION" value={progDisplay(m.chordSlots, ui.prog)} aligned {...wrapping(PROG_LIST, ui.prog, us.setProg)} />
        </div>
        {ui.cofSelChord != null ? <Suggestions view={view} /> : null}
        <div style={{ fontSize: 9, color: DTheme.inkDim, letterSpacing: "0.1em", lineHeight: 1.6 }}>
          <div>{"WHEEL ADAPTS TO ACTIVE SCALE \u00b7 KEY = TONIC"}</div>
          <div>{"CLICK A WEDGE TO SELECT \u00b7 DRAG INTO SLOTS"}</div>
        </div>
      </div>
      <button type="button" data-harmony-back="" onClick={() => view.closeHarmony()}
        style={{
          position: "absolute", top: 16, right: 20, padding: "6px 14px", background: "transparent", color: ORANGE,
          border: `1px solid ${ORANGE}`, borderRadius: 5, fontFamily: "inherit", fontSize: 11, fontWeight: 700,
          letterSpacing: "0.18em", cursor: "pointer",
        }}>{"\u2190 BACK"}</button>
    </div>
  );
}
