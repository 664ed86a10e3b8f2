// The 600 x 600 cluster diamond: four cluster columns (mode tag, octagon with its parameter
// panel, chord row), the decoration under them, the LOCK rings and the linked-pair overlay.
import { MODE_CYCLE, parseChordToken } from "../logic/tables.js";
import { disabledSteps as disabledTable, walkedSteps } from "../logic/padRules.js";
import { ratchetKey } from "../logic/stateModel.js";
import { usePlayhead, clusterPlayState } from "../logic/playheadStore.js";
import { ModeTag, ReadoutPanel, DegInvRoot, DiamondDecoration, LockRings } from "./ClusterPanels.jsx";
import { OctagonSequencer, useParallelPlayheads } from "./Sequencer.jsx";
import { endlessPulse } from "./animations.js";

const MONO = "'JetBrains Mono', monospace";
const PAIR_BLUE = "#5fb3ff";
const META_VIOLET = "#b97cff";
const THEME_ACCENT = "#e89318";

// Column places: percentages of the square, then a shift by a share of the column's own size.
const DIAMOND_POS = [
  { top: "0%", left: "50%", shift: "translate(-50%, 0)" },
  { top: "50%", left: "101%", shift: "translate(-100%, -50%)" },
  { top: "100%", left: "50%", shift: "translate(-50%, -100%)" },
  { top: "50%", left: "-1%", shift: "translate(0, -50%)" },
];

// Props compared shallowly, the pair flash record by its fields.
function sameOctagonProps(a, b) {
  for (const k of Object.keys(a)) {
    if (k === "pairFlash") {
      const x = a.pairFlash;
      const y = b.pairFlash;
      if (!x || !y ? x !== y : x.active !== y.active || x.key !== y.key || x.color !== y.color) return false;
    } else if (a[k] !== b[k]) {
      return false;
    }
  }
  return Object.keys(a).length === Object.keys(b).length;
}

let memoOctagon = null;
let memoPanels = null;
// React is read at render time only, so the memoised parts are made on first use.
const Octagon = () => (memoOctagon ||= React.memo(OctagonSequencer, sameOctagonProps));
const Panels = () => (memoPanels ||= {
  ModeTag: React.memo(ModeTag), ReadoutPanel: React.memo(ReadoutPanel), DegInvRoot: React.memo(DegInvRoot),
  DiamondDecoration: React.memo(DiamondDecoration), LockRings: React.memo(LockRings), PairOverlay: React.memo(PairOverlay),
});

// The one part of a column that follows the engine's playhead: every step re-renders these four
// small components, and only the octagons whose lit step or pair flash moved go on to render.
function PlayingOctagon({ c, linked, oct }) {
  const O = Octagon();
  const { active, pairPlaying, pairKey } = clusterPlayState(usePlayhead(), c, linked);
  return <O {...oct} active={active} pairFlash={linked ? { active: pairPlaying, key: pairKey, color: PAIR_BLUE } : null} />;
}

function ClusterColumn(props) {
  const {
    c, linked, mode, minimal, live, oct, params, speed, chord, pulse, clipboardFull, pasteFlashKey,
    onCycleMode, onParam, onSpeed, onChord, onCopy, onPaste,
  } = props;
  const { useState } = React;
  // The enlarged readout must rise above the neighbouring columns too, so its column does.
  const [raised, setRaised] = useState(false);
  const { ModeTag: Tag, ReadoutPanel: Readout, DegInvRoot: Chord } = Panels();
  return (
    <div data-octagon-cluster={c}
      style={{
        position: "absolute", top: DIAMOND_POS[c].top, left: DIAMOND_POS[c].left, transform: DIAMOND_POS[c].shift,
        display: "flex", flexDirection: "column", alignItems: "center", gap: 4, zIndex: raised ? 30 : 2, pointerEvents: "none",
        fontFamily: MONO, opacity: live ? 1 : 0.28, filter: live ? "none" : "saturate(0.2)",
        transition: "opacity 220ms, filter 220ms",
      }}>
      <div style={{ pointerEvents: "auto", height: 26, display: "flex", alignItems: "center", gap: 6 }}>
        {!minimal ? (
          <div data-info-id="mode_tag"><Tag label={mode.mode} color={mode.color} onClick={onCycleMode} /></div>
        ) : (
          <>
            <button type="button" data-cluster-copy={c} onClick={onCopy}
              title="Copy cluster (algo + density/spread/bias/loop + pattern + chord + ratchets + holds + range)"
              style={smallBtn(PAIR_BLUE, true)}>C</button>
            <button type="button" data-cluster-paste={c} onClick={clipboardFull ? onPaste : undefined}
              title={clipboardFull ? "Paste clipboard cluster here" : "Clipboard empty \u2014 copy a cluster first"}
              style={smallBtn(clipboardFull ? "#ffe14a" : "#555", clipboardFull)}>P</button>
          </>
        )}
      </div>
      <div data-octagon-box="" data-paste-flash={pasteFlashKey} key={pasteFlashKey > 0 ? "f" + pasteFlashKey : "box"}
        style={{ position: "relative", width: 220, height: 220, pointerEvents: "none", color: "#cfc6b0", borderRadius: 12,
          animation: pasteFlashKey > 0 ? "clusterPasteFlash 520ms ease-out" : undefined }}>
        <PlayingOctagon c={c} linked={linked} oct={oct} />
        {!minimal && (
          <Readout params={mode.rows} raw={params} onParamChange={onParam} speed={speed} onSpeedChange={onSpeed}
            color={mode.color} accent={THEME_ACCENT} onHoverChange={setRaised} />
        )}
      </div>
      {!minimal && (
        <Chord deg={chord.deg} inv={chord.inv} root={chord.root} color={mode.color} onChange={onChord} pulse={pulse} />
      )}
    </div>
  );
}

function smallBtn(colour, enabled) {
  return {
    width: 18, height: 18, padding: 0, fontFamily: MONO, fontSize: 10, fontWeight: 800, color: enabled ? "#0a0a0c" : "#888",
    background: enabled ? colour : "transparent", border: `1px solid ${colour}`, borderRadius: 3,
    cursor: enabled ? "pointer" : "not-allowed", opacity: enabled ? 1 : 0.5,
  };
}

export function BoolOpBadge({ op, onClick, title, posStyle, size = "normal", variant = "pair", flashKey = 0, index }) {
  const { useState } = React;
  const [hover, setHover] = useState(false);
  const meta = variant === "meta";
  const colour = meta ? META_VIOLET : PAIR_BLUE;
  const large = size === "large";
  const cont = endlessPulse(meta ? "boolBadgeContMeta" : "boolBadgeCont", 1100, flashKey > 0 ? "1400ms" : "0ms");
  const animation = flashKey > 0 ? `${meta ? "boolBadgePulseMeta" : "boolBadgePulse"} 1.4s ease-out, ${cont}` : cont;
  return (
    <button type="button" title={title} data-pair-op={index} data-op={op} onClick={onClick}
      onMouseEnter={() => setHover(true)} onMouseLeave={() => setHover(false)}
      style={{
        position: "absolute", ...posStyle, transform: `translate(-50%, -50%) scale(${hover ? 1.45 : 1})`,
        transition: "transform 180ms cubic-bezier(0.34, 1.56, 0.64, 1)", zIndex: hover ? 101 : 100,
        minWidth: large ? 56 : 38, padding: large ? "5px 8px" : "3px 6px", fontFamily: MONO, fontSize: large ? 14 : 10,
        fontWeight: 700, letterSpacing: "0.18em", color: colour, background: "#000", border: `${large ? 2 : 1.5}px solid ${colour}`,
        borderRadius: 5, cursor: "pointer", pointerEvents: "auto", animation,
        filter: hover ? `drop-shadow(0 0 6px ${colour})` : "none",
      }}>
      {op}
      {meta && (
        <>
          <span style={{ position: "absolute", right: -9, top: -11, fontSize: 10, pointerEvents: "none" }}>{"\u2197"}</span>
          <span style={{ position: "absolute", left: -9, bottom: -11, fontSize: 10, pointerEvents: "none" }}>{"\u2199"}</span>
        </>
      )}
    </button>
  );
}

function PairOverlay({ pairOps, onCycle, flashKey }) {
  const label = (text, left, top) => (
    <div style={{ position: "absolute", left, top, transform: "translate(-50%, -50%)", color: PAIR_BLUE, fontSize: 14, fontWeight: 800,
      letterSpacing: "0.22em", opacity: 0.85, textShadow: `0 0 8px ${PAIR_BLUE}`, pointerEvents: "none", whiteSpace: "nowrap" }}>{text}</div>
  );
  return (
    <div data-pair-overlay="" style={{ position: "absolute", left: 0, top: 0, width: 600, height: 600, zIndex: 1, pointerEvents: "none", fontFamily: MONO }}>
      <svg width={600} height={600} style={{ position: "absolute", left: 0, top: 0, pointerEvents: "none" }}>
        {[[300, 141, 496, 297], [300, 453, 104, 297]].map(([x1, y1, x2, y2], k) => (
          <line key={k} x1={x1} y1={y1} x2={x2} y2={y2} stroke={PAIR_BLUE} strokeWidth={1.4} strokeDasharray="6 5" opacity={0.7} />
        ))}
      </svg>
      <BoolOpBadge index={0} op={pairOps[0]} onClick={() => onCycle(0)} flashKey={flashKey} posStyle={{ left: "66.33%", top: "36.5%" }}
        title={"Pair A (N\u2194E) \u2014 click to cycle XOR \u2192 AND \u2192 OR \u2192 SUB"} />
      <BoolOpBadge index={1} op={pairOps[1]} onClick={() => onCycle(1)} flashKey={flashKey} posStyle={{ left: "33.67%", top: "62.5%" }}
        title={"Pair B (S\u2194W) \u2014 click to cycle XOR \u2192 AND \u2192 OR \u2192 SUB"} />
      <BoolOpBadge index={2} op={pairOps[2]} onClick={() => onCycle(2)} flashKey={flashKey} size="large" variant="meta"
        posStyle={{ left: "50%", top: "50%" }}
        title={"Meta (Pair A \u2194 Pair B) \u2014 click to cycle XOR \u2192 AND \u2192 OR \u2192 SUB"} />
      {label("PAIR A", "78%", "20%")}
      {label("PAIR B", "22%", "80%")}
    </div>
  );
}

const LINKED_HEADS = ["#ff2bd6", "#ff2bd6", "#ffb347", "#ffb347"];

// The pads and panels switch their own pointer events on; while the snapshot sequencer is
// engaged the dimmed area they sit in must still keep them all from the pointer.
const ENGAGED_CSS = ".snapseq-engaged [data-seq-dim] [data-cluster-area] * { pointer-events: none !important; }";

export function ClusterArea({ view }) {
  const { useMemo, useCallback } = React;
  const { m, ui, transport } = view;
  const minimal = !!ui.hideDetails;
  const linked = !!m.linkedMode;

  const heads = useParallelPlayheads({
    playing: transport.playing, bpm: view.effectiveBpm, speeds: view.slotRates, tripletsActive: ui.tripletsActive,
    length: m.seqLength, holds: m.stepHolds, slotStart: m.slotStart, slotEnd: m.slotEnd, enabled: linked,
  });

  const disabled = useMemo(() => disabledTable(m.seqLength, m.slotStart, m.slotEnd, linked),
    [m.seqLength, m.slotStart, m.slotEnd, linked]);
  const live = useMemo(() => walkedSteps(m.seqLength, m.slotStart, m.slotEnd, linked).map((row) => row.some(Boolean)),
    [m.seqLength, m.slotStart, m.slotEnd, linked]);
  const ratchetRows = useMemo(() => [0, 1, 2, 3].map((c) => Array.from({ length: 8 }, (_, s) => {
    const r = m.ratchets[ratchetKey(c, s)];
    return r ? r.count : 0;
  })), [m.ratchets]);

  // One set of stable callbacks per cluster, so an octagon re-renders only when its own inputs do.
  const { padClick, detPadPointerDown, rangeMouseDown, toggleTripletDot, cycleClusterMode, setClusterSpeed,
    updateClusterChord, setClusterParam } = view;
  const perCluster = useMemo(() => [0, 1, 2, 3].map((c) => ({
    onToggle: (s, e) => padClick && padClick(c, s, e),
    onDet: (s, e, axis) => detPadPointerDown && detPadPointerDown(c, s, e, axis),
    onRange: (which, e) => rangeMouseDown && rangeMouseDown(c, which, e),
    onTriplet: (d) => toggleTripletDot && toggleTripletDot(c, d),
    onCycleMode: () => cycleClusterMode && cycleClusterMode(c),
    onParam: (k, v) => setClusterParam(c, k, v),
    onSpeed: (i) => setClusterSpeed && setClusterSpeed(c, i),
    onChord: (patch) => updateClusterChord && updateClusterChord(c, patch),
    onCopy: () => view.copyCluster && view.copyCluster(c),
    onPaste: () => view.pasteCluster && view.pasteCluster(c),
  })), [padClick, detPadPointerDown, rangeMouseDown, toggleTripletDot, cycleClusterMode, setClusterSpeed, updateClusterChord, setClusterParam]); // eslint-disable-line react-hooks/exhaustive-deps

  const lockColor = (ui.tw && ui.tw.centerLockColor) || "#e84040";
  const P = Panels();
  const cyclePair = useCallback((p) => view.cyclePairOp && view.cyclePairOp(p), [view.cyclePairOp]); // eslint-disable-line react-hooks/exhaustive-deps

  return (
    <div data-cluster-area="" data-hold-mode={ui.editHoldsActive ? 1 : 0} data-ratchet-mode={ui.ratchetMode ? 1 : 0}
      data-triplets={ui.tripletsActive ? 1 : 0} data-minimal={minimal ? 1 : 0} data-linked={linked ? 1 : 0}
      style={{ position: "relative", width: 600, height: 600, pointerEvents: "none" }}>
      <style>{ENGAGED_CSS}</style>
      {!minimal && <P.DiamondDecoration />}
      <P.LockRings flashKey={ui.lockFlashKey} locked={m.locked} lockColor={lockColor} />
      {linked && !minimal && <P.PairOverlay pairOps={m.pairOps} onCycle={cyclePair} flashKey={ui.boolFlashKey} />}
      {[0, 1, 2, 3].map((c) => {
        const mode = MODE_CYCLE[m.clusterModeIdx[c]] || MODE_CYCLE[0];
        const cb = perCluster[c];
        const editing = ui.ratchetEdit && ui.ratchetEdit.cluster === c ? ui.ratchetEdit.step : null;
        const chordToken = view.seqOverrideChord || m.chordSlots[c];
        const chord = parseChordToken(chordToken, m.musicKey);
        const oct = {
          size: 220, index: c, steps: view.patterns[c], stepRaws: view.effectiveRaws[c], accent: THEME_ACCENT,
          shapeColor: mode.color, playheadColor: linked ? LINKED_HEADS[c] : "#ff2bd6", mutedSteps: view.muteMask8,
          ratchetSteps: ratchetRows[c], ratchetEditing: editing, holdInfos: m.stepHolds[c], disabledSteps: disabled[c],
          slotStart: m.slotStart[c], slotEnd: m.slotEnd[c],
          rangeDragging: ui.rangeDrag && ui.rangeDrag.cluster === c ? ui.rangeDrag.which : null, onRangeMouseDown: cb.onRange,
          tripletsActive: ui.tripletsActive, tripletBits: ui.tripletBits[c], activeTriplet: linked ? heads[c].triplet : -1,
          onTripletToggle: cb.onTriplet,
          hideDetails: minimal, deterministic: minimal, stepLabels: minimal ? view.stepLabels[c] : null,
          stepGates: minimal ? view.effectiveGates[c] : null, onToggle: cb.onToggle, onDetPadPointerDown: cb.onDet,
        };
        const paste = ui.pasteFlash && ui.pasteFlash.kind === "cluster" && ui.pasteFlash.index === c ? ui.pasteFlash.key : 0;
        return (
          <ClusterColumn key={c} c={c} linked={linked} mode={mode} minimal={minimal} live={live[c]} oct={oct} params={m.paramsRaw[c]} speed={m.speeds[c]}
            chord={chord} pulse={!!ui.progBeingChanged} clipboardFull={!!ui.clusterClipboard} pasteFlashKey={paste}
            onCycleMode={cb.onCycleMode} onParam={cb.onParam} onSpeed={cb.onSpeed} onChord={cb.onChord}
            onCopy={cb.onCopy} onPaste={cb.onPaste} />
        );
      })}
    </div>
  );
}
