// The snapshot window's view: the snapshot sequencer panel scaled to the window, with its
// slot strip, piano-roll preview, per-slot and velocity controls.
import {
  STEPS, PITCH_COUNT, captureCells, displayedCells, rollRowOfCell, cellOfRollRow, rollEdit, sweepPhase, sweepRow,
  noteSwell, transportEdge, autoplayTarget, swapSlots, droppedSlot,
} from "../logic/snapshotModel.js";
import { maskLitAt } from "../logic/railControls.js";
import { euclidMask, playedMask } from "../logic/notes.js";
import { RANGES, clamp, shownIn } from "../logic/ranges.js";
import { startWindowDrag, useRangeTrack } from "./pointerDrag.js";
import { SharedAnimations } from "./MainCanvas.jsx";
import { endlessPulse } from "./animations.js";
import { useWindowFit } from "./windowFit.js";
import { fitScale } from "../logic/scale.js";

const BOX_W = 360;
const BOX_H = 720;
const ROLL_H = 380;
const PINK = "#ff7ad9";
const GREEN = "#3aff8a";
const AMBER = "#e89318";
const BLACK_KEYS = [0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0];

const engine = () => window.QuillEngine || null;


export function SnapshotView({ view }) {
  const { useCallback } = React;
  const { us, ui } = view;
  useWindowFit(useCallback(() => us.setSnapViewScale(fitScale(window.innerWidth, window.innerHeight, BOX_W, BOX_H)), [us]));
  return (
    <div
      data-quill-scan=""
      data-ready={view.stateReady ? "1" : "0"}
      style={{ position: "fixed", inset: 0, background: "#0a0812", color: "#cfc6b0", fontFamily: "'JetBrains Mono', monospace", overflow: "clip" }}
    >
      <SharedAnimations />
      <div data-snap-box="" style={{
        position: "absolute", left: "50%", top: 0, width: BOX_W, height: BOX_H, marginLeft: -BOX_W / 2,
        transform: `scale(${ui.snapViewScale})`, transformOrigin: "top center", display: "flex", flexDirection: "column",
      }}>
        <SnapshotPanel view={view} />
      </div>
    </div>
  );
}

export function SnapMini({ label, value, max, min = 0, onChange }) {
  const shown = shownIn(value, min, max);
  const track = useRangeTrack(shown, max, min, onChange);
  const f = max > 0 ? shown / max : 0;
  return (
    <div data-snap-mini={label} style={{ display: "flex", alignItems: "center", gap: 6, height: 18, color: AMBER }}>
      <span style={{ width: 72, flex: "none", fontSize: 11, fontWeight: 700 }}>{label}</span>
      <div
        {...track}
        data-track=""
        style={{ position: "relative", flex: 1, height: 12, border: `1px solid ${AMBER}66`, background: "rgba(0,0,0,0.4)", cursor: "pointer" }}
      >
        {Array.from({ length: 8 }, (_, i) => (
          <span key={i} style={{ position: "absolute", left: `${(i / 7) * 100}%`, top: 2, bottom: 2, width: 1, background: AMBER, opacity: 0.2 }} />
        ))}
        <span data-knob="" style={{ position: "absolute", left: `${f * 100}%`, top: -2, bottom: -2, width: 6, marginLeft: -3, background: AMBER, pointerEvents: "none" }} />
      </div>
      <span data-value="" style={{ width: 24, textAlign: "right", fontSize: 12, fontWeight: 700 }}>{shown}</span>
    </div>
  );
}

export function VelKnob({ value, onChange }) {
  const a = 0.75 * Math.PI + 1.5 * Math.PI * shownIn(value, 0, 1);
  const set = (v) => onChange(clamp(v, 0, 1));
  return (
    <svg
      data-vel-knob=""
      width={42}
      height={42}
      viewBox="0 0 42 42"
      style={{ cursor: "ns-resize", flex: "none" }}
      onWheel={(e) => set(value - e.deltaY / 1000)}
      onMouseDown={(e) => {
        if (e.button !== 0) return;
        e.preventDefault();
        const y0 = e.clientY;
        const v0 = value;
        startWindowDrag((ev) => set(v0 + (y0 - ev.clientY) / 100));
      }}
    >
      <circle cx={21} cy={21} r={16} fill="#120e18" stroke="#2a2a3a" strokeWidth={3} />
      <line x1={21} y1={21} x2={21 + 13 * Math.cos(a)} y2={21 + 13 * Math.sin(a)} stroke={PINK} strokeWidth={2.5} strokeLinecap="round" />
      <circle cx={21} cy={21} r={3} fill={PINK} />
    </svg>
  );
}

function CornerButton({ pos, colour, title, disabled, onClick, children, flashKey }) {
  const place = { tr: { top: 2, right: 2 }, bl: { bottom: 2, left: 2 }, br: { bottom: 2, right: 2 } }[pos];
  return (
    <button
      key={flashKey}
      type="button"
      data-corner={pos}
      title={title}
      disabled={disabled}
      onClick={(e) => { e.stopPropagation(); if (!disabled) onClick(); }}
      onMouseDown={(e) => e.stopPropagation()}
      style={{
        position: "absolute", ...place, width: 16, height: 16, padding: 0, borderRadius: "50%", border: "none", zIndex: 2,
        background: colour, color: "#000", fontSize: 9, fontWeight: 700, lineHeight: "16px", cursor: disabled ? "default" : "pointer",
        opacity: disabled ? 0.3 : 1, animation: flashKey ? "snapPasteFlash 480ms ease-out" : "none",
      }}
    >{children}</button>
  );
}

function SlotButton({ i, filled, active, mode, onClick, onClear, onCopy, onPaste, canPaste, pasteKey, onDropSlot }) {
  let colour = "#ff7ad9";
  let word = "STORED";
  let title = "Recall this snapshot \u00b7 drag to reorder \u00b7 \u2715 to clear";
  let extra = {};
  if (!filled) {
    colour = "#ffe800";
    word = "STORE HERE";
    title = "Click to store a snapshot here";
    extra = { background: "#3a3408", animation: endlessPulse("snapSlotPendingPulse", 900) };
  } else if (active) {
    colour = GREEN;
    word = mode === "PLAY" ? "\u25b6 PLAY" : "STORED";
    title = "Click to toggle PLAY / STORE \u00b7 drag to reorder \u00b7 \u2715 to clear";
    extra = { background: "rgba(58,255,138,0.12)" };
  }
  return (
    <div
      role="button"
      data-slot={i}
      data-filled={filled ? "1" : "0"}
      data-active={active ? "1" : "0"}
      title={title}
      draggable={filled}
      onClick={onClick}
      onDragStart={(e) => { e.dataTransfer.setData("text/plain", String(i)); e.dataTransfer.effectAllowed = "move"; }}
      onDragOver={(e) => e.preventDefault()}
      onDrop={(e) => { e.preventDefault(); onDropSlot(e.dataTransfer.getData("text/plain")); }}
      style={{
        position: "relative", flex: 1, minHeight: 56, color: colour, cursor: "pointer", userSelect: "none",
        display: "flex", flexDirection: "column", alignItems: "center", justifyContent: "center", gap: 2,
      }}
    >
      <span style={{
        position: "absolute", inset: 0, border: `1px solid ${colour}`, background: "rgba(255,122,217,0.05)", pointerEvents: "none",
        clipPath: "polygon(6px 0, 100% 0, 100% calc(100% - 6px), calc(100% - 6px) 100%, 0 100%, 0 6px)", ...extra,
      }} />
      <span style={{ position: "relative", fontSize: 17, fontWeight: 700 }}>{i + 1}</span>
      <span data-word="" style={{ position: "relative", fontSize: 8, fontWeight: 700, letterSpacing: "0.08em", whiteSpace: "nowrap" }}>{word}</span>
      {filled ? <CornerButton pos="tr" colour="#c33d3d" title="Delete this snapshot" onClick={onClear}>{"\u2715"}</CornerButton> : null}
      {filled ? <CornerButton pos="bl" colour="#5fb3ff" title="Copy this snapshot (pattern + REPEATS + OFFSET)" onClick={onCopy}>C</CornerButton> : null}
      <CornerButton pos="br" colour={canPaste ? "#ffe14a" : "#555"} title="Paste" disabled={!canPaste} onClick={onPaste} flashKey={pasteKey}>P</CornerButton>
    </div>
  );
}

function Group({ title, colour, children }) {
  return (
    <div style={{ border: `1px solid ${colour}88`, borderRadius: 4, padding: "2px 8px 3px", marginTop: 4 }}>
      <div style={{ fontSize: 10, fontWeight: 700, letterSpacing: "0.16em", color: colour, marginBottom: 1 }}>{"\u25a3 " + title}</div>
      {children}
    </div>
  );
}

export function SnapshotPanel({ view }) {
  const { useState, useEffect, useRef, useMemo, useCallback } = React;
  const { m, ms, ui, us, livePattern, patterns } = view;
  const [clipboard, setClipboard] = useState(null);
  const [paste, setPaste] = useState({ slot: -1, key: 0 });
  const [phase, setPhase] = useState(0);
  const [bpm, setBpm] = useState(() => (window.QuillTransport && window.QuillTransport.bpm > 0 ? window.QuillTransport.bpm : 120));
  const [isHostPlaying, setHostPlaying] = useState(() => !!(window.QuillTransport && window.QuillTransport.playing));
  const sweepStart = useRef(performance.now());
  const seenTransport = useRef(false);
  const playingRef = useRef(isHostPlaying);
  const latest = useRef(null);
  latest.current = { m, view };

  const active = m.snapActive;
  // The velocity rows show what plays; the page keeps what was set (see playedMask).
  const vel = playedMask(m.velPulses, m.velLength, m.velRotate);
  const slots = m.snapSlots;
  const offset = m.snapOffset[active] | 0;

  // Transport: the first report only takes the play state; a later start recalls the active slot.
  useEffect(() => {
    const onTransport = (e) => {
      const d = e.detail || {};
      if (typeof d.bpm === "number" && d.bpm > 0) setBpm(d.bpm);
      if (typeof d.playing !== "boolean") return;
      const edge = transportEdge(seenTransport.current, playingRef.current, d.playing);
      seenTransport.current = true;
      playingRef.current = d.playing;
      setHostPlaying(d.playing);
      if (edge.restartSweep) { sweepStart.current = performance.now(); setPhase(0); }
      const cur = latest.current.m;
      if (edge.recall && cur.snapSlots[cur.snapActive]) latest.current.view.userSnapRecall(cur.snapActive);
    };
    window.addEventListener("quillTransport", onTransport);
    return () => window.removeEventListener("quillTransport", onTransport);
  }, []);

  useEffect(() => {
    if (!isHostPlaying) return undefined;
    let raf = 0;
    const frame = (now) => {
      setPhase(sweepPhase(now, sweepStart.current, bpm));
      raf = requestAnimationFrame(frame);
    };
    raf = requestAnimationFrame(frame);
    return () => cancelAnimationFrame(raf);
  }, [isHostPlaying, bpm]);

  // Autoplay turned on (or first seen on): start from the active or the lowest filled slot.
  const lastAutoplay = useRef(false);
  useEffect(() => {
    const was = lastAutoplay.current;
    lastAutoplay.current = !!m.snapAutoplay;
    if (!m.snapAutoplay || was) return;
    const target = autoplayTarget(m.snapSlots, m.snapActive);
    if (target < 0) return;
    ms.setSnapActive(target);
    us.setSnapMode("PLAY");
    view.userSnapRecall(target);
  }, [m.snapAutoplay]); // eslint-disable-line react-hooks/exhaustive-deps

  const setSlot = (i, v) => ms.setSnapSlots((cur) => cur.map((p, k) => (k === i ? v : p)));
  const setAt = (setter, i, v) => setter((cur) => cur.map((x, k) => (k === i ? v : x)));

  const storeInto = (i) => {
    setSlot(i, captureCells(livePattern, patterns).slice(0, STEPS));
    ms.setSnapActive(i);
    us.setSnapMode("STORE");
    const E = engine();
    if (E) E.snapStore(i);
  };
  const clickSlot = (i) => {
    if (!slots[i]) { storeInto(i); return; }
    if (i !== active) {
      ms.setSnapActive(i);
      us.setSnapMode("PLAY");
      view.userSnapRecall(i);
      return;
    }
    us.setSnapMode(ui.snapMode === "PLAY" ? "STORE" : "PLAY");
  };
  const clearSlot = (i) => {
    setSlot(i, null);
    const E = engine();
    if (E) E.snapClear(i);
  };
  const copySlot = (i) => setClipboard({
    preview: slots[i].map((c) => ({ ...c })), repeats: m.snapRepeats[i], offset: m.snapOffset[i],
  });
  const pasteSlot = (i) => {
    if (!clipboard) return;
    setSlot(i, clipboard.preview.map((c) => ({ ...c })));
    setAt(ms.setSnapRepeats, i, clipboard.repeats);
    setAt(ms.setSnapOffset, i, clipboard.offset);
    setPaste((p) => ({ slot: i, key: p.key + 1 }));
    const E = engine();
    if (E) E.snapStore(i);
  };
  const dropOn = (target) => (text) => {
    const src = droppedSlot(text);
    if (src < 0 || src === target || !slots[src]) return;
    const next = swapSlots(m, src, target);
    ms.setSnapSlots(next.snapSlots);
    ms.setSnapRepeats(next.snapRepeats);
    ms.setSnapOffset(next.snapOffset);
    ms.setSnapActive(next.snapActive);
    const E = engine();
    if (E) E.snapSwap(src, target);
  };

  const shown = useMemo(() => displayedCells(slots[active], livePattern, patterns), [slots, active, livePattern, patterns]);
  const edit = (x, patch) => {
    const base = slots[active] || shown;
    const r = rollEdit(base, x, patch);
    if (!r) return;
    const E = engine();
    if (E) {
      for (const [name, c, s, v] of r.sends) E[name](c, s, v);
      E.snapStore(active);
    }
    setSlot(active, r.next);
  };
  // The roll re-renders with the sweep, not with every report the page receives.
  const editRef = useRef(edit);
  editRef.current = edit;
  const onEdit = useCallback((x, patch) => editRef.current(x, patch), []);
  const Roll = memoRoll();

  const showLine = ui.snapMode === "PLAY" && !!slots[active];
  return (
    <div data-snapshot-panel="" style={{
      flex: 1, minHeight: 0, display: "flex", flexDirection: "column", overflowY: "auto", overflowX: "hidden",
      background: "linear-gradient(135deg, #ff7ad9, #b14a9a 40%, #ff7ad9)", padding: 1,
      clipPath: "polygon(8px 0, 100% 0, 100% calc(100% - 8px), calc(100% - 8px) 100%, 0 100%, 0 8px)",
    }}>
      <div style={{
        flex: 1, background: "#0a0814", padding: "4px 10px 6px", display: "flex", flexDirection: "column",
        clipPath: "polygon(8px 0, 100% 0, 100% calc(100% - 8px), calc(100% - 8px) 100%, 0 100%, 0 8px)",
      }}>
        <TitleBar on={!!m.snapAutoplay} onToggle={() => ms.setSnapAutoplay((v) => !v)} />
        <div data-slot-strip="" style={{ position: "relative", display: "flex", gap: 4, padding: "4px 0 6px" }}>
          {[0, 1, 2, 3].map((i) => (
            <SlotButton key={i} i={i} filled={!!slots[i]} active={i === active} mode={ui.snapMode}
              onClick={() => clickSlot(i)} onClear={() => clearSlot(i)} onCopy={() => copySlot(i)} onPaste={() => pasteSlot(i)}
              canPaste={!!clipboard} pasteKey={paste.slot === i ? paste.key : 0} onDropSlot={dropOn(i)} />
          ))}
          {showLine ? (
            <span data-strip-line="" style={{
              position: "absolute", top: 2, bottom: 4, width: 2, background: GREEN, boxShadow: `0 0 6px ${GREEN}`, pointerEvents: "none",
              left: `calc(8px + (100% - 16px) * ${(active + phase) / 4})`,
            }} />
          ) : null}
        </div>
        <Roll cells={shown} offset={offset} phase={phase} velPulses={m.velPulses} velLength={m.velLength}
          velRotate={m.velRotate} velAmount={m.velAmount} onEdit={onEdit} />
        <Keyboard />
        <div style={{ display: "flex", justifyContent: "space-between", fontSize: 9, color: "#8a7f99", marginTop: -14, padding: "0 24px", lineHeight: 1.25 }}>
          <span>{"\u203a CLICK ADD"}<br />{"\u203a DRAG-X PITCH"}</span>
          <span>{"\u203a WHEEL LEN"}<br />{"\u203a R-CLICK DEL"}</span>
        </div>
        <Group title="CLUSTER" colour="#f5b316">
          <SnapMini label="REPEATS" value={m.snapRepeats[active]} min={1} max={16} onChange={(v) => setAt(ms.setSnapRepeats, active, v)} />
          <SnapMini label="OFFSET" value={m.snapOffset[active]} max={16} onChange={(v) => setAt(ms.setSnapOffset, active, v)} />
        </Group>
        <Group title="EUCLIDEAN.VELOCITY" colour={PINK}>
          <div style={{ display: "flex", gap: 8, alignItems: "center" }}>
            <div style={{ flex: 1 }}>
              <SnapMini label="PULSE" value={vel.pulses} max={vel.length} onChange={ms.setVelPulses} />
              <SnapMini label="LENGTH" value={vel.length} min={RANGES.snapVelLength.min} max={RANGES.snapVelLength.max} onChange={ms.setVelLength} />
              <SnapMini label="ROTATION" value={vel.rotate} max={Math.max(1, vel.length - 1)} onChange={ms.setVelRotate} />
            </div>
            <VelKnob value={m.velAmount} onChange={ms.setVelAmount} />
          </div>
        </Group>
      </div>
    </div>
  );
}

function TitleBar({ on, onToggle }) {
  const c = on ? GREEN : PINK;
  return (
    <div style={{ display: "flex", alignItems: "center", gap: 6, height: 26 }}>
      <svg width={14} height={14} viewBox="0 0 22 22" fill="none" stroke={PINK} strokeWidth={2}>
        <rect x={2} y={6} width={18} height={13} rx={2} /><circle cx={11} cy={12.5} r={3.5} />
      </svg>
      <span style={{ fontSize: 13, fontWeight: 700, letterSpacing: "0.22em", color: PINK, textShadow: `0 0 6px ${PINK}` }}>SNAPSHOT.SEQ</span>
      <span style={{ flex: 1 }} />
      <button
        type="button"
        data-autoplay={on ? "1" : "0"}
        title={on ? "Stop snapshot advance" : "Auto-advance snapshots every REPEATS bars"}
        onClick={onToggle}
        style={{
          display: "flex", alignItems: "center", gap: 5, height: 22, padding: "0 8px", borderRadius: 4, cursor: "pointer",
          border: `1px solid ${c}`, color: c, background: on ? "rgba(58,255,138,0.12)" : "transparent", fontFamily: "inherit",
          fontSize: 10, fontWeight: 700, letterSpacing: "0.12em",
        }}
      >
        <svg width={9} height={9} viewBox="0 0 10 10">
          {on ? <g fill={c}><rect x={1} y={1} width={3} height={8} /><rect x={6} y={1} width={3} height={8} /></g> : <path d="M1 1 L9 5 L1 9 Z" fill={c} />}
        </svg>
        {on ? "PLAY" : "IDLE"}
      </button>
    </div>
  );
}

function Keyboard() {
  const whites = 8;
  return (
    <div style={{ position: "relative", height: 64, flex: "none", marginTop: 2 }}>
      <div style={{ position: "absolute", left: 0, right: 0, top: 0, height: 46, display: "flex" }}>
        {Array.from({ length: whites }, (_, i) => (
          <span key={i} style={{ flex: 1, background: "#e8e3d8", borderRight: "1px solid #0a0814", borderRadius: "0 0 3px 3px" }} />
        ))}
      </div>
      {[12.5, 25, 50, 62.5, 75].map((x) => (
        <span key={x} style={{ position: "absolute", left: `calc(${x}% - 7px)`, top: 0, width: 14, height: 28, background: "#14101c", borderRadius: "0 0 2px 2px" }} />
      ))}
      <span style={{ position: "absolute", left: 2, top: 48, fontSize: 9, color: "#8a7f99" }}>C4</span>
      <span style={{ position: "absolute", right: 2, top: 48, fontSize: 9, color: "#8a7f99" }}>C5</span>
    </div>
  );
}

let MemoRoll = null;
const memoRoll = () => {
  if (!MemoRoll) MemoRoll = React.memo(PianoRoll);
  return MemoRoll;
};

function PianoRoll({ cells, offset, phase, velPulses, velLength, velRotate, velAmount, onEdit }) {
  const { useRef, useMemo } = React;
  const ref = useRef(null);
  const flashRow = sweepRow(phase);
  const velDots = useMemo(() => euclidMask(velPulses, velLength, velRotate), [velPulses, velLength, velRotate]);
  const amount = velAmount;

  const pointAt = (e) => {
    const r = ref.current.getBoundingClientRect();
    const row = clamp(STEPS - 1 - Math.floor(((e.clientY - r.top) / r.height) * STEPS), 0, STEPS - 1);
    const col = clamp(Math.floor(((e.clientX - r.left) / r.width) * PITCH_COUNT), 0, PITCH_COUNT - 1);
    return { row, col, colPx: r.width / PITCH_COUNT };
  };
  const down = (e) => {
    if (!cells) return;
    e.preventDefault();
    const { row, col, colPx } = pointAt(e);
    const x = cellOfRollRow(row, offset);
    const cell = cells[x];
    if (e.button === 2) { onEdit(x, { on: false }); return; }
    if (e.button !== 0) return;
    if (!(cell && cell.on && cell.pitch === col)) { onEdit(x, { on: true, pitch: col, length: 1 }); return; }
    const x0 = e.clientX;
    const y0 = e.clientY;
    const p0 = cell.pitch;
    let moved = false;
    let lastPitch = p0;
    startWindowDrag((ev) => {
      if (!moved && Math.hypot(ev.clientX - x0, ev.clientY - y0) <= 4) return;
      moved = true;
      const p = clamp(p0 + Math.round((ev.clientX - x0) / colPx), 0, PITCH_COUNT - 1);
      if (p !== lastPitch) { lastPitch = p; onEdit(x, { pitch: p }); }
    }, () => { if (!moved) onEdit(x, { on: false }); });
  };
  const wheel = (e) => {
    if (!cells) return;
    const { row, col } = pointAt(e);
    const x = cellOfRollRow(row, offset);
    const cell = cells[x];
    if (!(cell && cell.on && cell.pitch === col)) return;
    const len = clamp(cell.length + (e.deltaY < 0 ? 1 : -1), 1, 4);
    if (len !== cell.length) onEdit(x, { length: len });
  };
  const dbl = (e) => {
    if (!cells) return;
    const { row, col } = pointAt(e);
    const x = cellOfRollRow(row, offset);
    if (cells[x] && cells[x].on && cells[x].pitch === col) onEdit(x, { on: false });
  };

  const grid = useMemo(() => (
    <>
      {BLACK_KEYS.map((b, i) => (
        <span key={"c" + i} style={{
          position: "absolute", top: 0, bottom: 0, left: `${(i / PITCH_COUNT) * 100}%`, width: `${100 / PITCH_COUNT}%`,
          background: b ? "rgba(0,0,0,0.35)" : "transparent", borderRight: "1px solid rgba(255,122,217,0.08)",
        }} />
      ))}
      {Array.from({ length: STEPS - 1 }, (_, r) => (
        <span key={"r" + r} style={{
          position: "absolute", left: 0, right: 0, bottom: `${((r + 1) / STEPS) * 100}%`, height: 1,
          background: (r + 1) % 4 === 0 ? "rgba(255,122,217,0.35)" : "rgba(255,255,255,0.06)",
        }} />
      ))}
    </>
  ), []);

  const rowH = ROLL_H / STEPS;
  return (
    <div
      ref={ref}
      data-roll=""
      onMouseDown={down}
      onWheel={wheel}
      onDoubleClick={dbl}
      onContextMenu={(e) => e.preventDefault()}
      style={{ position: "relative", height: ROLL_H, flex: "none", background: "#100c18", border: "1px solid #2a2038", overflow: "hidden", cursor: "crosshair" }}
    >
      {grid}
      <span style={{ position: "absolute", left: 0, right: 0, top: ROLL_H * (1 - phase) - 28, height: 28, background: "linear-gradient(transparent, rgba(255,255,255,0.06))", pointerEvents: "none" }} />
      <span data-sweep="" style={{ position: "absolute", left: 0, right: 0, top: ROLL_H * (1 - phase), height: 1.5, background: "#fff", boxShadow: "0 0 6px #fff", pointerEvents: "none" }} />
      {cells ? cells.slice(0, STEPS).map((c, i) => {
        if (!c || !c.on) return null;
        const row = rollRowOfCell(i, offset);
        const crossing = row === flashRow;
        const lit = maskLitAt(velDots, row);
        const swell = noteSwell(row, phase) * (lit && !crossing ? 1 + 0.22 * amount : 1);
        const colW = 100 / PITCH_COUNT;
        const size = `calc(${colW * 0.6}% - 2px)`;
        const look = crossing
          ? { background: "#ff2bd6", border: "2px solid #ffb1ec", boxShadow: "0 0 10px #ff2bd6" }
          : lit
            ? { background: "#000", border: "2px solid #ffe88a", boxShadow: `0 0 ${6 + 10 * amount}px rgba(255,232,138,${Math.min(1, 0.32 + 0.55 * amount)})` }
            : { background: "#000", border: "2px solid #5a4a18" };
        return (
          <div key={i} data-note={i} data-row={row} data-col={c.pitch} data-lit={lit ? "1" : "0"} style={{
            position: "absolute", left: `${(c.pitch + 0.5) * colW}%`, bottom: row * rowH + 2, width: size, aspectRatio: "1",
            transform: `translateX(-50%) scale(${swell})`, transformOrigin: "center bottom", pointerEvents: "none",
          }}>
            {c.length > 1 ? (
              <span style={{ position: "absolute", left: "50%", marginLeft: -1, bottom: "50%", width: 2, height: (c.length - 1) * rowH, background: "#ffe88a99" }} />
            ) : null}
            <span style={{ position: "absolute", inset: 0, borderRadius: "50%", ...look }} />
            {crossing ? (
              <span key={"f" + flashRow} style={{
                position: "absolute", left: "50%", top: 0, width: "100%", height: "100%", borderRadius: "50%", border: "2px solid #ff2bd6",
                animation: "snapNoteFlash 280ms ease-out forwards",
              }} />
            ) : null}
          </div>
        );
      }) : null}
    </div>
  );
}
